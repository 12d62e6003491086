/*
 * Steps RoleSkill, a node that plays a sprite sheet animation, through a running engine and checks
 * when it raises isRemove. fire() builds a skill and adds it to the running scene, stepsFor()
 * turns an animation length into engine steps, and shownFrame() reads the picture now on the
 * sprite. The tests compare what they see after each step with the values in kBeams. Order
 * matters: the animation advances only while the skill is in the running scene, so steps taken
 * before addChild do not count.
 */
#include "fighters/RoleSkill.h"

#include "game_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <engine/director.h>
#include <engine/file_system.h>
#include <engine/sprite.h>
#include <engine/texture.h>

namespace {

struct Beam {
    int hero;
    const char* plist;
    const char* png;
    const char* prefix;
    int frames;
    float delay;
};

// GoogleTest uses this to print the parameter, so a failing case reads "hero 2" instead of a dump
// of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const Beam& b) {
    return os << "hero " << b.hero;
}

// The first skill's beam of each hero, as the battle fires it.
const Beam kBeams[] = {
    {1, "effect/hero1_sb2a.plist", "effect/hero1_sb2a.png", "hero1_sb2a_00", 20, 0.06f},
    {2, "effect/boss205_sa1a.plist", "effect/boss205_sa1a.png", "boss205_sa1a_00", 46, 0.03f},
    {3, "effect/boss212_sa1a.plist", "effect/boss212_sa1a.png", "boss212_sa1a_00", 51, 0.03f},
};

// Pads the number to two digits and leaves the rest of the zeros to the prefix: "hero1_sb2a_00"
// gives "hero1_sb2a_0007.png" for 7 and "hero1_sb2a_0012.png" for 12.
std::string frameOf(const std::string& prefix, int i) {
    return prefix + (i <= 9 ? "0" : "") + std::to_string(i) + ".png";
}

// A path without a slash comes back whole, because npos + 1 wraps to 0.
std::string basename(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

class RoleSkillTest : public GameFixture {
protected:
    void SetUp() override {
        // The search path must be in place before a skill is set up, since the sheets are named
        // relative to it.
        engine.files().addSearchPath("res");
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
    }
    // Made and added the way the battle does it.
    std::shared_ptr<RoleSkill> fire(const Beam& b, bool loop, int frameCount) {
        auto skill = std::make_shared<RoleSkill>();
        // EXPECT and not ASSERT, because the fatal form can only be used in functions returning
        // void.
        EXPECT_TRUE(skill->init());
        skill->initAnimationSkill(-150, 420, b.plist, b.png, b.prefix, frameCount, 21, loop, 0, 0, 6, 100,
                                  b.delay);
        scene->addChild(skill, 666);
        return skill;
    }
    // The step in which frames x delay of frame time is reached (the engine forgives float rounding).
    int stepsFor(int frames, float delay) const {
        // The small subtraction keeps float error from adding a step. With an interval of 0.025 s,
        // 5 frames of 0.05f come to slightly more than 0.25 s, which would round up to 11 steps
        // instead of 10.
        return static_cast<int>(
            std::ceil((frames * static_cast<double>(delay) - 1e-6) / engine.frameInterval()));
    }
    // Returns an empty string while the sprite has no frame yet.
    std::string shownFrame(const RoleSkill& skill) const {
        const auto& frame = skill.roleSkill_Sprite->spriteFrame();
        return frame ? frame->name : std::string();
    }

    std::shared_ptr<eng::Scene> scene;
};

class RoleSkillBeam : public RoleSkillTest, public ::testing::WithParamInterface<Beam> {};

TEST_P(RoleSkillBeam, OneShotMarksItselfForRemovalExactlyAtTheEnd) {
    const Beam& b = GetParam();
    auto skill = fire(b, false, b.frames);
    const int steps = stepsFor(b.frames, b.delay);
    // Stops one step short of the end, so a flag raised even a single step early fails here and
    // one raised late fails after the next step.
    for (int step = 1; step < steps; ++step) {
        engine.stepFrame();
        ASSERT_FALSE(skill->isRemove) << "step " << step << " of " << steps;
    }
    engine.stepFrame();
    EXPECT_TRUE(skill->isRemove);
    EXPECT_EQ(skill->roleSkill_Sprite->runningActionCount(), 0);
    EXPECT_EQ(shownFrame(*skill), frameOf(b.prefix, b.frames)); // the last frame stays up
    EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
}

TEST_P(RoleSkillBeam, PlaysEveryFrameOfTheSheetInOrder) {
    const Beam& b = GetParam();
    auto skill = fire(b, false, b.frames);
    std::vector<std::string> shown;
    // The size limit ends the loop if the animation keeps cycling through pictures without raising
    // isRemove.
    while (!skill->isRemove && shown.size() <= static_cast<std::size_t>(b.frames) * 2) {
        engine.stepFrame();
        const std::string name = shownFrame(*skill);
        // A picture can stay up for several steps, so repeats in a row are stored once. No picture
        // is skipped as long as the frame delay is not shorter than a step.
        if (shown.empty() || shown.back() != name) shown.push_back(name);
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= b.frames; ++i)
        expected.push_back(frameOf(b.prefix, i));
    EXPECT_EQ(shown, expected);
    const auto& frame = skill->roleSkill_Sprite->spriteFrame();
    ASSERT_NE(frame, nullptr);
    // Only the file names are compared, so the folder the texture was found in does not matter.
    EXPECT_EQ(basename(frame->texture->name()), basename(b.png));
    EXPECT_GT(frame->rect.size.width, frame->rect.size.height); // a wide beam
}

TEST_P(RoleSkillBeam, LoopingNeverMarksItselfAndWrapsAround) {
    const Beam& b = GetParam();
    auto skill = fire(b, true, b.frames);
    const int oneLoop = stepsFor(b.frames, b.delay);
    int wraps = 0;
    std::string last;
    for (int step = 0; step < oneLoop * 3; ++step) {
        engine.stepFrame();
        const std::string name = shownFrame(*skill);
        // A wrap is the last picture followed directly by the first one. Three loop lengths
        // guarantee two wraps; the third falls on the edge of the run and is not required.
        if (last == frameOf(b.prefix, b.frames) && name == frameOf(b.prefix, 1)) ++wraps;
        last = name;
        ASSERT_FALSE(skill->isRemove) << "step " << step;
    }
    EXPECT_GE(wraps, 2);
    EXPECT_EQ(skill->roleSkill_Sprite->runningActionCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Heroes, RoleSkillBeam, ::testing::ValuesIn(kBeams));

TEST_F(RoleSkillTest, SetUpKeepsKindAndSpeedsAndPlacesThePicture) {
    auto skill = std::make_shared<RoleSkill>();
    EXPECT_EQ(skill->roleSkill_Sprite, nullptr);
    EXPECT_EQ(skill->skillKind, 0);
    EXPECT_FALSE(skill->isRemove);
    skill->initAnimationSkill(35, -12, kBeams[0].plist, kBeams[0].png, kBeams[0].prefix, 5, 1, false, 7.5f,
                              -2, 1.5f, 100, 0.05f);
    EXPECT_EQ(skill->skillKind, 1);
    EXPECT_FLOAT_EQ(skill->skillSpeedX, 7.5f);
    EXPECT_FLOAT_EQ(skill->skillSpeedY, -2);
    EXPECT_FALSE(skill->isRemove);
    eng::Sprite* sprite = skill->roleSkill_Sprite;
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->parent(), skill.get());
    EXPECT_EQ(skill->childCount(), 1u);
    EXPECT_EQ(sprite->anchor(), (eng::Vec2{0.0f, 0.5f}));
    EXPECT_EQ(sprite->position(), (eng::Vec2{35, -12}));
    EXPECT_FLOAT_EQ(sprite->scaleX(), 1.5f);
    EXPECT_FLOAT_EQ(sprite->scaleY(), 1.5f);
    EXPECT_TRUE(engine.frames().isSheetLoaded(kBeams[0].plist));

    // Nothing plays until the battle puts the projectile on screen.
    engine.runFrames(stepsFor(5, 0.05f) + 2);
    // The steps just run exceed the whole animation, so a clear flag shows that no time was
    // counted while the skill had no parent.
    EXPECT_FALSE(skill->isRemove);
    scene->addChild(skill);
    engine.runFrames(stepsFor(5, 0.05f));
    EXPECT_TRUE(skill->isRemove);
}

TEST_F(RoleSkillTest, MissingFramesAreLeftOut) {
    const Beam& b = kBeams[0];
    // Asks for two frames more than the sheet holds: 22 for hero 1, so numbers 21 and 22 must be
    // reported as missing.
    auto skill = fire(b, false, b.frames + 2);
    const auto missing = engine.files().missing();
    for (int i = b.frames + 1; i <= b.frames + 2; ++i)
        EXPECT_NE(std::find(missing.begin(), missing.end(), "frame:" + frameOf(b.prefix, i)), missing.end())
            << frameOf(b.prefix, i);
    std::vector<std::string> shown;
    const int steps = stepsFor(b.frames, b.delay);
    for (int step = 1; step <= steps; ++step) {
        engine.stepFrame();
        const std::string name = shownFrame(*skill);
        if (shown.empty() || shown.back() != name) shown.push_back(name);
        // Checked in both directions at each step: the length must be that of the 20 real frames,
        // with no time spent on the two absent ones.
        EXPECT_EQ(skill->isRemove, step == steps) << "step " << step;
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.size(), static_cast<std::size_t>(b.frames));
    EXPECT_EQ(shown.back(), frameOf(b.prefix, b.frames));
}

TEST_F(RoleSkillTest, RemovedBeforeItsEndItNeverCallsBack) {
    const Beam& b = kBeams[1];
    auto skill = fire(b, false, b.frames);
    engine.runFrames(5);
    // The local shared_ptr keeps the skill alive after it leaves the scene, so its flag can still
    // be read once the full length has passed.
    skill->removeFromParent();
    engine.runFrames(stepsFor(b.frames, b.delay));
    EXPECT_FALSE(skill->isRemove);
}

} // namespace
