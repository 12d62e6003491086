// The enemies' sheets (body actions of the nine ordinary types and the nine bosses, their
// attack effects and shots). Each type is a figure of its own build,
// clothes and weapon (figure.h): a punk, a lizard man, a gunman, two heavies, a mutant, a knife
// man, a staff fighter, and nine larger bosses. Every sheet moves through its action
// (breathing, walk cycle, the type's own strike peaking on the frames the game hits with,
// recoil, fall, getting up) so a stuck frame shows. Nothing carries text: the battle mirrors
// enemies and their effects. Sheets that several types share are written once.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "canvas.h"
#include "colour.h"
#include "common/FrameName.h"
#include "figure.h"
#include "generators.h"
#include "workers.h"

namespace fs = std::filesystem;

namespace {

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

// How a body moves when it attacks.
enum class Strike {
    Punch,   // a straight blow
    Shoot,   // aim and fire, with a kick of recoil
    Stab,    // a low lunge with the blade
    Swing,   // the weapon from over the shoulder down ahead
    Thrust,  // the pole driven straight out
    Lunge,   // the whole body pitches in, claws first
    Slam,    // both arms overhead, then down
    Cast,    // arms raised in a growing aura
    Spin,    // a whirl of both arms
    Charge,  // head down, running in
    Barrage, // blow after blow (or shot after shot)
    Leap,    // a jump that lands with a slam
};

struct EnemyArt {
    FigureLook figure;
    Strike strike = Strike::Punch;
    // The frames of attack 1 on which a blow lands (the first of each of the game's runs of
    // hit frames): the strike peaks there. 0 ends the list.
    std::array<int, 6> blows{};
    Strike special1 = Strike::Cast;
    Strike special2 = Strike::Cast;
    Rgba aura{255, 220, 120}; // specials' glow and the type's effects
    bool boss = false;
    bool palm = false; // open-handed: one palm held out
};

// clang-format off
// Index 1..9: ordinary type N, index 11..19: boss k = index - 10. Type 7 wears type 6's sheets
// in the game, so it looks the same.
const EnemyArt kArt[20] = {
    {},
    // 1: a skinny punk with spiked yellow hair
    {{{.height = 0.6, .chest = 0.085, .waist = 0.062, .arm = 0.033, .leg = 0.04, .head = 0.085, .hips = 0.47,
       .hunch = 0.06},
      {{235, 190, 150}, {200, 150, 40}, {60, 80, 140}, {30, 30, 35}, {255, 225, 60}, {170, 170, 180}},
      Head::Spiky, Weapon::None, kSleeveless},
     Strike::Punch, {7}},
    // 2: a hunched lizard man with a tail, a long jaw and claws
    {{{.height = 0.62, .chest = 0.11, .waist = 0.1, .arm = 0.045, .leg = 0.068, .head = 0.08, .hips = 0.36,
       .hunch = 0.22},
      {{90, 175, 80}, {80, 160, 70}, {60, 125, 55}, {225, 225, 200}, {60, 120, 50}, {235, 130, 40}},
      Head::Snout, Weapon::Claws, kTail | kSpikes | kSleeveless},
     Strike::Lunge, {7}},
    // 3: a gunman in a long coat and a broad hat, rifle at the hip
    {{{.height = 0.64, .chest = 0.09, .waist = 0.08, .arm = 0.036, .leg = 0.045, .head = 0.078, .hips = 0.48,
       .hunch = 0.03},
      {{220, 175, 135}, {120, 120, 132}, {50, 50, 60}, {60, 40, 30}, {60, 40, 30}, {120, 80, 45}},
      Head::WideHat, Weapon::Rifle, kCoat | kStrap},
     Strike::Shoot, {7}},
    // 4: a bald, bearded heavy with a belly, bare fists
    {{{.height = 0.64, .chest = 0.13, .waist = 0.125, .belly = 0.12, .arm = 0.056, .leg = 0.062, .head = 0.078,
       .hips = 0.4, .hunch = 0.06},
      {{215, 150, 110}, {230, 120, 60}, {80, 60, 50}, {40, 30, 30}, {110, 60, 30}, {200, 200, 200}},
      Head::Bald, Weapon::None, kSleeveless | kBeard},
     Strike::Slam, {7, 20}},
    // 5: a hooded heavy with a bat
    {{{.height = 0.66, .chest = 0.12, .waist = 0.115, .belly = 0.1, .arm = 0.05, .leg = 0.058, .head = 0.08,
       .hips = 0.42, .hunch = 0.04},
      {{225, 170, 130}, {160, 80, 160}, {50, 50, 70}, {30, 30, 30}, {60, 40, 30}, {175, 125, 70}},
      Head::Hood, Weapon::Bat, 0},
     Strike::Swing, {7, 20}},
    // 6: a stooped mutant in a lab coat and goggles, one arm swollen into a claw
    {{{.height = 0.68, .chest = 0.1, .waist = 0.072, .arm = 0.038, .leg = 0.044, .head = 0.08, .hips = 0.5,
       .hunch = 0.28},
      {{120, 175, 205}, {230, 235, 240}, {60, 90, 150}, {30, 40, 60}, {60, 80, 110}, {90, 100, 120}},
      Head::Bald, Weapon::Claws, kCoat | kBigArm | kGoggles},
     Strike::Swing, {7, 15}},
    {},
    // 8: a wiry knife man in a bandana, low in his stance
    {{{.height = 0.6, .chest = 0.085, .waist = 0.066, .arm = 0.035, .leg = 0.043, .head = 0.08, .hips = 0.47,
       .hunch = 0.18},
      {{210, 160, 120}, {200, 55, 55}, {40, 40, 45}, {25, 25, 25}, {30, 25, 25}, {220, 225, 235}},
      Head::Bandana, Weapon::Knife, kSleeveless},
     Strike::Stab, {7, 11}},
    // 9: a staff fighter with a topknot, the longest reach of the ordinary types
    {{{.height = 0.66, .chest = 0.09, .waist = 0.07, .arm = 0.036, .leg = 0.046, .head = 0.078, .hips = 0.5,
       .hunch = 0.0},
      {{225, 180, 140}, {80, 200, 205}, {30, 80, 90}, {30, 30, 30}, {30, 25, 25}, {150, 100, 60}},
      Head::Topknot, Weapon::Staff, 0},
     Strike::Thrust, {13, 18}},
    {},
    // 61: a mohawked bomber in a bandolier
    {{{.height = 0.7, .chest = 0.14, .waist = 0.12, .belly = 0.08, .arm = 0.06, .leg = 0.064, .head = 0.075,
       .hips = 0.42, .hunch = 0.08},
      {{205, 145, 110}, {150, 40, 40}, {60, 50, 50}, {30, 25, 25}, {230, 60, 40}, {250, 200, 60}},
      Head::Mohawk, Weapon::Bomb, kStrap | kSleeveless | kPads},
     Strike::Punch, {6, 25}, Strike::Slam, Strike::Slam, {255, 150, 50}, true},
    // 62: a huge butcher with an apron and a cleaver
    {{{.height = 0.72, .chest = 0.15, .waist = 0.15, .belly = 0.14, .arm = 0.062, .leg = 0.07, .head = 0.075,
       .hips = 0.4, .hunch = 0.05},
      {{230, 180, 150}, {60, 60, 170}, {50, 50, 70}, {30, 30, 30}, {120, 70, 40}, {205, 220, 250}},
      Head::Bald, Weapon::Cleaver, kApron | kBeard},
     Strike::Swing, {2}, Strike::Leap, Strike::Spin, {200, 220, 255}, true},
    // 63: a storm witch with long hair, a cape and an orb staff
    {{{.height = 0.7, .chest = 0.085, .waist = 0.062, .arm = 0.034, .leg = 0.042, .head = 0.07, .hips = 0.5},
      {{235, 200, 170}, {40, 130, 60}, {30, 80, 40}, {30, 40, 30}, {245, 240, 130}, {150, 110, 60},
       {20, 70, 40}},
      Head::LongHair, Weapon::Staff, kCape | kCoat},
     Strike::Thrust, {2}, Strike::Cast, Strike::Cast, {240, 240, 120}, true},
    // 64: a bald monk in a long robe who fights open-handed
    {{{.height = 0.68, .chest = 0.12, .waist = 0.1, .arm = 0.05, .leg = 0.054, .head = 0.075, .hips = 0.45},
      {{225, 175, 130}, {130, 60, 140}, {90, 40, 100}, {40, 30, 40}, {230, 230, 230}, {255, 200, 80}},
      Head::Bald, Weapon::None, kRobe | kBeard | kStrap},
     Strike::Punch, {2}, Strike::Cast, Strike::Barrage, {255, 150, 240}, true, true},
    // 65: a horned, armoured charger, head low
    {{{.height = 0.66, .chest = 0.16, .waist = 0.1, .arm = 0.07, .leg = 0.068, .head = 0.075, .hips = 0.43,
       .hunch = 0.38},
      {{190, 140, 100}, {190, 110, 30}, {90, 60, 30}, {40, 30, 20}, {60, 40, 20}, {255, 230, 150}},
      Head::Horned, Weapon::None, kPads | kSpikes},
     Strike::Barrage, {5, 15}, Strike::Charge, Strike::Barrage, {255, 210, 120}, true},
    // 66: a hooded ninja with two blades
    {{{.height = 0.68, .chest = 0.095, .waist = 0.07, .arm = 0.038, .leg = 0.048, .head = 0.072, .hips = 0.5,
       .hunch = 0.12},
      {{210, 170, 140}, {50, 50, 55}, {40, 40, 45}, {20, 20, 20}, {20, 20, 20}, {240, 80, 70}},
      Head::Hood, Weapon::Blades, kStrap},
     Strike::Stab, {2}, Strike::Spin, Strike::Charge, {240, 80, 70}, true},
    // 67: a helmeted cyborg with a cannon for an arm
    {{{.height = 0.7, .chest = 0.12, .waist = 0.09, .arm = 0.05, .leg = 0.058, .head = 0.075, .hips = 0.48},
      {{200, 170, 150}, {30, 140, 160}, {40, 60, 70}, {30, 35, 40}, {30, 30, 30}, {170, 190, 205}},
      Head::Helmet, Weapon::GunArm, kPads},
     Strike::Barrage, {5, 9, 16, 19, 26, 32}, Strike::Barrage, Strike::Barrage, {150, 250, 255}, true},
    // 68: a walking war machine with missile pods
    {{{.height = 0.72, .chest = 0.16, .waist = 0.12, .arm = 0.066, .leg = 0.07, .head = 0.07, .hips = 0.44},
      {{150, 145, 60}, {165, 155, 45}, {110, 105, 40}, {70, 70, 60}, {255, 90, 40}, {120, 115, 50}},
      Head::Visor, Weapon::GunArm, kPods | kPads},
     Strike::Barrage, {6, 9, 16, 19, 22, 26}, Strike::Barrage, Strike::Cast, {255, 120, 40}, true},
    // 69: the horned demon king in a cape, with claws
    {{{.height = 0.72, .chest = 0.14, .waist = 0.1, .arm = 0.056, .leg = 0.062, .head = 0.08, .hips = 0.46},
      {{120, 30, 100}, {80, 15, 70}, {50, 10, 45}, {30, 10, 30}, {30, 10, 30}, {240, 225, 200},
       {200, 60, 30}},
      Head::Horned, Weapon::Claws, kCape | kSpikes | kSleeveless},
     Strike::Swing, {5, 15, 21}, Strike::Cast, Strike::Leap, {255, 120, 40}, true},
};
// clang-format on

const EnemyArt& artOf(int index) {
    index = std::clamp(index, 1, 19);
    return kArt[index == 7 ? 6 : index];
}

enum class Act { Stand, Run, Hurt, Fall, GetUp, Attack, Special1, Special2, Effect };

struct Sheet {
    std::string stem; // plist and picture without extension, under the pack
    std::string prefix;
    int first = 1;
    int last = 0;
    Act act = Act::Stand;
    int look = 1;
};

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

Limb lerp(Limb a, Limb b, double t) {
    return {lerp(a.swing, b.swing, t), lerp(a.bend, b.bend, t)};
}

double smooth(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// How far a blow is thrown on frame i (1-based): drawn back a few frames before the blow
// lands (negative), fully out on it and just after, then back to guard.
double blowAt(int i, const std::array<int, 6>& blows) {
    double e = 0;
    for (int b : blows) {
        if (b <= 0) break;
        const double d = i - b;
        double v = 0;
        if (d < -6 || d > 8)
            v = 0;
        else if (d < -2)
            v = -0.5 * smooth((d + 6) / 4);
        else if (d < 0)
            v = lerp(-0.5, 1, smooth((d + 2) / 2));
        else if (d <= 2)
            v = 1;
        else
            v = 1 - smooth((d - 2) / 6);
        if (std::fabs(v) > std::fabs(e)) e = v;
    }
    return e;
}

// The guard a type stands in, by what it holds.
struct Guard {
    Weapon weapon;
    Limb front, back;
    double weaponTurn = 0;
};

// clang-format off
constexpr Guard kGuards[] = {
    {Weapon::None, {0.45, 2.0}, {0.25, 2.1}},
    {Weapon::Rifle, {0.25, 0.95}, {0.55, 0.75}},
    {Weapon::Bat, {0.35, 2.1}, {0.2, 1.6}, 0.5},
    {Weapon::Cleaver, {0.35, 2.1}, {0.2, 1.6}, 0.5},
    {Weapon::Hammer, {0.35, 2.1}, {0.2, 1.6}, 0.5},
    {Weapon::Staff, {0.55, 0.9}, {0.3, 1.2}},
    {Weapon::Knife, {0.7, 0.8}, {0.35, 1.5}},
    {Weapon::Blades, {0.7, 0.8}, {0.35, 1.5}},
    {Weapon::Claws, {0.75, 0.9}, {0.55, 1.1}},
    {Weapon::GunArm, {0.55, 0.9}, {0.3, 1.8}},
    {Weapon::Bomb, {0.6, 1.4}, {0.25, 2.1}},
};
// clang-format on

// A staff is held level whatever the arm's angle.
double levelStaff(const FigureLook& f, const Pose& p) {
    return kPi / 2 - (f.build.hunch + p.lean + p.frontArm.swing + p.frontArm.bend);
}

Pose guardOf(const EnemyArt& art) {
    const FigureLook& f = art.figure;
    Pose p;
    if (art.palm) {
        p.frontArm = {1.25, 0.35};
        p.backArm = {0.7, 1.7};
        return p;
    }
    for (const Guard& g : kGuards)
        if (g.weapon == f.weapon) {
            p.frontArm = g.front;
            p.backArm = g.back;
            p.weaponTurn = g.weaponTurn;
        }
    // A staff is held slanting up across the body; it comes level to strike.
    if (f.weapon == Weapon::Staff) p.weaponTurn = levelStaff(f, p) + 0.55;
    return p;
}

// e: -0.5 drawn back .. 0 guard .. 1 the blow fully out.
void applyStrike(Pose& p, Strike style, const EnemyArt& art, double e, double t) {
    const FigureLook& f = art.figure;
    const double k = std::max(0.0, e), w = std::max(0.0, -e) * 2;
    const Pose g = guardOf(art);
    auto toward = [&](Limb& limb, Limb back, Limb out) {
        limb = e < 0 ? lerp(limb, back, w) : lerp(limb, out, k);
    };
    switch (style) {
    case Strike::Punch:
        toward(p.frontArm, {0.15, 2.3}, {1.6, 0.05});
        toward(p.backArm, {0.4, 2.0}, {-0.25, 1.9});
        p.lean += 0.22 * k - 0.1 * w;
        p.frontLeg.swing += 0.3 * k;
        break;
    case Strike::Shoot:
        p.fire = k > 0.7 ? 1.0 : 0.0;
        p.lean += -0.1 * (k > 0.7 ? 1 : 0) + 0.05 * w;
        p.weaponTurn = -0.08 * w;
        break;
    case Strike::Stab:
        toward(p.frontArm, {0.3, 1.6}, {1.55, 0.0});
        p.weaponTurn = 0;
        p.lean += 0.32 * k;
        p.crouch += 0.05 * k;
        p.frontLeg.swing += 0.5 * k;
        p.frontLeg.bend -= 0.4 * k;
        break;
    case Strike::Swing:
        toward(p.frontArm, {2.45, 0.35}, {0.95, 0.1});
        p.weaponTurn = lerp(g.weaponTurn, e < 0 ? 0.2 : -0.85, e < 0 ? w : k);
        toward(p.backArm, {1.2, 0.8}, {0.2, 1.3});
        p.lean += 0.28 * k - 0.12 * w;
        p.frontLeg.swing += 0.35 * k;
        break;
    case Strike::Thrust:
        toward(p.frontArm, {0.3, 1.3}, {1.2, 0.1});
        toward(p.backArm, {0.1, 1.5}, {1.1, 0.3});
        p.weaponTurn = levelStaff(f, p) + 0.55 * (1 - k);
        p.lean += 0.15 * k;
        p.frontLeg.swing += 0.4 * k;
        p.weaponTurn -= 0.15 * k;
        break;
    case Strike::Lunge:
        toward(p.frontArm, {0.4, 1.6}, {1.7, 0.2});
        toward(p.backArm, {0.2, 1.8}, {1.3, 0.4});
        p.lean += 0.35 * k - 0.15 * w;
        p.nod -= 0.25 * k;
        p.crouch += 0.04 * k;
        p.frontLeg.swing += 0.5 * k;
        break;
    case Strike::Slam:
        toward(p.frontArm, {2.9, 0.2}, {1.25, 0.35});
        toward(p.backArm, {2.8, 0.3}, {1.1, 0.45});
        p.lean += 0.35 * k - 0.15 * w;
        p.crouch += 0.06 * k;
        break;
    case Strike::Cast:
        p.glow = std::max(p.glow, 0.4 + 0.6 * k);
        toward(p.frontArm, {2.2, 0.6}, {1.7, -0.1});
        toward(p.backArm, {2.4, 0.4}, {1.4, 0.2});
        p.lift += 0.05 * smooth(std::sin(kPi * t));
        break;
    case Strike::Spin: {
        const double a = 2 * kPi * 4 * t;
        p.frontArm = {1.5 + 0.7 * std::cos(a), 0.1};
        p.backArm = {1.5 - 0.7 * std::cos(a), 0.1};
        p.lean += 0.15 * std::sin(a);
        p.glow = std::max(p.glow, 0.5 * std::sin(kPi * t));
        break;
    }
    case Strike::Charge: {
        const double a = 2 * kPi * 3 * t;
        p.lean += 0.35;
        p.crouch += 0.04;
        p.frontLeg = {0.6 * std::sin(a), -0.3 - 0.5 * std::max(0.0, -std::sin(a))};
        p.backLeg = {-0.6 * std::sin(a), -0.3 - 0.5 * std::max(0.0, std::sin(a))};
        p.frontArm = {1.1, 0.6};
        p.backArm = {-0.3, 1.2};
        p.glow = std::max(p.glow, 0.6 * std::sin(kPi * t));
        break;
    }
    case Strike::Barrage: {
        // Blow after blow: the strike style of the weapon, repeated.
        const Strike each =
            f.weapon == Weapon::GunArm || f.weapon == Weapon::Rifle ? Strike::Shoot : Strike::Punch;
        if (f.weapon == Weapon::GunArm) {
            toward(p.frontArm, {0.4, 0.9}, {1.25, 0.05});
            p.fire = k > 0.7 ? 1.0 : 0.0;
            p.lean += 0.1 * k;
        } else {
            applyStrike(p, each, art, e, t);
        }
        break;
    }
    case Strike::Leap: {
        const double up = std::sin(kPi * std::clamp(t / 0.7, 0.0, 1.0));
        p.lift += 0.12 * up;
        p.frontLeg = {0.6 * up, -1.2 * up};
        p.backLeg = {0.1 * up, -1.4 * up};
        toward(p.frontArm, {2.5, 0.2}, {1.2, 0.3});
        p.backArm = lerp(p.backArm, {2.3, 0.4}, up);
        p.crouch += t > 0.7 ? 0.07 * (1 - (t - 0.7) / 0.3) : 0;
        p.glow = std::max(p.glow, 0.5 * up);
        break;
    }
    }
}

// The pose of frame i (1-based) of n of an action.
Pose poseOf(Act act, const EnemyArt& art, int i, int n) {
    const double t = n > 1 ? static_cast<double>(i - 1) / (n - 1) : 0.0;
    // Loops (standing, running) end one step before their start.
    const double loop = static_cast<double>(i - 1) / std::max(1, n);
    Pose p = guardOf(art);
    p.glowColour = art.aura;
    switch (act) {
    case Act::Stand: {
        const double breath = 0.5 - 0.5 * std::cos(2 * kPi * loop);
        p.crouch = 0.012 * breath;
        p.frontArm.swing += 0.05 * breath;
        p.backArm.swing -= 0.04 * breath;
        p.nod = 0.04 * breath;
        break;
    }
    case Act::Run: {
        const double a = 2 * kPi * 2 * loop;
        p.lean += 0.18;
        p.frontLeg = {0.55 * std::sin(a), -0.25 - 0.7 * std::max(0.0, -std::cos(a))};
        p.backLeg = {-0.55 * std::sin(a), -0.25 - 0.7 * std::max(0.0, std::cos(a))};
        p.frontArm.swing -= 0.3 * std::sin(a);
        p.backArm.swing += 0.3 * std::sin(a);
        p.lift = 0.015 * std::fabs(std::cos(a));
        break;
    }
    case Act::Hurt: {
        const double hit = std::sin(kPi * std::min(1.0, t * 1.4));
        p.lean -= 0.4 * hit;
        p.nod = -0.35 * hit;
        p.frontArm = lerp(p.frontArm, {-0.2, 0.6}, hit);
        p.backArm = lerp(p.backArm, {-0.5, 0.4}, hit);
        p.backLeg.swing -= 0.2 * hit;
        p.flash = std::max(0.0, 1 - 1.5 * t);
        break;
    }
    case Act::Fall: {
        const double down = smooth(t / 0.6);
        const double bounce = t > 0.6 ? 0.06 * std::sin(kPi * std::min(1.0, (t - 0.6) / 0.25)) : 0;
        p.tilt = kPi / 2 * down;
        p.lift = bounce + 0.08 * std::sin(kPi * down);
        // Arms thrown forward, which points them at the sky once it lies: a lying body is no
        // longer than it is tall.
        p.frontArm = lerp(p.frontArm, {1.6, 0.5}, down);
        p.backArm = lerp(p.backArm, {1.2, 0.7}, down);
        p.weaponTurn = lerp(p.weaponTurn, -0.5, down);
        p.frontLeg = lerp(p.frontLeg, {1.1, -1.9}, down);
        p.backLeg = lerp(p.backLeg, {0.7, -1.5}, down);
        p.nod = -0.3 * down;
        p.flash = std::max(0.0, 1 - 3 * t);
        break;
    }
    case Act::GetUp: {
        const double up = smooth(t);
        p.tilt = kPi / 2 * (1 - up);
        p.crouch = 0.12 * std::sin(kPi * up);
        p.frontArm = lerp({1.2, 0.2}, p.frontArm, up);
        p.backArm = lerp({0.6, 0.2}, p.backArm, up);
        p.weaponTurn = lerp(-0.5, p.weaponTurn, up);
        p.frontLeg = lerp({1.1, -1.9}, p.frontLeg, up);
        p.backLeg = lerp({0.7, -1.5}, p.backLeg, up);
        break;
    }
    case Act::Attack:
        applyStrike(p, art.strike, art, blowAt(i, art.blows), t);
        break;
    case Act::Special1:
    case Act::Special2: {
        const Strike style = act == Act::Special1 ? art.special1 : art.special2;
        // The blows of a special come every eight frames, on top of its glow.
        const double e = std::sin(kPi * t) > 0.2 ? std::sin(kPi * (i % 8) / 8.0) * 1.2 - 0.2 : 0;
        p.glow = 0.7 * std::sin(kPi * t);
        applyStrike(p, style, art, std::clamp(e, -0.5, 1.0), t);
        break;
    }
    case Act::Effect:
        break;
    }
    return p;
}

// A burst that grows, turns and fades with its index, in the type's aura.
void drawEffect(Canvas& c, const EnemyArt& art, int i, int n) {
    const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    const int cx = c.width() / 2, cy = c.height() / 2;
    const double maxR = c.width() / 2.0 - 3;
    const double r = 6 + t * (maxR - 6);
    const int alpha = static_cast<int>(255 * (1.0 - 0.6 * t));
    const int rays = art.boss ? 9 : 6;
    for (int k = 0; k < rays; ++k) {
        const double a = t * kPi + 2 * kPi * k / rays, side = kPi / rays / 2, baseR = r * 0.35;
        auto px = [&](double rr, double aa) { return cx + static_cast<int>(std::lround(rr * std::cos(aa))); };
        auto py = [&](double rr, double aa) { return cy + static_cast<int>(std::lround(rr * std::sin(aa))); };
        c.fillTriangle(px(baseR, a - side), py(baseR, a - side), px(r, a), py(r, a), px(baseR, a + side),
                       py(baseR, a + side), withAlpha(art.aura, alpha));
    }
    c.fillCircle(cx, cy, static_cast<int>(r * 0.4) + 2, withAlpha(mix(art.aura, kWhite, 0.6), alpha));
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
        {"1/bskill_1_1", "b107", 56, Act::Special1, 11}, {"2/bskill_2_1", "b207", 24, Act::Special1, 12},
        {"3/bskill_3_1", "b307", 20, Act::Special1, 13}, {"4/bskill_4_1", "b407", 20, Act::Special1, 14},
        {"5/bskill_5_1", "b507", 40, Act::Special1, 15}, {"6/bskill_6_2", "b608", 40, Act::Special1, 16},
        {"7/bskill_7_1", "b707", 32, Act::Special1, 17}, {"8/bskill_8_1", "b807", 31, Act::Special1, 18},
        {"9/bskill_9_1", "b907", 40, Act::Special1, 19}, {"2/bskill_2_2", "b208", 24, Act::Special2, 12},
        {"3/bskill_3_2", "b308", 35, Act::Special2, 13}, {"4/bskill_4_2", "b408", 35, Act::Special2, 14},
        {"5/bskill_5_2", "b508", 26, Act::Special2, 15}, {"6/bskill_6_3", "b609", 8, Act::Special2, 16},
        {"8/bskill_8_2", "b808", 32, Act::Special2, 18}, {"9/bskill_9_2", "b908", 22, Act::Special2, 19},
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
    const EnemyArt& art = artOf(s.look);
    const bool effect = s.act == Act::Effect;
    const int size =
        effect ? (art.boss ? kBossEffect : kOrdinaryEffect) : (art.boss ? kBossFrame : kOrdinaryFrame);
    const int width = effect ? size : (art.boss ? kBossFrameWidth : kOrdinaryFrameWidth);
    std::vector<std::string> names;
    for (int i = s.first; i <= s.last; ++i)
        names.push_back(frameName(s.prefix, i));
    const fs::path plist = out / (s.stem + ".plist");
    const int n = static_cast<int>(names.size());
    // The shadow's centre is the frame's bottom edge; the feet stand just above it.
    const double ground = size - 6;
    return writeSheet(
        plist, fs::path(s.stem).filename().string() + ".png", names, width, size, [&](Canvas& c, int i) {
            if (effect)
                drawEffect(c, art, i, n);
            else
                drawFigure(c, art.figure, poseOf(s.act, art, s.first + i, n), width / 2.0, ground);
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
