// The enemies' sheets (body actions of the nine ordinary types and the nine bosses, their
// attack effects and shots). A body is a stick fighter whose colour, size and head gear tell
// the type apart (bosses are bigger and horned); every sheet moves
// through its action (breathing, walk cycle, punch, recoil, fall, getting up) so a stuck
// frame shows. Sheets that several types share are written once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "canvas.h"
#include "common/FrameName.h"
#include "generators.h"
#include "workers.h"

namespace fs = std::filesystem;

namespace {

// The pack's font face is shared state; sheets are drawn on several threads.
std::mutex textLock;

void lockedText(Canvas& c, const std::string& text, int cx, int cy, int size, Rgba colour, bool outline) {
    std::lock_guard<std::mutex> hold(textLock);
    c.text(text, cx, cy, size, colour, outline);
}

constexpr double kPi = 3.14159265358979323846;
// The battle draws an enemy's shadow 150 (bosses 160) below the picture's centre: the
// frames are tall enough for the feet to stand on it.
constexpr int kOrdinaryFrame = 300;
constexpr int kOrdinaryFrameWidth = 200;
constexpr int kBossFrame = 330;
constexpr int kBossFrameWidth = 260;
constexpr int kOrdinaryEffect = 64;
constexpr int kBossEffect = 96;
// Frames written for an effect the game never shows (its last frame is 0).
// 1/beffect_1_2 holds 20 frames although the effect record names 7: the boss-61 bomb plays 7 … 20.
constexpr int kUnshownFrames = 8;

struct Look {
    Rgba body;
    Rgba accent;
    double size; // figure height as a share of the frame
    bool boss;
    const char* label;
};

// Index 1..9: ordinary type N, index 11..19: boss k = index - 10.
Look lookOf(int index) {
    static const Look kLooks[] = {
        {{0, 0, 0}, {0, 0, 0}, 0, false, ""},
        {{230, 200, 60}, {120, 80, 20}, 0.62, false, "E1"},
        {{70, 170, 70}, {30, 90, 30}, 0.66, false, "E2"},
        {{120, 120, 130}, {220, 80, 40}, 0.64, false, "E3"},
        {{200, 120, 80}, {110, 50, 30}, 0.67, false, "E4"},
        {{170, 90, 160}, {90, 40, 90}, 0.67, false, "E5"},
        {{60, 120, 200}, {20, 50, 120}, 0.67, false, "E6"},
        {{60, 120, 200}, {20, 50, 120}, 0.67, false, "E6"},
        {{200, 60, 60}, {100, 20, 20}, 0.67, false, "E8"},
        {{80, 200, 200}, {20, 100, 110}, 0.67, false, "E9"},
        {{0, 0, 0}, {0, 0, 0}, 0, false, ""},
        {{150, 40, 40}, {250, 200, 60}, 0.67, true, "B1"},
        {{60, 60, 170}, {200, 220, 255}, 0.67, true, "B2"},
        {{40, 130, 60}, {240, 240, 120}, 0.67, true, "B3"},
        {{130, 60, 140}, {255, 150, 240}, 0.67, true, "B4"},
        {{190, 110, 30}, {255, 230, 150}, 0.67, true, "B5"},
        {{50, 50, 50}, {240, 70, 70}, 0.67, true, "B6"},
        {{30, 140, 160}, {180, 255, 255}, 0.67, true, "B7"},
        {{160, 150, 40}, {90, 40, 20}, 0.67, true, "B8"},
        {{110, 20, 90}, {255, 120, 40}, 0.67, true, "B9"},
    };
    return kLooks[std::clamp(index, 0, 19)];
}

enum class Act { Stand, Run, Hurt, Fall, GetUp, Attack, Special, Effect };

struct Sheet {
    std::string stem; // plist and picture without extension, under the pack
    std::string prefix;
    int first = 1;
    int last = 0;
    Act act = Act::Stand;
    int look = 1;
};

Rgba withAlpha(Rgba c, int a) {
    return {c.r, c.g, c.b, static_cast<std::uint8_t>(std::clamp(a, 0, 255))};
}

Rgba mix(Rgba a, Rgba b, double t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * std::clamp(t, 0.0, 1.0)));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), a.a};
}

struct Pose {
    double tilt = 0;   // radians about the feet; positive falls backwards
    double lift = 0;   // share of the figure the whole body rises
    double bob = 0;    // share of the figure the upper body sinks
    double stride = 0; // -1 .. 1
    double reach = 0;  // 0 .. 1, front arm stretched into a punch
    double glow = 0;   // 0 .. 1, aura of a special attack
    double flash = 0;  // 0 .. 1, hurt tint
};

struct Pt {
    double x, y;
};

void drawFighter(Canvas& c, const Look& look, const Pose& p) {
    const double s = look.size * c.height();
    const double ground = c.height() - 0.08 * s;
    // The pivot slides back as the body tips over, so a lying figure stays in the frame.
    const double lying = std::clamp(p.tilt / (kPi / 2), 0.0, 1.0);
    const Pt feet{c.width() / 2.0 + 0.38 * s * lying, ground - p.lift * s};
    const double ca = std::cos(p.tilt), sa = std::sin(p.tilt);
    auto at = [&](double dx, double dy) {
        const double x = dx * s, y = dy * s;
        return Pt{feet.x + x * ca + y * sa, feet.y - x * sa + y * ca};
    };
    auto ix = [](double v) { return static_cast<int>(std::lround(v)); };
    const Rgba body = mix(look.body, {255, 60, 60}, p.flash * 0.8);
    const Rgba limb = mix(look.accent, {255, 60, 60}, p.flash * 0.5);
    const int limbW = std::max(2, ix(0.09 * s));
    const double b = p.bob;

    if (p.glow > 0) {
        const Pt chest = at(0, -0.6 + b);
        c.fillCircle(ix(chest.x), ix(chest.y), ix(0.45 * s * p.glow), withAlpha(look.accent, 110));
    }
    const Pt hip = at(0, -0.42 + b);
    const Pt footA = at(0.07 + 0.16 * p.stride, -0.05 * std::max(0.0, p.stride));
    const Pt footB = at(-0.07 - 0.16 * p.stride, -0.05 * std::max(0.0, -p.stride));
    c.line(ix(hip.x), ix(hip.y), ix(footB.x), ix(footB.y), limbW, limb);
    c.line(ix(hip.x), ix(hip.y), ix(footA.x), ix(footA.y), limbW, limb);

    const Pt shoulder = at(0, -0.74 + b);
    const Pt backHand = at(-0.14, -0.5 + b);
    c.line(ix(shoulder.x), ix(shoulder.y), ix(backHand.x), ix(backHand.y), limbW, limb);

    const Pt neck = at(0, -0.78 + b);
    c.line(ix(hip.x), ix(hip.y), ix(neck.x), ix(neck.y), ix((look.boss ? 0.26 : 0.2) * s), body);
    const Pt head = at(0, -0.9 + b);
    const int headR = ix(0.1 * s);
    if (look.boss) {
        // Horns: the bosses' mark.
        const Pt l0 = at(-0.08, -0.95 + b), l1 = at(-0.14, -1.06 + b), l2 = at(-0.02, -0.98 + b);
        const Pt r0 = at(0.08, -0.95 + b), r1 = at(0.14, -1.06 + b), r2 = at(0.02, -0.98 + b);
        c.fillTriangle(ix(l0.x), ix(l0.y), ix(l1.x), ix(l1.y), ix(l2.x), ix(l2.y), look.accent);
        c.fillTriangle(ix(r0.x), ix(r0.y), ix(r1.x), ix(r1.y), ix(r2.x), ix(r2.y), look.accent);
    }
    c.fillCircle(ix(head.x), ix(head.y), headR, mix(body, {255, 255, 255}, 0.25));
    const Pt eye = at(0.05, -0.92 + b);
    c.fillCircle(ix(eye.x), ix(eye.y), std::max(1, headR / 4), {20, 20, 20});

    const Pt rest{0.12, -0.5 + b}, punch{0.46, -0.72 + b};
    const Pt hand = at(rest.x + (punch.x - rest.x) * p.reach, rest.y + (punch.y - rest.y) * p.reach);
    c.line(ix(shoulder.x), ix(shoulder.y), ix(hand.x), ix(hand.y), limbW, limb);
    c.fillCircle(ix(hand.x), ix(hand.y), std::max(2, ix(0.06 * s)), mix(look.accent, {255, 255, 255}, 0.4));

    if (lying < 0.5) {
        const Pt label = at(0, -0.6 + b);
        lockedText(c, look.label, ix(label.x), ix(label.y), std::max(8, ix(0.11 * s)), {255, 255, 255}, true);
    }
}

// t runs 0 .. 1 over the sheet.
Pose poseOf(Act act, double t) {
    Pose p;
    switch (act) {
    case Act::Stand:
        p.bob = 0.03 * std::pow(std::sin(kPi * t), 2);
        break;
    case Act::Run:
        p.stride = std::sin(4 * kPi * t);
        p.lift = 0.03 * std::fabs(std::sin(4 * kPi * t));
        p.tilt = -0.15;
        break;
    case Act::Hurt:
        p.tilt = 0.4 * std::sin(kPi * t);
        p.flash = 1 - t;
        break;
    case Act::Fall:
        p.tilt = kPi / 2 * std::min(1.0, t * 1.6);
        p.flash = std::max(0.0, 1 - 3 * t);
        p.stride = 0.5 * std::min(1.0, t * 1.6);
        break;
    case Act::GetUp:
        p.tilt = kPi / 2 * (1 - t);
        p.bob = 0.1 * (1 - t);
        break;
    case Act::Attack:
        p.reach = t < 0.3 ? 0 : std::sin(kPi * (t - 0.3) / 0.7);
        p.tilt = -0.15 * p.reach;
        break;
    case Act::Special:
        p.glow = std::sin(kPi * t);
        p.reach = std::fabs(std::sin(3 * kPi * t));
        p.lift = 0.06 * std::sin(kPi * t);
        break;
    case Act::Effect:
        break;
    }
    return p;
}

// A burst that grows, turns and fades with its index and carries its number faintly.
void drawEffect(Canvas& c, const Look& look, int i, int n) {
    const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    const int cx = c.width() / 2, cy = c.height() / 2;
    const double maxR = c.width() / 2.0 - 3;
    const double r = 6 + t * (maxR - 6);
    const int alpha = static_cast<int>(255 * (1.0 - 0.6 * t));
    const int rays = look.boss ? 9 : 6;
    for (int k = 0; k < rays; ++k) {
        const double a = t * kPi + 2 * kPi * k / rays, side = kPi / rays / 2, baseR = r * 0.35;
        auto px = [&](double rr, double aa) { return cx + static_cast<int>(std::lround(rr * std::cos(aa))); };
        auto py = [&](double rr, double aa) { return cy + static_cast<int>(std::lround(rr * std::sin(aa))); };
        c.fillTriangle(px(baseR, a - side), py(baseR, a - side), px(r, a), py(r, a), px(baseR, a + side),
                       py(baseR, a + side), withAlpha(look.accent, alpha));
    }
    c.fillCircle(cx, cy, static_cast<int>(r * 0.4) + 2,
                 withAlpha(mix(look.body, {255, 255, 255}, 0.5), alpha));
    lockedText(c, std::to_string(i + 1), cx, c.height() - c.height() / 10, c.height() / 8,
               withAlpha({40, 40, 40}, 70), false);
}

std::string num(const char* fmt, int a) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, a);
    return text;
}

std::vector<Sheet> enemySheets() {
    std::vector<Sheet> list;
    auto add = [&list](std::string stem, std::string prefix, int first, int last, Act act, int look) {
        list.push_back({std::move(stem), std::move(prefix), first, last, act, look});
    };
    // Ordinary bodies; type 7 shares type 6's set but enters on a waiting sheet of its own.
    const int attackLast[] = {0, 19, 15, 15, 22, 22, 20, 0, 17, 25};
    for (int n = 1; n <= 9; ++n) {
        const std::string dir = num("mon%d/", n);
        add(dir + num("mstand_%d", n), num("m%d01", n), 1, 30, Act::Stand, n);
        if (n == 7) continue;
        add(dir + num("mrun_%d", n), num("m%d02", n), 1, 24, Act::Run, n);
        add(dir + num("mhit_%d", n), num("m%d05", n), 1, 15, Act::Hurt, n);
        add(dir + num("mdown_%d", n), num("m%d04", n), 1, 20, Act::Fall, n);
        add(dir + num("mup_%d", n), num("m%d11", n), 1, 11, Act::GetUp, n);
        if (n == 9)
            add(dir + "mskill_9_1", "m907", 1, attackLast[n], Act::Attack, n);
        else
            add(dir + num("mattack_%d", n), num("m%d06", n), 1, attackLast[n], Act::Attack, n);
    }
    add("mon1/mons101_attacka", "mons101_attacka_01", 1, kUnshownFrames, Act::Effect, 1);
    add("mon2/mons102_attacka", "mons201_attacka_01", 1, kUnshownFrames, Act::Effect, 2);
    add("mon3/meffect_3_1", "meffect3_01", 1, 26, Act::Effect, 3);
    add("mon3/meffect_3_2", "meffect3_02", 1, 1, Act::Effect, 3);
    add("mon9/meffect_9_2", "meffect9_02", 1, kUnshownFrames, Act::Effect, 9);

    // Bosses: bodies, then attack 1, the specials and their effects.
    const int bossAttackLast[] = {0, 28, 57, 16, 16, 23, 25, 38, 28, 25};
    for (int k = 1; k <= 9; ++k) {
        const std::string dir = num("%d/", k);
        const int look = 10 + k;
        add(dir + num("bstand_%d", k), num("b%d01", k), 1, k >= 5 && k <= 8 ? 24 : 30, Act::Stand, look);
        add(dir + num("brun_%d", k), num("b%d02", k), 1, 24, Act::Run, look);
        add(dir + num("bhit_%d", k), num("b%d05", k), 1, 15, Act::Hurt, look);
        add(dir + num("bdown_%d", k), num("b%d04", k), 1, 20, Act::Fall, look);
        add(dir + num("bup_%d", k), num("b%d11", k), 1, 11, Act::GetUp, look);
        add(dir + num("battack_%d", k), num("b%d06", k), 1, bossAttackLast[k], Act::Attack, look);
    }
    struct Row {
        const char* stem;
        const char* prefix;
        int last;
        Act act;
        int look;
    };
    // clang-format off
    const Row rows[] = {
        {"1/bskill_1_1", "b107", 56, Act::Special, 11}, {"2/bskill_2_1", "b207", 24, Act::Special, 12},
        {"3/bskill_3_1", "b307", 20, Act::Special, 13}, {"4/bskill_4_1", "b407", 20, Act::Special, 14},
        {"5/bskill_5_1", "b507", 40, Act::Special, 15}, {"6/bskill_6_2", "b608", 40, Act::Special, 16},
        {"7/bskill_7_1", "b707", 32, Act::Special, 17}, {"8/bskill_8_1", "b807", 31, Act::Special, 18},
        {"9/bskill_9_1", "b907", 40, Act::Special, 19}, {"2/bskill_2_2", "b208", 24, Act::Special, 12},
        {"3/bskill_3_2", "b308", 35, Act::Special, 13}, {"4/bskill_4_2", "b408", 35, Act::Special, 14},
        {"5/bskill_5_2", "b508", 26, Act::Special, 15}, {"6/bskill_6_3", "b609", 8, Act::Special, 16},
        {"8/bskill_8_2", "b808", 32, Act::Special, 18}, {"9/bskill_9_2", "b908", 22, Act::Special, 19},
        {"1/beffect_1_3", "beffect1_03", 12, Act::Effect, 11},
        {"2/beffect_2_1", "beffect2_01", 20, Act::Effect, 12},
        {"3/beffect_3_1", "beffect3_01", 8, Act::Effect, 13},
        {"4/beffect_4_1", "beffect4_01", 8, Act::Effect, 14},
        {"5/beffect_5_3", "beffect5_03", 18, Act::Effect, 15},
        {"6/beffect_6_5", "beffect6_05", 16, Act::Effect, 16},
        {"7/beffect_7_1", "beffect7_01", 24, Act::Effect, 17},
        {"8/beffect_8_1", "beffect8_01", 18, Act::Effect, 18},
        {"9/beffect_9_3", "beffect9_03", 16, Act::Effect, 19},
        {"1/beffect_1_1", "beffect1_01", 18, Act::Effect, 11},
        {"2/beffect_2_4", "beffect2_04", 9, Act::Effect, 12},
        {"3/beffect_3_4", "beffect3_04", 18, Act::Effect, 13},
        {"4/beffect_4_4", "beffect4_04", 18, Act::Effect, 14},
        {"5/beffect_5_1", "beffect5_01", kUnshownFrames, Act::Effect, 15},
        {"7/beffect_7_2", "beffect7_02", 32, Act::Effect, 17},
        {"9/beffect_9_1", "beffect9_01", kUnshownFrames, Act::Effect, 19},
        {"1/beffect_1_2", "beffect1_02", 20, Act::Effect, 11},
        {"2/beffect_2_5", "beffect2_05", 18, Act::Effect, 12},
        {"3/beffect_3_5", "beffect3_05", 8, Act::Effect, 13},
        {"4/beffect_4_5", "beffect4_05", 8, Act::Effect, 14},
        {"5/beffect_5_4", "beffect5_04", kUnshownFrames, Act::Effect, 15},
        {"7/beffect_7_3", "beffect7_03", 14, Act::Effect, 17},
        {"8/beffect_8_2", "beffect8_02", 64, Act::Effect, 18},
        {"9/beffect_9_2", "beffect9_02", 22, Act::Effect, 19},
    };
    // clang-format on
    for (const Row& r : rows)
        add(r.stem, r.prefix, 1, r.last, r.act, r.look);
    return list;
}

bool writeEnemySheet(const fs::path& out, const Sheet& s) {
    const Look look = lookOf(s.look);
    const bool effect = s.act == Act::Effect;
    const int size =
        effect ? (look.boss ? kBossEffect : kOrdinaryEffect) : (look.boss ? kBossFrame : kOrdinaryFrame);
    const int width = effect ? size : (look.boss ? kBossFrameWidth : kOrdinaryFrameWidth);
    std::vector<std::string> names;
    for (int i = s.first; i <= s.last; ++i)
        names.push_back(frameName(s.prefix, i));
    const fs::path plist = out / (s.stem + ".plist");
    const int n = static_cast<int>(names.size());
    return writeSheet(plist, fs::path(s.stem).filename().string() + ".png", names, width, size,
                      [&](Canvas& c, int i) {
                          if (effect) {
                              drawEffect(c, look, i, n);
                              return;
                          }
                          drawFighter(c, look, poseOf(s.act, n > 1 ? static_cast<double>(i) / (n - 1) : 0.0));
                      });
}

bool generate(const fs::path& out) {
    std::vector<Sheet> sheets;
    std::set<std::string> seen;
    for (Sheet& s : enemySheets())
        if (seen.insert(s.stem).second) sheets.push_back(std::move(s));
    for (const Sheet& s : sheets)
        fs::create_directories((out / s.stem).parent_path());

    const std::vector<std::size_t> failed =
        runOnWorkers(sheets.size(), [&](std::size_t i) { return writeEnemySheet(out, sheets[i]); });
    for (std::size_t i : failed)
        std::fprintf(stderr, "enemy assets: cannot write %s\n", sheets[i].stem.c_str());
    return failed.empty();
}

static GeneratorRegistration reg("enemy assets", &generate);

} // namespace
