/*
 * Checks how hits are found and what they do: overlapping boxes, damage, the enemy's reaction, the
 * frames in which a swing counts, shots and the shaking screen. SetUp starts a battle and clears
 * its enemies, so a test meets only those it adds. Most tests leave the frame loop out: they set
 * the state by hand, move the hero's action timeline on and call the page's hit methods directly,
 * so one rule is seen at a time. An enemy still reacting to a hit takes no damage, so tests that
 * strike the same one repeatedly must reset isBeHit first.
 */
#include "battle_fixture.h"

#include <set>

#include <engine/skeleton_node.h>

#include "battle/hit_windows.h"
#include "fighters/RoleSkill.h"

namespace {

class CombatTest : public BattleFixture {
protected:
    void SetUp() override {
        start(1, 1);
        clearEnemies();
    }
};

TEST(CombatRects, OverlapTouchingAndApart) {
    struct Case {
        HitRect a, b;
        bool collide;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true},   // the same box
        {{0, 0, 10, 10}, {9, 0, 10, 10}, true},   // overlapping on x
        {{0, 0, 10, 10}, {10, 0, 10, 10}, true},  // right edge touches left edge
        {{0, 0, 10, 10}, {-10, 0, 10, 10}, true}, // left edge touches right edge
        {{0, 0, 10, 10}, {0, 10, 10, 10}, true},  // top touches bottom
        {{0, 0, 10, 10}, {10, 10, 10, 10}, true}, // corners touch
        {{0, 0, 10, 10}, {10.001, 0, 10, 10}, false}, {{0, 0, 10, 10}, {-10.001, 0, 10, 10}, false},
        {{0, 0, 10, 10}, {0, 10.001, 10, 10}, false}, {{0, 0, 10, 10}, {0, -10.001, 10, 10}, false},
        {{0, 0, 100, 2}, {0, 0, 2, 100}, true}, // a cross, no corner inside the other
        {{0, 0, 10, 10}, {3, 40, 1, 1}, false}, // apart on y only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.x << "," << c.b.y);
        EXPECT_EQ(NewGamePage::isRectCollision(c.a, c.b), c.collide);
        // The same pair the other way round: the answer must not depend on which box comes first.
        EXPECT_EQ(NewGamePage::isRectCollision(c.b, c.a), c.collide);
    }
}

TEST_F(CombatTest, DamageLosesAtMostAFifthAtRandom) {
    EnemyFighter* e = addEnemyAtHero(1);
    // Enough life for 300 hits of up to 60, 18000 in all, so the enemy never dies on the way.
    e->enemyLife = 1e5f;
    float least = 1e5f, most = 0;
    for (int i = 0; i < 300; ++i) {
        // Without this reset only the first hit would count.
        e->isBeHit = false;
        const float before = e->enemyLife;
        page->doSometingWithHitEnemy(1, e, 60);
        const float taken = before - e->enemyLife;
        // A hit of 60 may lose up to a fifth, 12, so between 48 and 60 arrive. The 0.01 makes room
        // for float rounding at this size of life.
        ASSERT_GT(taken, 48.0f - 0.01f);
        ASSERT_LE(taken, 60.0f + 0.01f);
        least = std::min(least, taken);
        most = std::max(most, taken);
    }
    // Shows that the damage really varies: a fixed value could pass the limits above, but over 300
    // hits both ends must come close.
    EXPECT_LT(least, 50.0f);
    EXPECT_GT(most, 58.0f);
}

TEST_F(CombatTest, WhatAHitDoesToTheEnemy) {
    struct Case {
        int heroState, kind;
        float life;
        bool fallen, hurt;
        int enemyState;
    };
    const Case cases[] = {
        // An ordinary hit makes it flinch, a knock-down hit knocks it back.
        {HeroState::Attack1Or4, 1, 5000, false, true, EnemyState::Waiting},
        {HeroState::Attack1Or4, 2, 5000, true, false, EnemyState::KnockedBack},
        // The chain's finisher knocks it down in place.
        {HeroState::Attack5, 1, 5000, true, false, EnemyState::KnockedDown},
        {HeroState::Attack5, 2, 5000, true, false, EnemyState::KnockedDown},
        // A kill always falls knocked back.
        {HeroState::Attack1Or4, 1, 10, true, false, EnemyState::KnockedBack},
        {HeroState::Attack5, 1, 10, true, false, EnemyState::KnockedBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heroState << "/" << c.kind << "/" << c.life);
        clearEnemies();
        EnemyFighter* e = addEnemyAtHero(2);
        // A life of 10 is below the 48 that a hit of 60 takes at least, so those cases are certain
        // kills whatever the random loss.
        e->enemyLife = c.life;
        battle().roleGameFighter->isMoveState = c.heroState;
        page->doSometingWithHitEnemy(c.kind, e, 60);
        EXPECT_EQ(e->isFallDown, c.fallen);
        EXPECT_EQ(e->isBeHit, c.hurt);
        EXPECT_EQ(e->enemyState, c.enemyState);
    }
}

TEST_F(CombatTest, AnEnemyInAHurtReactionTakesNothing) {
    EnemyFighter* e = addEnemyAtHero(1);
    e->enemyLife = 500;
    e->isBeHit = true;
    const int combo = battle().comboNewNumber;
    page->doSometingWithHitEnemy(1, e, 60);
    EXPECT_FLOAT_EQ(e->enemyLife, 500);
    EXPECT_EQ(battle().comboNewNumber, combo);
}

// Walks the hero's first attack frame by frame and hits only inside its windows.
TEST_F(CombatTest, MeleeHitsOnlyInsideTheFrameWindows) {
    // Both ends belong to the window: frame 10 still hits and frame 11 no longer does.
    const std::set<std::pair<int, int>> windows = {{7, 10}, {15, 19}, {27, 31}};
    EnemyFighter* e = addEnemyAtHero(1);
    // Too much life to be used up. Floats of this size lie 64 apart, so a hit has to cost more
    // than 32 to show as a loss.
    e->enemyLife = 1e9f;
    RoleFighterObject& role = *battle().roleGameFighter;
    role.normalAttack_1();
    int hits = 0, misses = 0;
    for (int step = 0; step < 80; ++step) {
        role.actionTimeline->advance(0.025);
        const int frame = role.actionTimeline->currentFrame();
        // The state, the hurt flag and the fall are set back in every step, so that the frame
        // alone decides whether the swing hits.
        role.isMoveState = HeroState::Attack1Or4;
        e->isBeHit = false;
        e->isFallDown = false;
        const float before = e->enemyLife;
        page->heroHitEnemies();
        bool inside = false;
        for (const auto& [a, b] : windows)
            inside = inside || (frame >= a && frame <= b);
        SCOPED_TRACE(frame);
        EXPECT_EQ(e->enemyLife < before, inside);
        (inside ? hits : misses) += 1;
    }
    // Makes sure that the walk came through frames inside and outside the windows; otherwise the
    // comparison could pass without testing one of them.
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
}

TEST_F(CombatTest, MeleeNeedsTheBoxesToMeetAndTheEnemyStanding) {
    struct Case {
        float dx;
        bool fallen, hit;
    };
    // Hero box 120 wide, enemy box 100: they meet up to 110 apart.
    const Case cases[] = {
        {0, false, true}, {110, false, true}, {-110, false, true}, {111, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        clearEnemies();
        EnemyFighter* e = addEnemyAtHero(1, c.dx);
        e->enemyLife = 5000;
        e->isFallDown = c.fallen;
        RoleFighterObject& role = *battle().roleGameFighter;
        // The previous case was left in the middle of its swing, so the flag is cleared before a
        // new one starts.
        role.isAttacking = false;
        role.normalAttack_1();
        // Frame 8 lies in the first window, 7 to 10, so a miss can only come from the distance or
        // from the enemy lying down.
        while (role.actionTimeline->currentFrame() < 8)
            role.actionTimeline->advance(0.025);
        role.isMoveState = HeroState::Attack1Or4;
        page->heroHitEnemies();
        EXPECT_EQ(e->enemyLife < 5000, c.hit);
    }
}

TEST_F(CombatTest, ShotsHitStandingEnemiesAndFlyPastLyingOnes) {
    EnemyFighter* lying = addEnemyAtHero(1);
    lying->enemyLife = 5000;
    lying->isFallDown = true;
    auto shot = std::make_shared<RoleSkill>();
    shot->init();
    // Starts right on the enemy's picture, so only its lying down can keep the shot from hitting.
    shot->initAnimationSkill(lying->enemySprite->positionX(), lying->enemySprite->positionY(),
                             "effect/hero1_sa3a.plist", "effect/hero1_sa3a.png", "hero1_sa3a_00", 3, 1, true,
                             15, 0, 1, 100, 0.06f);
    page->heroProjectileHits(*shot);
    EXPECT_FALSE(shot->isRemove);
    EXPECT_FLOAT_EQ(lying->enemyLife, 5000);

    // Added where the first one lies, so the same shot, still unused, now meets an enemy it can
    // hit.
    EnemyFighter* standing = addEnemyAtHero(1);
    standing->enemyLife = 5000;
    page->heroProjectileHits(*shot);
    EXPECT_TRUE(shot->isRemove);
    EXPECT_LT(standing->enemyLife, 5000);
}

TEST_F(CombatTest, AMissedShotGoesOnlyWhenAScreenWidthOutside) {
    struct Case {
        float x;
        bool removed;
    };
    // Counted in screen widths, with the screen from 0 to 1: a shot stays between -1 and 2. There
    // are no enemies, so only the distance can remove it.
    const Case cases[] = {{0.5f, false}, {-0.99f, false}, {1.99f, false}, {-1.01f, true}, {2.01f, true}};
    for (const Case& c : cases) {
        auto shot = std::make_shared<RoleSkill>();
        shot->init();
        shot->initAnimationSkill(c.x * W(), 300, "effect/hero1_sa3a.plist", "effect/hero1_sa3a.png",
                                 "hero1_sa3a_00", 3, 1, true, 15, 0, 1, 100, 0.06f);
        page->heroProjectileHits(*shot);
        EXPECT_EQ(shot->isRemove, c.removed) << c.x;
    }
}

TEST_F(CombatTest, TheBlastCastFiresTwoShots) {
    RoleFighterObject& role = *battle().roleGameFighter;
    role.attackSkill_2();
    ASSERT_EQ(role.isMoveState, HeroState::Skill2);
    const std::size_t before = battle().roleNewGameSkillList.size();
    std::set<int> firedAt;
    // Ends with the cast, or after 60 steps if the state never changes.
    for (int step = 0; step < 60 && role.isMoveState == HeroState::Skill2; ++step) {
        role.actionTimeline->advance(0.025);
        const std::size_t had = battle().roleNewGameSkillList.size();
        page->heroBlastShots();
        // The list grows in the very step that fires, so the timeline's frame at that moment is
        // the frame of the shot.
        if (battle().roleNewGameSkillList.size() > had) firedAt.insert(role.actionTimeline->currentFrame());
    }
    // Must hold before firedAt is read, because an empty set has no first element. Two shots fired
    // in the same frame would leave a single entry, which cannot lie in both ranges below.
    ASSERT_EQ(battle().roleNewGameSkillList.size(), before + 2);
    EXPECT_GE(*firedAt.begin(), 7);
    EXPECT_LE(*firedAt.begin(), 9);
    EXPECT_GE(*firedAt.rbegin(), 15);
    EXPECT_LE(*firedAt.rbegin(), 18);
    // The shot flies the way the hero faces: 15 at a scale of 1, -15 when mirrored.
    EXPECT_FLOAT_EQ(battle().roleNewGameSkillList.back()->skillSpeedX, hero().scaleX() == 1 ? 15.0f : -15.0f);
}

} // namespace

namespace {

// One swing that kills two shakes the whole battle twice in one frame; the screen comes home.
TEST_F(CombatTest, ADoubleKillLeavesTheScreenWhereItWas) {
    eng::Scene& scene = *battle().scene;
    ASSERT_EQ(scene.position(), eng::Vec2(0, 0));
    // Three rounds, so that a small shift left over from one shake would show when it adds up.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        clearEnemies();
        EnemyFighter* a = addEnemyAtHero(1);
        EnemyFighter* b = addEnemyAtHero(1, 10);
        // With a life of 1, each enemy dies from its one hit and sets off a shake. The second
        // starts while the first is under way and must not take the shifted position for home.
        a->enemyLife = b->enemyLife = 1;
        battle().roleGameFighter->isMoveState = HeroState::Attack1Or4;
        page->doSometingWithHitEnemy(1, a, 60);
        page->doSometingWithHitEnemy(1, b, 60);
        engine.stepFrame();
        EXPECT_NE(scene.position(), eng::Vec2(0, 0)); // shaking
        engine.runFrames(5);
        EXPECT_EQ(scene.position(), eng::Vec2(0, 0));
    }
}

} // namespace
