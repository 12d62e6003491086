// The battle's one-shot effect sheets: the hit spark and the blast shots. Each frame is a
// star that widens, turns and fades with its index, so a skipped or stuck frame shows on
// screen; no frame carries text, as the battle mirrors effects with their fighter.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas.h"
#include "common/FrameName.h"
#include "generators.h"

namespace fs = std::filesystem;

namespace {

// Turns each row of a sheet table into a run of star frames and writes them as a plist with its
// texture. A static registration adds the generator to the tool's list before main starts. The
// generator names a row's frames, makes the folder and gives writeSheet a callback that paints a
// frame from its index alone, so frames share no state.
constexpr double kPi = 3.14159265358979323846;

struct EffectSheet {
    const char* plist;
    const char* texture; // written beside the plist
    const char* prefix;
    int frames;
    int width;
    int height;
    Rgba core;
    Rgba rays;
    int points;
};

// clang-format off
const EffectSheet kSheets[] = {
    {"AttackHit.plist", "AttackHit.png", "hit00", 19, 128, 128, {255, 255, 230}, {255, 200, 60}, 7},
    {"effect/hero1_sa3a.plist", "hero1_sa3a.png", "hero1_sa3a_00", 3, 160, 96,
     {255, 240, 200}, {255, 120, 30}, 5},
    {"effect/mons102_attacka.plist", "mons102_attacka.png", "mons102_attacka_00", 4, 128, 96,
     {210, 235, 255}, {70, 120, 255}, 6},
    {"effectNew/meffect_11_2.plist", "meffect_11_2.png", "meffect11_01", 9, 128, 96,
     {220, 255, 220}, {40, 200, 90}, 6},
};
// clang-format on

std::uint8_t fade(int alpha) {
    return static_cast<std::uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
}

void drawStar(Canvas& c, const EffectSheet& s, int i) {
    // Runs from 0 on the first frame to 1 on the last: index 9 of 19 gives 0.5. A single frame
    // takes 0, avoiding a division by zero.
    const double t = s.frames > 1 ? static_cast<double>(i) / (s.frames - 1) : 0.0;
    const int cx = c.width() / 2, cy = c.height() / 2;
    const double maxR = std::min(c.width(), c.height()) / 2.0 - 3;
    // On 128 x 128 the radius grows from 6 to 61, while alpha falls from 255 to 76.
    const double r = 6 + t * (maxR - 6);
    const std::uint8_t alpha = fade(static_cast<int>(255 * (1.0 - 0.7 * t)));
    Rgba rays = s.rays, core = s.core;
    rays.a = core.a = alpha;
    for (int k = 0; k < s.points; ++k) {
        // The whole star makes a quarter turn over the sheet.
        const double a = t * kPi / 2 + 2 * kPi * k / s.points;
        // A ray's base spans half the spacing between rays, leaving gaps at any number of points.
        const double side = kPi / s.points / 2;
        const auto px = [&](double rad, double ang) {
            return cx + static_cast<int>(std::lround(rad * std::cos(ang)));
        };
        const auto py = [&](double rad, double ang) {
            return cy + static_cast<int>(std::lround(rad * std::sin(ang)));
        };
        c.fillTriangle(px(r * 0.3, a - side), py(r * 0.3, a - side), px(r, a), py(r, a),
                       px(r * 0.3, a + side), py(r * 0.3, a + side), rays);
    }
    // Slightly wider than the ray bases at 0.3 r, so it covers where they meet.
    c.fillCircle(cx, cy, static_cast<int>(r * 0.35) + 2, core);
}

bool generateBattleEffects(const fs::path& out) {
    bool ok = true;
    for (const EffectSheet& s : kSheets) {
        std::vector<std::string> names;
        for (int i = 1; i <= s.frames; ++i)
            names.push_back(frameName(s.prefix, i));
        fs::create_directories((out / s.plist).parent_path());
        // A failed sheet is reported and the loop goes on, so one run names all the failures.
        if (!writeSheet(out / s.plist, s.texture, names, s.width, s.height,
                        [&s](Canvas& c, int i) { drawStar(c, s, i); })) {
            std::fprintf(stderr, "battle effects: cannot write %s\n", s.plist);
            ok = false;
        }
    }
    return ok;
}

static GeneratorRegistration reg("battle effects", &generateBattleEffects);

} // namespace
