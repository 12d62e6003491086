/*
 * Fires enemy projectiles through EnemySkill and checks how they are set up, how they animate and
 * when they mark themselves for removal. The table of shots feeds the parameterised tests, which
 * work out from frame count, delay and runs how many engine steps a shot should live and compare
 * that with isRemove. fire() builds a skill, sets it up and puts it in the running scene, so that
 * stepping the engine plays its animation. The plain tests cover the zeroed fields, the set-up
 * values, a direct call of the removal handler and a skill taken off the scene early.
 */
#include "fighters/EnemySkill.h"

#include "game_fixture.h"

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

// Single digits get a leading zero: prefix beffect1_02 gives beffect1_0207.png for 7 and
// beffect1_0220.png for 20.
std::string frameOf(const std::string& prefix, int i) {
    return prefix + (i <= 9 ? "0" : "") + std::to_string(i) + ".png";
}

struct Shot {
    const char* name;
    const char* sheet; // plist and picture without extension
    const char* prefix;
    int first;
    int last;
    int kind;
    float delay;
    // Not passed to the skill; it is the result expected for the kind, three runs for 63 and 64
    // and one for 1, 61 and 68. The entry named "long 67" is fired as kind 63, so it too runs
    // three times.
    int runs; // one-shot animation runs before the shot marks itself
};

// googletest prints a failing parameter through this operator instead of dumping the struct's
// bytes.
std::ostream& operator<<(std::ostream& os, const Shot& s) {
    return os << s.name;
}

// Shots as the battle fires them from the enemies' records.
const Shot kShots[] = {
    {"ordinary", "mon3/meffect_3_2", "meffect3_02", 1, 1, 1, 0.05f, 1},
    {"bomb", "1/beffect_1_2", "beffect1_02", 7, 20, 61, 0.05f, 1},
    {"lightning 63", "3/beffect_3_4", "beffect3_04", 1, 8, 63, 0.03f, 3},
    {"lightning 64", "4/beffect_4_5", "beffect4_05", 1, 8, 64, 0.03f, 3},
    {"long 67", "7/beffect_7_2", "beffect7_02", 1, 32, 63, 0.03f, 3},
    {"wave 68", "8/beffect_8_2", "beffect8_02", 1, 64, 68, 0.03f, 1},
    {"burst 69", "9/beffect_9_2", "beffect9_02", 1, 22, 68, 0.03f, 1},
};

class EnemySkillTest : public GameFixture {
protected:
    void SetUp() override {
        engine.files().addSearchPath("res");
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
    }
    std::shared_ptr<EnemySkill> fire(const Shot& s, bool loop, float x = 640, float y = 220) {
        auto skill = std::make_shared<EnemySkill>();
        EXPECT_TRUE(skill->init());
        const std::string sheet = s.sheet;
        skill->initEnemyAnimationSkill(x, y, sheet + ".plist", sheet + ".png", s.prefix, s.first, s.last,
                                       s.kind, loop, 14.4f, 9, 3, 800, s.delay);
        scene->addChild(skill, 1631);
        // The caller's pointer keeps the skill readable after it has left the scene.
        return skill;
    }
    int stepsFor(int frames, double delay, int runs = 1) const {
        // With a 0.025 s step the bomb's 14 frames of 0.05 s take 28 steps. The float 0.05 is
        // slightly above 0.05, so without the small subtraction the quotient would pass 28 and
        // round up to 29.
        return static_cast<int>(std::ceil((frames * delay * runs - 1e-6) / engine.frameInterval()));
    }
    static std::string shown(const EnemySkill& skill) {
        const auto& frame = skill.skillSprite->spriteFrame();
        return frame ? frame->name : std::string();
    }

    std::shared_ptr<eng::Scene> scene;
};

TEST_F(EnemySkillTest, ConstructionLeavesEveryFieldAtZero) {
    auto skill = std::make_shared<EnemySkill>();
    EXPECT_EQ(skill->skillSprite, nullptr);
    EXPECT_EQ(skill->skillWorldX, 0);
    EXPECT_EQ(skill->skillKind, 0);
    EXPECT_FALSE(skill->isHitHero);
    EXPECT_EQ(skill->skillSpeedX, 0);
    EXPECT_FALSE(skill->isRemove);
}

TEST_F(EnemySkillTest, SetUpKeepsKindAndSpeedAndCentresThePicture) {
    auto skill = fire(kShots[2], false, 512, 96);
    EXPECT_EQ(skill->skillKind, 63);
    EXPECT_FLOAT_EQ(skill->skillSpeedX, 14.4f);
    EXPECT_FLOAT_EQ(skill->skillWorldX, 512);
    EXPECT_FALSE(skill->isHitHero);
    EXPECT_FALSE(skill->isRemove);
    eng::Sprite* sprite = skill->skillSprite;
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->parent(), skill.get());
    EXPECT_EQ(skill->childCount(), 1u);
    EXPECT_EQ(sprite->anchor(), (eng::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(sprite->position(), (eng::Vec2{512, 96}));
    EXPECT_FLOAT_EQ(sprite->scaleX(), 3);
    EXPECT_FLOAT_EQ(sprite->scaleY(), 3);
    EXPECT_TRUE(engine.frames().isSheetLoaded("3/beffect_3_4.plist"));
    // The projectile never moves itself: the battle advances its world x.
    engine.runFrames(10);
    EXPECT_EQ(sprite->position(), (eng::Vec2{512, 96}));
    EXPECT_FLOAT_EQ(skill->skillWorldX, 512);
}

class EnemySkillShot : public EnemySkillTest, public ::testing::WithParamInterface<Shot> {};

TEST_P(EnemySkillShot, OneShotMarksItselfAfterItsRuns) {
    const Shot& s = GetParam();
    auto skill = fire(s, false);
    const int frames = s.last - s.first + 1;
    const int steps = stepsFor(frames, s.delay, s.runs);
    // For the bomb the first 27 steps must leave isRemove false and the 28th must set it, so
    // ending one step early or late fails.
    for (int step = 1; step < steps; ++step) {
        engine.stepFrame();
        ASSERT_FALSE(skill->isRemove) << "step " << step << " of " << steps;
    }
    engine.stepFrame();
    EXPECT_TRUE(skill->isRemove);
    EXPECT_EQ(shown(*skill), frameOf(s.prefix, s.last));
    EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
}

TEST_P(EnemySkillShot, PlaysFirstToLastBothIncluded) {
    const Shot& s = GetParam();
    auto skill = fire(s, false);
    std::vector<std::string> shownFrames;
    const int frames = s.last - s.first + 1;
    for (int step = 0; step < stepsFor(frames, s.delay); ++step) {
        engine.stepFrame();
        const std::string name = shown(*skill);
        // Repeats fold into one entry. The shortest delay is 0.03 s, longer than a 0.025 s step,
        // so no frame can slip by unseen.
        if (shownFrames.empty() || shownFrames.back() != name) shownFrames.push_back(name);
    }
    std::vector<std::string> expected;
    for (int i = s.first; i <= s.last; ++i)
        expected.push_back(frameOf(s.prefix, i));
    // Eight frames of 0.03 s last 0.24 s, while the 10 steps needed cover 0.25 s.
    if (s.runs > 1) expected.push_back(frameOf(s.prefix, s.first)); // the second run has begun
    EXPECT_EQ(shownFrames, expected);
}

TEST_P(EnemySkillShot, LoopingNeverMarksItself) {
    const Shot& s = GetParam();
    auto skill = fire(s, true);
    engine.runFrames(stepsFor(s.last - s.first + 1, s.delay, 5));
    EXPECT_FALSE(skill->isRemove);
    EXPECT_EQ(skill->skillSprite->runningActionCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Shots, EnemySkillShot, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& tc) {
                             std::string name = tc.param.name;
                             // googletest accepts only letters, digits and underscores in
                             // parameter names, so "lightning 63" becomes lightning_63.
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

TEST_F(EnemySkillTest, MarkingForRemovalCallsTheHandler) {
    auto skill = fire(kShots[0], true);
    skill->enemySkillAnimationToRemove();
    EXPECT_TRUE(skill->isRemove);
}

TEST_F(EnemySkillTest, RemovedBeforeItsEndItNeverCallsBack) {
    auto skill = fire(kShots[5], false);
    engine.runFrames(5);
    skill->removeFromParent();
    // Long enough for the whole wave of 64 frames to have ended, had its action still been
    // running.
    engine.runFrames(stepsFor(64, 0.03) + 2);
    EXPECT_FALSE(skill->isRemove);
}

} // namespace
