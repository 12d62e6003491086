// The mission map's pictures: the landscape and its sunlight, the six stage points, the 36
// mission pictures (each captioned "stage-mission"), their frame, the padlocks and the
// highlight sheet that circles the chosen mission.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas.h"
#include "colour.h"
#include "common/FrameName.h"
#include "generators.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Mission pictures are drawn at this size and shown at 0.8 of the height.
constexpr int kMissionW = 160, kMissionH = 150;
// The frame lies over the shown picture, unscaled.
constexpr int kFrontW = 168, kFrontH = 128;
constexpr int kPointSize = 130;

// One colour per stage, shared by its point and its missions, so a panel matches its stage.
constexpr Rgba kStageColours[6] = {{70, 160, 80},  {200, 150, 60}, {70, 120, 200},
                                   {160, 80, 170}, {200, 70, 60},  {90, 90, 110}};

bool save(const Canvas& c, const fs::path& path) {
    fs::create_directories(path.parent_path());
    if (c.savePng(path)) return true;
    std::fprintf(stderr, "map assets: cannot write %s\n", path.string().c_str());
    return false;
}

// Wide enough for the widest screen the game lays out for: green land, a river, hills.
Canvas landscape() {
    const int w = 1400, h = 640;
    Canvas c(w, h);
    c.fillGradient(0, 0, w, h, {120, 190, 235}, {210, 235, 245});
    for (int i = 0; i < 5; ++i) {
        const int cx = 140 + i * 290, cy = 560 - (i % 2) * 30, r = 210 + (i % 3) * 40;
        c.fillCircle(cx, cy, r, {110, 150, 110});
    }
    c.fillGradient(0, 300, w, h - 300, {120, 180, 90}, {80, 140, 60});
    for (int y = 300; y < h; y += 4) {
        const int x = w / 2 + static_cast<int>(std::lround(160 * std::sin(y / 70.0)));
        c.fillRect(x - 26, y, 52, 4, {70, 130, 200});
    }
    for (int i = 0; i < 40; ++i) {
        const int tx = (i * 347) % w, ty = 330 + (i * 131) % 290;
        c.fillTriangle(tx, ty - 24, tx - 12, ty, tx + 12, ty, {40, 100, 50});
        c.fillRect(tx - 2, ty, 4, 8, {90, 60, 40});
    }
    return c;
}

// Laid over the whole map: faint rays from a sun above the top edge, transparent elsewhere.
Canvas sunlight() {
    const int w = 1400, h = 640;
    Canvas c(w, h);
    const int sx = w * 62 / 100, sy = -40;
    for (int k = 0; k < 9; ++k) {
        const double a = kPi * (0.25 + 0.5 * k / 8.0);
        const int x1 = sx + static_cast<int>(std::lround(900 * std::cos(a - 0.04)));
        const int y1 = sy + static_cast<int>(std::lround(900 * std::sin(a - 0.04)));
        const int x2 = sx + static_cast<int>(std::lround(900 * std::cos(a + 0.04)));
        const int y2 = sy + static_cast<int>(std::lround(900 * std::sin(a + 0.04)));
        c.fillTriangle(sx, sy, x1, y1, x2, y2, {255, 240, 170, 26});
    }
    for (int r = 130; r >= 60; r -= 14)
        c.fillCircle(sx, sy, r, {255, 230, 140, 30});
    c.fillCircle(sx, sy, 70, {255, 236, 150, 230});
    return c;
}

Canvas stagePoint(int stage) {
    Canvas c(kPointSize, kPointSize);
    const Rgba base = kStageColours[stage - 1];
    const int m = kPointSize / 2;
    c.fillCircle(m, m + 4, m - 4, withAlpha(kInk, 110));
    c.fillCircle(m, m, m - 6, shade(base, 0.45));
    c.fillCircle(m, m, m - 12, shade(base, 1.2));
    c.fillCircle(m - 18, m - 22, 16, withAlpha(kWhite, 90));
    // The number sits high: the plate under the point covers the lower part.
    c.text(std::to_string(stage), m - 14, m - 12, 60, kWhite);
    return c;
}

Canvas plate() {
    Canvas c(150, 40);
    c.fillRoundRect(0, 0, 150, 40, 12, {90, 60, 30}, {70, 45, 20});
    c.fillRoundRect(3, 3, 144, 34, 10, {230, 190, 120}, {200, 155, 90});
    c.text("STAGE", 75, 20, 24, kWhite);
    return c;
}

// A padlock whose body is size wide, its shackle rising above the body's top edge at top.
void padlock(Canvas& c, float cx, float top, float size, Rgba body) {
    const float bw = size, bh = size * 0.78f, corner = size * 0.16f;
    const float shackle = size * 0.3f, thick = std::max(3.0f, size * 0.14f), rim = std::max(1.5f, size / 20);
    // The lower half of the ring is hidden by the body, which leaves the shackle's arch.
    c.fillRing(cx, top, shackle, thick + 2 * rim, kInk);
    c.fillRing(cx, top, shackle, thick, {205, 210, 220});
    c.fillRing(cx - thick * 0.15f, top - thick * 0.1f, shackle + thick * 0.2f, thick * 0.3f,
               withAlpha(kWhite, 140));
    const int x = static_cast<int>(std::lround(cx - bw / 2)), y = static_cast<int>(std::lround(top));
    const int w = static_cast<int>(std::lround(bw)), h = static_cast<int>(std::lround(bh));
    const int r = static_cast<int>(std::lround(corner)), e = static_cast<int>(std::ceil(rim));
    c.fillRoundRect(x - e, y - e, w + 2 * e, h + 2 * e, r + e, kInk, kInk);
    c.fillRoundRect(x, y, w, h, r, shade(body, 1.2), shade(body, 0.8));
    c.fillRoundRect(x + w / 8, y + h / 10, w * 3 / 4, std::max(2, h / 7), r / 2, withAlpha(kWhite, 120),
                    withAlpha(kWhite, 40));
    // The keyhole: a round head over a tapering slot.
    const float ky = top + bh * 0.45f, kr = size * 0.1f;
    c.fillEllipse(cx, ky, kr, kr, 0, kInk);
    c.fillConvex({{cx - kr * 0.6f, ky},
                  {cx + kr * 0.6f, ky},
                  {cx + kr * 0.9f, ky + bh * 0.32f},
                  {cx - kr * 0.9f, ky + bh * 0.32f}},
                 kInk);
}

// Shown at scale 2 over a stage point and at 1.8 over a locked hero on the roster: it dims
// what lies under it and hangs a large padlock right of centre, clear of the stage number
// (upper left) and of the plate under the point (lower part).
Canvas stageLock() {
    Canvas c(60, 60);
    c.fillEllipse(30, 30, 28, 28, 0, {10, 10, 25, 110});
    padlock(c, 45, 19, 24, {245, 190, 45});
    return c;
}

Canvas missionPicture(int stage, int mission) {
    Canvas c(kMissionW, kMissionH);
    const Rgba base = kStageColours[stage - 1];
    c.fillGradient(0, 0, kMissionW, kMissionH, shade(base, 1.4), shade(base, 0.7));
    // A skyline that differs per mission, so neighbouring pictures are told apart at a glance.
    for (int i = 0; i < 6; ++i) {
        const int bw = 20 + ((i * 7 + mission * 5) % 14);
        const int bh = 30 + ((i * 13 + mission * 11 + stage * 3) % 50);
        c.fillRect(i * 28, kMissionH - bh, bw, bh, shade(base, 0.45));
    }
    const std::string caption = std::to_string(stage) + "-" + std::to_string(mission);
    c.text(caption, kMissionW / 2, kMissionH / 2 - 6, 58, kWhite);
    return c;
}

Canvas missionFront() {
    Canvas c(kFrontW, kFrontH);
    c.frameRect(0, 0, kFrontW, kFrontH, 6, {110, 72, 28});
    c.frameRect(6, 6, kFrontW - 12, kFrontH - 12, 2, {250, 220, 140});
    return c;
}

// A dark veil with a padlock, laid over a locked mission's frame.
Canvas missionLock() {
    Canvas c(kFrontW - 12, kFrontH - 12);
    c.fillRect(0, 0, c.width(), c.height(), {10, 10, 20, 150});
    // Low in the frame, so the "stage-mission" caption still reads through the veil.
    padlock(c, c.width() / 2.0f, c.height() * 0.7f, 30, {200, 200, 210});
    return c;
}

// The highlight, shown at 3 x 2 over the chosen mission: a bright ring with a spark running
// around it, the spark one step further each frame.
void highlightFrame(Canvas& c, int i) {
    const int w = c.width(), h = c.height();
    const int pulse = 150 + static_cast<int>(90 * std::sin(2 * kPi * i / 16.0));
    c.frameRect(1, 1, w - 2, h - 2, 3, withAlpha({255, 230, 80}, pulse));
    c.frameRect(4, 4, w - 8, h - 8, 1, withAlpha({255, 255, 200}, pulse / 2));
    const double t = i / 16.0;
    const int perimeter = 2 * (w + h);
    int d = static_cast<int>(t * perimeter);
    int x = 0, y = 0;
    if (d < w)
        x = d, y = 0;
    else if ((d -= w) < h)
        x = w - 1, y = d;
    else if ((d -= h) < w)
        x = w - 1 - d, y = h - 1;
    else
        x = 0, y = h - 1 - (d - w);
    c.fillCircle(x, y, 5, {255, 255, 255, 230});
}

bool generate(const fs::path& out) {
    bool ok = save(landscape(), out / "mission_choose_bg.png");
    ok = save(sunlight(), out / "mission_choose_sun.png") && ok;
    ok = save(plate(), out / "big_mission_text_bg.png") && ok;
    ok = save(stageLock(), out / "state_lock.png") && ok;
    ok = save(missionFront(), out / "little_mission_front.png") && ok;
    ok = save(missionLock(), out / "little_mission_lock_front.png") && ok;
    for (int s = 1; s <= 6; ++s) {
        ok = save(stagePoint(s), out / ("big_mission_point_" + std::to_string(s) + ".png")) && ok;
        for (int j = 1; j <= 6; ++j)
            ok = save(missionPicture(s, j),
                      out / ("little_mission" + std::to_string(s) + "_" + std::to_string(j) + ".png")) &&
                 ok;
    }
    std::vector<std::string> names;
    for (int i = 1; i <= 16; ++i)
        names.push_back(frameName("effect_121_", i));
    if (!writeSheet(out / "effect_121.plist", "effect_121.png", names, 60, 68, highlightFrame)) {
        std::fprintf(stderr, "map assets: cannot write effect_121.plist\n");
        ok = false;
    }
    return ok;
}

} // namespace

static GeneratorRegistration reg("map assets", &generate);
