// The sheets of the hero's first-skill beam, one per hero. The game draws a beam at scale 6
// from its left end (anchor (0, 0.5)), so a frame is a long, low strip whose beam starts at
// the left edge. Across a sheet the beam shoots out, pulses while at full length and fades,
// its sparks moving on each frame, so a stuck or skipped frame shows on screen; the battle
// mirrors a beam fired to the left, so no frame carries text.
#include <algorithm>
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

constexpr double kPi = 3.14159265358979323846;
constexpr int kFrameW = 120;
constexpr int kFrameH = 40;

struct BeamSheet {
    const char* plist;   // path under the pack
    const char* texture; // written beside the plist
    const char* prefix;
    int frames; // 1..frames exist
    Rgba glow;
    Rgba body;
};

// clang-format off
const BeamSheet kSheets[] = {
    {"effect/hero1_sb2a.plist", "hero1_sb2a.png", "hero1_sb2a_00", 20, {255, 170, 40}, {255, 235, 120}},
    {"effect/boss205_sa1a.plist", "boss205_sa1a.png", "boss205_sa1a_00", 46, {60, 140, 255}, {170, 225, 255}},
    {"effect/boss212_sa1a.plist", "boss212_sa1a.png", "boss212_sa1a_00", 51, {170, 60, 230}, {235, 180, 255}},
};
// clang-format on

Rgba withAlpha(Rgba c, double a) {
    return {c.r, c.g, c.b, static_cast<std::uint8_t>(std::clamp(a, 0.0, 1.0) * 255 + 0.5)};
}

int toInt(double v) {
    return static_cast<int>(std::lround(v));
}

// i counts from 0. The first fifth of the sheet shoots the beam out to the frame's right edge,
// the thickness pulses with a six-frame period, and the last fifth thins and fades it.
void drawBeam(Canvas& c, const BeamSheet& s, int i) {
    const int n = s.frames;
    const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    const double cy = c.height() / 2.0;
    const double reach = std::min(1.0, (t + 0.05) / 0.25);
    const double length = 10 + reach * (c.width() - 14);
    const double fade = t > 0.8 ? 1.0 - (t - 0.8) / 0.2 * 0.75 : 1.0;
    const double pulse = 0.7 + 0.3 * std::sin(2 * kPi * i / 6.0);
    const double half = (c.height() / 2.0 - 2) * pulse * (0.4 + 0.6 * fade);

    const int len = toInt(length);
    auto band = [&](double h, Rgba top, Rgba bottom) {
        const int bh = std::max(2, toInt(2 * h));
        c.fillRoundRect(0, toInt(cy - bh / 2.0), len, bh, bh / 2, top, bottom);
    };
    band(half, withAlpha(s.glow, 0.45 * fade), withAlpha(s.glow, 0.3 * fade));
    band(half * 0.6, withAlpha(s.body, 0.9 * fade), withAlpha(s.glow, 0.9 * fade));
    band(half * 0.22, withAlpha({255, 255, 255, 255}, fade), withAlpha({255, 255, 255, 255}, fade));
    // The flare at the head and the sparks riding the beam move with the frame.
    c.fillCircle(len - toInt(half * 0.3), toInt(cy), std::max(2, toInt(half * 0.8)),
                 withAlpha(s.body, 0.8 * fade));
    for (int k = 0; k < 4; ++k) {
        const double along = std::fmod(0.15 + 0.23 * k + 0.09 * i, 1.0) * length;
        const double side = (k % 2 ? 1 : -1) * half * (0.5 + 0.4 * std::sin(i + k));
        c.fillCircle(toInt(along), toInt(cy + side), 2, withAlpha({255, 255, 255, 255}, 0.85 * fade));
    }
}

bool writeBeamSheet(const fs::path& out, const BeamSheet& s) {
    std::vector<std::string> names;
    for (int i = 1; i <= s.frames; ++i)
        names.push_back(frameName(s.prefix, i));
    fs::create_directories((out / s.plist).parent_path());
    return writeSheet(out / s.plist, s.texture, names, kFrameW, kFrameH,
                      [&s](Canvas& c, int i) { drawBeam(c, s, i); });
}

bool generate(const fs::path& out) {
    bool ok = true;
    for (const BeamSheet& s : kSheets)
        if (!writeBeamSheet(out, s)) {
            std::fprintf(stderr, "beam effects: cannot write %s\n", s.plist);
            ok = false;
        }
    return ok;
}

static GeneratorRegistration reg("beam effects", &generate);

} // namespace
