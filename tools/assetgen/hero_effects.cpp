// The hero's effect sheets (charge "super" effects and the skill bursts) and the blank picture
// frame effects start from. Each frame of a sheet is a burst that grows and turns with its
// index, so a stuck or skipped frame shows on screen; no frame carries text, as the hero's
// effects turn with the hero.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "canvas.h"
#include "common/FrameName.h"
#include "generators.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct HeroSheet {
    const char* plist;   // path under the pack
    const char* texture; // written beside the plist
    const char* prefix;
    int frames; // 1..frames exist
    int size;   // square frame, pixels
    Rgba core;
    Rgba rays;
    int rayCount;
};

// hero3_sa1a is played from frame 8 on, but the sheet holds the frames before it too.
// clang-format off
const HeroSheet kSheets[] = {
    {"effect/hero1_supereff.plist", "hero1_supereff.png", "hero1_supereff_00", 18, 128,
     {255, 240, 140}, {255, 170, 40}, 8},
    {"effect/hero2_sd1a.plist", "hero2_sd1a.png", "hero2_sd1a_00", 18, 128,
     {190, 240, 255}, {60, 150, 255}, 10},
    {"peffect_5_4.plist", "peffect_5_4.png", "peffect5_04", 24, 128,
     {255, 255, 220}, {255, 90, 30}, 6},
    {"boss217_sa2a.plist", "boss217_sa2a.png", "boss217_sa2a_00", 29, 160,
     {240, 210, 255}, {150, 60, 230}, 12},
    {"hero3_sa1a.plist", "hero3_sa1a.png", "hero3_sa1a_00", 23, 128,
     {220, 255, 220}, {40, 200, 90}, 5},
};
// clang-format on

Rgba withAlpha(Rgba c, int a) {
    return {c.r, c.g, c.b, static_cast<std::uint8_t>(a < 0 ? 0 : a > 255 ? 255 : a)};
}

// i counts from 0; t runs 0..1 across the sheet so the burst grows, turns and fades out.
void drawBurst(Canvas& c, const HeroSheet& s, int i) {
    const int n = s.frames;
    const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    const int cx = c.width() / 2, cy = c.height() / 2;
    const double maxR = c.width() / 2.0 - 4;
    const double r = 8 + t * (maxR - 8);
    const double turn = t * kPi; // half a turn over the sheet
    const int alpha = static_cast<int>(255 * (1.0 - 0.6 * t));
    for (int k = 0; k < s.rayCount; ++k) {
        const double a = turn + 2 * kPi * k / s.rayCount;
        const double side = kPi / s.rayCount / 2;
        const int tipX = cx + static_cast<int>(std::lround(r * std::cos(a)));
        const int tipY = cy + static_cast<int>(std::lround(r * std::sin(a)));
        const double baseR = r * 0.35;
        const int b1x = cx + static_cast<int>(std::lround(baseR * std::cos(a - side)));
        const int b1y = cy + static_cast<int>(std::lround(baseR * std::sin(a - side)));
        const int b2x = cx + static_cast<int>(std::lround(baseR * std::cos(a + side)));
        const int b2y = cy + static_cast<int>(std::lround(baseR * std::sin(a + side)));
        c.fillTriangle(b1x, b1y, tipX, tipY, b2x, b2y, withAlpha(s.rays, alpha));
    }
    c.fillCircle(cx, cy, static_cast<int>(r * 0.4) + 2, withAlpha(s.core, alpha));
}

bool writeHeroSheet(const fs::path& out, const HeroSheet& s) {
    std::vector<std::string> names;
    for (int i = 1; i <= s.frames; ++i)
        names.push_back(frameName(s.prefix, i));
    fs::create_directories((out / s.plist).parent_path());
    return writeSheet(out / s.plist, s.texture, names, s.size, s.size,
                      [&s](Canvas& c, int i) { drawBurst(c, s, i); });
}

bool generateHeroEffects(const fs::path& out) {
    bool ok = true;
    Canvas empty(2, 2);
    fs::create_directories(out);
    if (!empty.savePng(out / "emptySprite.png")) {
        std::fprintf(stderr, "hero effects: cannot write emptySprite.png\n");
        ok = false;
    }
    for (const HeroSheet& s : kSheets)
        if (!writeHeroSheet(out, s)) {
            std::fprintf(stderr, "hero effects: cannot write %s\n", s.plist);
            ok = false;
        }
    return ok;
}

static GeneratorRegistration reg{"hero effects", &generateHeroEffects};

} // namespace
