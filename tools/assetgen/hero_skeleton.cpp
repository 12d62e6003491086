// The hero skeleton "ytlds.csb" and the skins of the three heroes: a side-view fighter
// facing right, twelve skinned bones and the effect anchor "tx", and every action of
// the hero as a range of one timeline. Bone layout and the animation table are in
// docs/skeleton-format.md.
//
// Every skin picture has its joint at the picture's centre: the game hangs reskins on
// the bones with the default centre anchor, so limbs must turn about the centre.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <engine/geometry.h>
#include <engine/skeleton_node.h>

#include "canvas.h"
#include "generators.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kGround = -80; // the battle puts the hero's shadow 80 below the skeleton

// --- bones

enum Piece {
    Torso,
    Hips,
    BackThigh,
    BackShin,
    FrontThigh,
    FrontShin,
    BackArm,
    BackForearm,
    Head,
    BattleHead,
    FrontArm,
    FrontForearm,
    Effect,
    kPieceCount
};

struct BoneLayout {
    const char* name;
    Piece parent; // Torso's own parent is the skeleton node
    eng::Vec2 position;
    int z;
    const char* skin;
};

// Parents first. Back limbs sit behind the torso (z < 0), the front arm in front.
// clang-format off
const BoneLayout kBones[kPieceCount] = {
    {"swk03", Torso,      {0, 4},   0,  "swk03.png"},            // torso, pivot at the waist
    {"swk04", Torso,      {0, 0},   -1, "swk04.png"},            // hips
    {"swk11", Hips,       {-5, -6}, -1, "swk11.png"},            // back thigh
    {"swk12", BackThigh,  {0, -38}, 0,  "swk12.png"},            // back shin and foot
    {"swk09", Hips,       {5, -6},  1,  "swk09.png"},            // front thigh
    {"swk10", FrontThigh, {0, -38}, 0,  "swk10.png"},            // front shin and foot
    {"swk07", Torso,      {-3, 52}, -2, "swk07.png"},            // back upper arm
    {"swk08", BackArm,    {0, -28}, 0,  "swk08.png"},            // back forearm and fist
    {"swk01", Torso,      {3, 58},  1,  "role1/swk01_base.png"}, // head
    {"swk02", Torso,      {3, 58},  2,  "role1/swk02_base.png"}, // head, battle-cry face
    {"swk05", Torso,      {3, 52},  3,  "swk05.png"},            // front upper arm
    {"swk06", FrontArm,   {0, -28}, 0,  "swk06.png"},            // front forearm and fist
    {"tx",    Torso,      {0, 26},  4,  ""},                     // effect anchor at the chest
};
// clang-format on

constexpr float kShin = 40; // knee to sole, as the shin pictures are drawn

// --- poses

struct Pose {
    float lean = 0; // torso forward; the hips turn back so the legs keep their angles
    float spin = 0; // the whole body
    float head = 0;
    float frontArm = 0, frontForearm = 0, backArm = 0, backForearm = 0;
    float frontThigh = 0, frontShin = 0, backThigh = 0, backShin = 0;
    float shiftX = 0;
    float lift = 0;              // above the lower foot standing on the ground
    std::optional<float> waistY; // set: the waist's height instead (spins, lying)
    bool battleFace = false;
};

// Rotations are clockwise degrees, as the engine's; a limb at 0 hangs straight down,
// negative swings it forward (towards +x).
Pose stance() {
    Pose p;
    p.lean = 5;
    p.head = -5;
    p.frontArm = -35;
    p.frontForearm = -95;
    p.backArm = -15;
    p.backForearm = -110;
    p.frontThigh = -16;
    p.frontShin = 10;
    p.backThigh = 16;
    return p;
}

Pose breathe() {
    Pose p = stance();
    p.frontShin += 8;
    p.backShin += 6;
    p.frontArm += 5;
    p.backArm += 5;
    p.head = -2;
    return p;
}

Pose lunge(Pose p, float depth) {
    p.frontThigh = -25 - depth;
    p.frontShin = 15 + depth;
    p.backThigh = 25 + depth;
    p.backShin = 0;
    return p;
}

Pose frontPunch(float height = 0) {
    Pose p = lunge(stance(), 0);
    p.lean = 12;
    p.head = -12;
    p.frontArm = -88 - height;
    p.frontForearm = -4;
    p.backArm = -10;
    p.backForearm = -120;
    p.battleFace = true;
    return p;
}

Pose backPunch(float height = 0) {
    Pose p = lunge(stance(), 5);
    p.lean = 16;
    p.head = -15;
    p.backArm = -88 - height;
    p.backForearm = -4;
    p.frontArm = 5;
    p.frontForearm = -125;
    p.battleFace = true;
    return p;
}

Pose frontWindup() {
    Pose p = stance();
    p.lean = -2;
    p.frontArm = 15;
    p.frontForearm = -130;
    return p;
}

Pose backWindup() {
    Pose p = stance();
    p.lean = 0;
    p.backArm = 25;
    p.backForearm = -120;
    p.frontArm = -60;
    p.frontForearm = -60;
    return p;
}

Pose crouch(Pose p) {
    p.frontThigh = -50;
    p.frontShin = 70;
    p.backThigh = 10;
    p.backShin = 60;
    return p;
}

Pose uppercut() {
    Pose p = stance();
    p.lean = -6;
    p.head = -10;
    p.frontArm = -160;
    p.frontForearm = -25;
    p.backArm = 20;
    p.backForearm = -90;
    p.frontThigh = -8;
    p.frontShin = 0;
    p.backThigh = 14;
    p.backShin = 0;
    p.lift = 6;
    p.battleFace = true;
    return p;
}

Pose guard() {
    Pose p = stance();
    p.lean = 8;
    p.head = -15;
    p.frontArm = -60;
    p.frontForearm = -110;
    p.backArm = -50;
    p.backForearm = -125;
    p.frontThigh = -28;
    p.frontShin = 34;
    p.backThigh = 22;
    p.backShin = 22;
    return p;
}

Pose recoil(float amount) {
    Pose p = stance();
    p.lean = -25 * amount;
    p.head = -12 * amount;
    p.frontArm = 30 * amount;
    p.frontForearm = -20;
    p.backArm = 50 * amount;
    p.backForearm = -30;
    p.frontThigh = -30;
    p.frontShin = 10;
    p.backThigh = 15;
    p.backShin = 20;
    p.shiftX = -8 * amount;
    p.battleFace = amount > 0.5f;
    return p;
}

Pose kneeUp() {
    Pose p = stance();
    p.lean = -8;
    p.frontThigh = -85;
    p.frontShin = 100;
    p.backThigh = 4;
    p.backShin = 0;
    p.frontArm = -20;
    p.frontForearm = -110;
    p.backArm = 10;
    p.backForearm = -100;
    return p;
}

Pose kick(float height) {
    Pose p = kneeUp();
    p.lean = -15 - height / 3;
    p.head = 8 + height / 4;
    p.frontThigh = -90 - height;
    p.frontShin = 0;
    p.frontArm = 0;
    p.frontForearm = -90;
    p.backArm = 40;
    p.backForearm = -50;
    p.battleFace = true;
    return p;
}

Pose flyingKick(bool backLeg, float lift) {
    Pose p = stance();
    p.lean = -15;
    p.head = 10;
    p.lift = lift;
    p.frontArm = -60;
    p.frontForearm = -30;
    p.backArm = 40;
    p.backForearm = -40;
    p.battleFace = true;
    if (backLeg) {
        p.backThigh = -95;
        p.backShin = 0;
        p.frontThigh = 20;
        p.frontShin = 80;
    } else {
        p.frontThigh = -80;
        p.frontShin = 0;
        p.backThigh = 30;
        p.backShin = 90;
    }
    return p;
}

Pose armsBack() {
    Pose p = stance();
    p.lean = -5;
    p.frontArm = 40;
    p.frontForearm = -100;
    p.backArm = 45;
    p.backForearm = -100;
    p.frontThigh = -35;
    p.frontShin = 40;
    p.backThigh = 35;
    p.backShin = 12;
    return p;
}

Pose doubleThrust() {
    Pose p = lunge(stance(), 8);
    p.lean = 10;
    p.head = -10;
    p.frontArm = -90;
    p.frontForearm = 0;
    p.backArm = -84;
    p.backForearm = -2;
    p.battleFace = true;
    return p;
}

Pose spinning(float turns, float waistY) {
    Pose p;
    p.spin = 360 * turns;
    p.waistY = waistY;
    p.frontArm = -90;
    p.backArm = 90;
    p.frontThigh = -80;
    p.frontShin = 110;
    p.backThigh = -60;
    p.backShin = 110;
    p.battleFace = true;
    return p;
}

Pose falling(float spin, std::optional<float> waistY, float lift) {
    Pose p;
    p.spin = spin;
    p.waistY = waistY;
    p.lift = lift;
    p.head = -10;
    p.frontArm = 60;
    p.frontForearm = -20;
    p.backArm = 80;
    p.backForearm = -20;
    p.frontThigh = -40;
    p.frontShin = 20;
    p.backThigh = -25;
    p.backShin = 25;
    p.battleFace = true;
    return p;
}

Pose lying(float waistY, float spin) {
    Pose p;
    p.spin = spin;
    p.waistY = waistY;
    p.head = 8;
    // Both arms flat along the body, the near one flung a little up.
    p.frontArm = -25;
    p.frontForearm = 15;
    p.backArm = -5;
    p.backForearm = 0;
    p.frontThigh = -10;
    p.frontShin = 15;
    p.backThigh = 5;
    p.backShin = 5;
    return p;
}

Pose risingPunch(float lift) {
    Pose p = stance();
    p.lean = -5;
    p.head = -15;
    p.lift = lift;
    p.frontArm = -170;
    p.frontForearm = -5;
    p.backArm = 30;
    p.backForearm = -60;
    p.frontThigh = -45;
    p.frontShin = 75;
    p.backThigh = 10;
    p.backShin = 20;
    p.battleFace = true;
    return p;
}

Pose fistsOverhead(float lift) {
    Pose p = stance();
    p.lean = -10;
    p.lift = lift;
    p.frontArm = -175;
    p.frontForearm = 20;
    p.backArm = -165;
    p.backForearm = 10;
    p.frontThigh = -40;
    p.frontShin = 80;
    p.backThigh = 20;
    p.backShin = 70;
    p.battleFace = true;
    return p;
}

Pose groundSlam() {
    Pose p = crouch(stance());
    p.lean = 35;
    p.head = -25;
    p.frontArm = -40;
    p.frontForearm = 0;
    p.backArm = -30;
    p.backForearm = 0;
    p.frontThigh = -70;
    p.frontShin = 100;
    p.backThigh = 20;
    p.backShin = 85;
    p.battleFace = true;
    return p;
}

// One leg of the run: phase 0 is the foot landing in front, 0.5 pushing off behind.
void runLeg(double phase, float& thigh, float& shin) {
    phase -= std::floor(phase);
    thigh = static_cast<float>(-2.5 - 37.5 * std::cos(2 * kPi * phase));
    const float knee[5] = {5, 20, 35, 105, 5}; // at phases 0, 0.25, 0.5, 0.75, 1
    const double at = phase * 4;
    const int i = std::min(3, static_cast<int>(at));
    shin = static_cast<float>(knee[i] + (knee[i + 1] - knee[i]) * (at - i));
}

Pose running(double phase) {
    Pose p;
    p.lean = 15;
    p.head = -12;
    runLeg(phase, p.frontThigh, p.frontShin);
    runLeg(phase + 0.5, p.backThigh, p.backShin);
    // Each arm swings against the leg on its side.
    p.frontArm = -0.9f * p.frontThigh;
    p.backArm = -0.9f * p.backThigh;
    p.frontForearm = -85;
    p.backForearm = -85;
    return p;
}

// --- the timeline

struct AnimationRange {
    const char* name;
    int start;
    int end;
    std::vector<std::pair<int, int>> hits; // the battle's hit windows, absolute frames
};

// All actions on one timeline. roleskill2 spans attack1 and attack2 and shares their
// keys: its two blasts leave at the two punches.
// clang-format off
const AnimationRange kAnimations[] = {
    {"attack1",          0,   12,  {{7, 10}}},
    {"attack2",          12,  24,  {{15, 19}}},
    {"roleskill2",       0,   24,  {{7, 9}, {15, 18}}},
    {"attack3",          24,  38,  {{27, 31}}},
    {"wait",             40,  80,  {}},
    {"quicklyrun",       82,  122, {}},
    {"roleskill1",       124, 164, {}},
    {"roledefence1",     166, 184, {}},
    {"rolebehited2",     186, 208, {}},
    {"legattack1",       210, 262, {{220, 256}}},
    {"armattack1",       262, 305, {{268, 275}, {283, 290}, {298, 305}}},
    {"roteattack",       306, 366, {{306, 362}}},
    {"roledown",         370, 400, {}},
    {"attack5",          496, 584, {{510, 580}}},
    {"attackleg1",       584, 600, {{588, 590}}},
    {"attackleg2",       600, 632, {{605, 608}, {617, 623}}},
    {"rolequickattack1", 640, 680, {{650, 670}}},
    {"rolequickattack2", 680, 710, {{688, 695}}},
};
// clang-format on
constexpr int kDuration = 720;

using KeyMap = std::map<int, Pose>;

bool addKey(KeyMap& keys, int frame, const Pose& pose) {
    if (keys.emplace(frame, pose).second) return true;
    std::fprintf(stderr, "hero skeleton: two poses at frame %d\n", frame);
    return false;
}

bool buildKeys(KeyMap& k) {
    bool ok = true;
    auto key = [&](int frame, const Pose& p) { ok = addKey(k, frame, p) && ok; };
    // attack1 (jab), attack2 (cross); together roleskill2.
    key(0, stance());
    key(4, frontWindup());
    key(7, frontPunch());
    key(10, frontPunch(4));
    key(12, stance());
    key(14, backWindup());
    key(15, backPunch());
    key(19, backPunch(4));
    key(24, stance());
    // attack3: crouch, then an uppercut.
    key(26, crouch(frontWindup()));
    key(27, uppercut());
    key(31, uppercut());
    key(38, stance());
    // wait: breathing.
    key(40, stance());
    key(60, breathe());
    key(80, stance());
    // quicklyrun: one stride of each leg.
    for (int f = 82; f <= 122; f += 4)
        key(f, running((f - 82) / 40.0));
    // roleskill1: gather at the hips, thrust both palms.
    key(124, stance());
    key(136, armsBack());
    key(146, doubleThrust());
    key(158, doubleThrust());
    key(164, stance());
    // roledefence1: arms crossed; held while guarding.
    key(166, stance());
    key(172, guard());
    key(184, guard());
    // rolebehited2: knocked back, recovers.
    key(186, stance());
    key(190, recoil(1));
    key(198, recoil(0.6f));
    key(208, stance());
    // legattack1: a flurry of front kicks, middle, high, middle, high.
    key(210, stance());
    key(216, kneeUp());
    key(220, kick(0));
    key(226, kneeUp());
    key(232, kick(25));
    key(238, kneeUp());
    key(244, kick(0));
    key(250, kneeUp());
    key(256, kick(25));
    key(262, stance());
    // armattack1: three heavy punches, front, back, front.
    key(266, frontWindup());
    key(268, frontPunch());
    key(275, frontPunch(6));
    key(279, backWindup());
    key(283, backPunch());
    key(290, backPunch(6));
    key(294, frontWindup());
    Pose last = frontPunch(-4);
    last.shiftX = 10;
    key(298, last);
    key(305, last);
    // roteattack: four somersaults in the air, then a landing.
    key(306, crouch(stance()));
    key(310, spinning(0, 30));
    key(322, spinning(1, 45));
    key(334, spinning(2, 50));
    key(346, spinning(3, 45));
    key(358, spinning(4, 25));
    Pose landing = crouch(stance());
    landing.spin = 1440;
    key(362, landing);
    Pose upright = stance();
    upright.spin = 1440;
    key(366, upright);
    // roledown: thrown back, falls and lies on the back (held at the end).
    key(370, recoil(1));
    key(373, falling(-35, std::nullopt, 12));
    key(376, falling(-80, -50.0f, 0));
    key(378, lying(-66, -90));
    key(381, lying(-60, -84));
    key(384, lying(-66, -90));
    key(400, lying(-66, -90));
    // attack5: a barrage of alternating punches.
    key(496, stance());
    key(504, frontWindup());
    for (int f = 508, i = 0; f <= 580; f += 4, ++i) {
        const float height = (i % 4 < 2) ? 0.0f : 10.0f;
        key(f, i % 2 == 0 ? frontPunch(height) : backPunch(height));
    }
    key(584, stance());
    // attackleg1: a quick high kick.
    key(586, kneeUp());
    key(588, kick(20));
    key(590, kick(22));
    key(594, kneeUp());
    key(600, stance());
    // attackleg2: a flying kick, then a jumping scissor kick with the back leg.
    key(603, crouch(stance()));
    key(605, flyingKick(false, 30));
    key(608, flyingKick(false, 26));
    key(612, crouch(stance()));
    key(615, kneeUp());
    key(617, flyingKick(true, 24));
    key(623, flyingKick(true, 18));
    key(628, crouch(stance()));
    key(632, stance());
    // rolequickattack1: a rising punch that leaves the ground.
    key(640, stance());
    key(646, crouch(frontWindup()));
    key(650, risingPunch(15));
    key(660, risingPunch(35));
    key(670, risingPunch(32));
    key(676, crouch(stance()));
    key(680, stance());
    // rolequickattack2: a leap and both fists into the ground.
    key(684, fistsOverhead(25));
    key(688, groundSlam());
    key(695, groundSlam());
    key(705, crouch(stance()));
    key(710, stance());
    return ok;
}

// --- the pose on the bones

struct Local {
    float rotation[kPieceCount] = {};
    eng::Vec2 root;
};

eng::Affine localTransform(eng::Vec2 position, float degrees) {
    // Clockwise rotation as the engine's nodes: x axis to (cos, -sin).
    const float r = degrees * static_cast<float>(kPi) / 180.0f;
    eng::Affine t;
    t.a = std::cos(r);
    t.b = -std::sin(r);
    t.c = std::sin(r);
    t.d = std::cos(r);
    t.tx = position.x;
    t.ty = position.y;
    return t;
}

float lowestSole(const Local& l) {
    eng::Affine world[kPieceCount];
    for (int i = 0; i < kPieceCount; ++i) {
        eng::Vec2 pos = i == Torso ? l.root : kBones[i].position;
        eng::Affine t = localTransform(pos, l.rotation[i]);
        world[i] = i == Torso ? t : world[kBones[i].parent] * t;
    }
    float low = 1e9f;
    for (Piece shin : {BackShin, FrontShin})
        for (eng::Vec2 p : {eng::Vec2{-4, -kShin}, eng::Vec2{20, -kShin}})
            low = std::min(low, world[shin].apply(p).y);
    return low;
}

Local solve(const Pose& p) {
    Local l;
    l.rotation[Torso] = p.lean + p.spin;
    l.rotation[Hips] = -p.lean;
    l.rotation[Head] = l.rotation[BattleHead] = p.head;
    l.rotation[FrontArm] = p.frontArm;
    l.rotation[FrontForearm] = p.frontForearm;
    l.rotation[BackArm] = p.backArm;
    l.rotation[BackForearm] = p.backForearm;
    l.rotation[FrontThigh] = p.frontThigh;
    l.rotation[FrontShin] = p.frontShin;
    l.rotation[BackThigh] = p.backThigh;
    l.rotation[BackShin] = p.backShin;
    l.root = {kBones[Torso].position.x + p.shiftX, kBones[Torso].position.y};
    if (p.waistY) {
        l.root.y = *p.waistY;
    } else {
        l.root.y += kGround - lowestSole(l) + p.lift;
    }
    return l;
}

bool buildSkeleton(eng::SkeletonFileData& data) {
    KeyMap keys;
    if (!buildKeys(keys)) return false;
    data.version = 1;
    data.duration = kDuration;
    for (const AnimationRange& a : kAnimations) {
        data.animations.push_back({a.name, a.start, a.end});
        // A key on both ends keeps a neighbour's pose from leaking in.
        if (!keys.count(a.start) || !keys.count(a.end) || a.end > kDuration) {
            std::fprintf(stderr, "hero skeleton: %s needs keys at %d and %d\n", a.name, a.start, a.end);
            return false;
        }
        for (auto [from, to] : a.hits)
            if (from < a.start || to > a.end || from > to) {
                std::fprintf(stderr, "hero skeleton: hit window %d-%d outside %s\n", from, to, a.name);
                return false;
            }
    }
    for (int i = 0; i < kPieceCount; ++i) {
        eng::BoneData b;
        b.name = kBones[i].name;
        b.parent = i == Torso ? "" : kBones[kBones[i].parent].name;
        b.position = kBones[i].position;
        b.z = kBones[i].z;
        b.skin = kBones[i].skin;
        b.skinAnchor = {0.5f, 0.5f};
        data.bones.push_back(b);
    }
    for (const auto& [frame, pose] : keys) {
        const Local l = solve(pose);
        for (int i = 0; i < kPieceCount; ++i) {
            if (i == Effect) continue; // rides on the torso
            eng::BoneKey k;
            k.frame = frame;
            k.position = i == Torso ? l.root : kBones[i].position;
            k.rotation = l.rotation[i];
            k.visible = i == Head ? !pose.battleFace : i == BattleHead ? pose.battleFace : true;
            data.bones[i].keys.push_back(k);
        }
    }
    return true;
}

// --- skins

struct Look {
    Rgba skin{240, 196, 150};
    Rgba hair;
    Rgba cloth; // jacket
    Rgba trim;  // collar, belt, wristbands
    Rgba trousers;
    Rgba boots;
    Rgba band; // headband, mask or helmet
    Rgba outline{28, 20, 24};
    int style = 1; // 1 spiky hair and headband, 2 swept hair and mask, 3 helmet
};

const Look kHero1{{240, 196, 150}, {30, 24, 24},  {200, 36, 36},
                  {240, 190, 50},  {130, 26, 30}, {110, 70, 30},
                  {220, 30, 30},   {28, 20, 24},  1};
const Look kHero2{{236, 200, 168}, {235, 240, 250}, {40, 90, 205},
                  {200, 214, 235}, {26, 40, 100},   {40, 40, 60},
                  {30, 60, 160},   {16, 20, 40},    2};
const Look kHero3{{214, 170, 126}, {60, 40, 20}, {40, 150, 70},
                  {190, 140, 60},  {40, 70, 40}, {70, 50, 30},
                  {30, 120, 55},   {16, 30, 18}, 3};

Rgba shade(Rgba c, float k) {
    auto ch = [k](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v * k, 0.0f, 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

// A filled shape with a one-pixel dark rim, so parts read against each other.
void block(Canvas& c, int x, int y, int w, int h, int r, Rgba fill, Rgba rim) {
    c.fillRoundRect(x - 1, y - 1, w + 2, h + 2, r + 1, rim, rim);
    c.fillRoundRect(x, y, w, h, r, shade(fill, 1.12f), shade(fill, 0.86f));
}

void disc(Canvas& c, int x, int y, int r, Rgba fill, Rgba rim) {
    c.fillCircle(x, y, r + 1, rim);
    c.fillCircle(x, y, r, fill);
}

// Head: 48 x 88, the neck at the centre, the face looking right.
Canvas drawHead(const Look& L, bool battleFace) {
    Canvas c(48, 88);
    const int cx = 25, cy = 24;
    block(c, 20, 34, 10, 12, 2, L.skin, L.outline); // neck
    disc(c, cx, cy, 17, L.skin, L.outline);
    c.fillCircle(cx + 15, cy + 3, 4, L.skin); // nose and cheek
    if (L.style == 1) {
        // Spiky hair swept back, a headband with tails.
        c.fillCircle(cx - 3, cy - 7, 14, L.hair);
        for (int i = 0; i < 5; ++i)
            c.fillTriangle(cx - 16 + i * 6, cy - 12, cx - 8 + i * 6, cy - 14, cx - 22 + i * 4, cy - 26 + i,
                           L.hair);
        c.fillTriangle(cx - 14, cy - 6, cx - 14, cy + 8, cx - 24, cy - 2, L.hair);
        c.fillCircle(cx + 3, cy + 3, 14, L.skin); // the face below the hairline
        c.fillRect(cx - 16, cy - 9, 33, 5, L.band);
        c.fillTriangle(cx - 15, cy - 8, cx - 24, cy + 2, cx - 20, cy - 10, L.band);
        c.fillTriangle(cx - 15, cy - 6, cx - 22, cy + 8, cx - 17, cy + 6, shade(L.band, 0.8f));
    } else if (L.style == 2) {
        // Pale hair swept back in a long tail, a mask over mouth and nose.
        c.fillCircle(cx - 4, cy - 6, 14, L.hair);
        c.fillTriangle(cx - 12, cy - 14, cx - 12, cy + 2, cx - 23, cy + 14, L.hair);
        c.fillTriangle(cx - 8, cy - 18, cx + 10, cy - 17, cx - 20, cy - 24, L.hair);
        c.fillCircle(cx + 3, cy + 3, 14, L.skin);
        c.fillRoundRect(cx - 2, cy + 2, 21, 12, 4, L.band, shade(L.band, 0.7f));
    } else {
        // Helmet with a crest, a visor slit and a cheek guard.
        c.fillCircle(cx - 1, cy - 3, 17, L.band);
        c.fillRect(cx - 18, cy - 3, 18, 16, L.band);
        c.fillTriangle(cx - 14, cy - 18, cx + 6, cy - 22, cx - 20, cy - 30, L.trim);
        c.fillRect(cx - 2, cy - 2, 19, 4, shade(L.band, 0.45f));
        c.fillRoundRect(cx + 2, cy + 6, 8, 9, 2, L.trim, shade(L.trim, 0.7f));
        c.fillRect(cx - 18, cy - 6, 34, 2, L.trim);
    }
    // Eye and mouth; the battle face glares and shouts.
    const Rgba ink{20, 16, 16};
    if (L.style != 3) {
        c.fillCircle(cx + 8, cy - 1, battleFace ? 2 : 3, {255, 255, 255});
        c.fillCircle(cx + 9, cy - 1, 1, ink);
        c.line(cx + 3, cy - 6 + (battleFace ? 0 : 1), cx + 12, cy - (battleFace ? 3 : 6), 2, ink);
    } else if (battleFace) {
        c.fillRect(cx + 6, cy - 1, 6, 2, {255, 220, 60});
    }
    if (L.style == 1) {
        if (battleFace) {
            c.fillCircle(cx + 10, cy + 9, 4, {120, 20, 20});
            c.fillRect(cx + 7, cy + 6, 6, 2, {255, 255, 255});
        } else {
            c.line(cx + 7, cy + 9, cx + 13, cy + 9, 2, ink);
        }
    }
    return c;
}

// Torso: 40 x 124, the waist at the centre; the chest faces right.
Canvas drawTorso(const Look& L) {
    Canvas c(40, 124);
    const int waist = 62;
    block(c, 8, waist - 58, 25, 58, 9, L.cloth, L.outline);
    block(c, 9, waist - 40, 25, 30, 6, L.cloth, L.outline); // chest forward
    c.fillRoundRect(9, waist - 40, 24, 30, 6, shade(L.cloth, 1.1f), L.cloth);
    // Collar opening at the front, the belt at the waist.
    c.fillTriangle(24, waist - 58, 34, waist - 58, 30, waist - 38, L.skin);
    c.line(23, waist - 57, 29, waist - 36, 2, L.trim);
    c.line(34, waist - 56, 30, waist - 36, 2, L.trim);
    block(c, 8, waist - 8, 26, 7, 2, L.trim, L.outline);
    if (L.style == 3) { // breastplate
        c.fillRoundRect(14, waist - 44, 18, 24, 5, shade(L.trim, 1.1f), shade(L.trim, 0.75f));
        c.line(16, waist - 32, 30, waist - 32, 1, L.outline);
    } else if (L.style == 2) { // sash
        c.line(12, waist - 54, 33, waist - 12, 4, L.trim);
    } else { // gold emblem
        c.fillCircle(17, waist - 28, 4, L.trim);
    }
    return c;
}

// Hips: 40 x 40 around the waist.
Canvas drawHips(const Look& L) {
    Canvas c(40, 40);
    block(c, 8, 16, 25, 20, 7, L.trousers, L.outline);
    c.fillRect(20, 28, 12, 6, L.cloth); // a flap of the jacket
    return c;
}

// Upper arm: 20 x 72 (40 x 72 with a shoulder guard), the shoulder at the centre.
// With the guard the arm is drawn 10 right of the centre: the game puts that picture
// 10 left on its bone.
Canvas drawUpperArm(const Look& L, bool back, bool guard) {
    const Look look = back ? Look{shade(L.skin, 0.8f),
                                  L.hair,
                                  shade(L.cloth, 0.75f),
                                  shade(L.trim, 0.8f),
                                  L.trousers,
                                  L.boots,
                                  L.band,
                                  L.outline,
                                  L.style}
                           : L;
    Canvas c(guard ? 40 : 20, 72);
    const int x = guard ? 30 : 10;
    block(c, x - 6, 30, 12, 34, 6, look.skin, look.outline);
    block(c, x - 7, 29, 14, 20, 7, look.cloth, look.outline); // sleeve
    if (guard) {
        block(c, x - 14, 27, 22, 14, 6, look.trim, look.outline);
        c.line(x - 12, 33, x + 6, 33, 1, look.outline);
    }
    return c;
}

// Forearm: 22 x 80, the elbow at the centre, the fist at the far end.
Canvas drawForearm(const Look& L, bool back) {
    const Rgba skin = back ? shade(L.skin, 0.8f) : L.skin;
    const Rgba trim = back ? shade(L.trim, 0.8f) : L.trim;
    Canvas c(22, 80);
    block(c, 6, 36, 10, 30, 5, skin, L.outline);
    block(c, 5, 60, 12, 7, 2, trim, L.outline); // wristband
    disc(c, 11, 72, 6, skin, L.outline);
    c.line(8, 70, 14, 70, 1, shade(skin, 0.7f));
    return c;
}

// Thigh: 24 x 88, the hip at the centre.
Canvas drawThigh(const Look& L, bool back) {
    Canvas c(24, 88);
    block(c, 4, 38, 16, 46, 7, back ? shade(L.trousers, 0.75f) : L.trousers, L.outline);
    return c;
}

// Shin and foot: 56 x 88, the knee at the centre, the toes pointing right.
Canvas drawShin(const Look& L, bool back) {
    const float k = back ? 0.75f : 1.0f;
    Canvas c(56, 88);
    block(c, 21, 38, 14, 32, 6, shade(L.trousers, k), L.outline);
    block(c, 20, 64, 16, 18, 4, shade(L.boots, k), L.outline);
    block(c, 22, 76, 26, 8, 4, shade(L.boots, k), L.outline); // foot
    c.fillRect(20, 64, 16, 3, shade(L.trim, k));              // boot cuff
    return c;
}

bool save(const Canvas& c, const fs::path& path) {
    fs::create_directories(path.parent_path());
    if (c.savePng(path)) return true;
    std::fprintf(stderr, "hero skeleton: cannot write %s\n", path.string().c_str());
    return false;
}

// Pictures of swk03 ... swk12 for one hero, under folder.
bool writeBody(const fs::path& folder, const Look& L, bool shoulderGuard) {
    bool ok = true;
    ok = save(drawTorso(L), folder / "swk03.png") && ok;
    ok = save(drawHips(L), folder / "swk04.png") && ok;
    ok = save(drawUpperArm(L, false, shoulderGuard), folder / "swk05.png") && ok;
    ok = save(drawForearm(L, false), folder / "swk06.png") && ok;
    ok = save(drawUpperArm(L, true, false), folder / "swk07.png") && ok;
    ok = save(drawForearm(L, true), folder / "swk08.png") && ok;
    ok = save(drawThigh(L, false), folder / "swk09.png") && ok;
    ok = save(drawShin(L, false), folder / "swk10.png") && ok;
    ok = save(drawThigh(L, true), folder / "swk11.png") && ok;
    ok = save(drawShin(L, true), folder / "swk12.png") && ok;
    return ok;
}

bool generateHeroSkeleton(const fs::path& out) {
    eng::SkeletonFileData data;
    if (!buildSkeleton(data)) return false;
    fs::create_directories(out);
    std::ofstream f(out / "ytlds.csb", std::ios::binary);
    f << eng::writeSkeletonFile(data);
    bool ok = static_cast<bool>(f);
    if (!ok) std::fprintf(stderr, "hero skeleton: cannot write ytlds.csb\n");
    // Hero 1: its own heads in role1/, the body at the top level.
    ok = save(drawHead(kHero1, false), out / "role1/swk01_base.png") && ok;
    ok = save(drawHead(kHero1, true), out / "role1/swk02_base.png") && ok;
    ok = writeBody(out, kHero1, false) && ok;
    // Heroes 2 and 3: one head for swk01 and swk02, a shoulder guard on swk05.
    const std::pair<const char*, const Look*> folders[] = {{"role2", &kHero2}, {"role3", &kHero3}};
    for (const auto& [folder, look] : folders) {
        ok = save(drawHead(*look, false), out / folder / "swk01.png") && ok;
        ok = writeBody(out / folder, *look, true) && ok;
    }
    return ok;
}

static GeneratorRegistration reg{"hero skeleton", &generateHeroSkeleton};

} // namespace
