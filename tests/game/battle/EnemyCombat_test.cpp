/*
 * Checks how enemies decide, move, strike and shoot, and what their hits cost the hero. Most tests
 * place one enemy or shot at a chosen distance, set its clock and the hero's state, run a single
 * update of the page and read the result; others step whole frames to follow a fall or a long
 * battle. Positions exist twice, on the screen and in the world, and differ by the camera offset,
 * so the tests keep both in step. The hero's lock, hurt flag, state and life carry over between
 * cases and are set anew before each hit.
 */
#include "battle_fixture.h"

#include <algorithm>

#include "battle/enemy_rules.h"
#include "profile/GameOptions.h"

#include <engine/random.h>

namespace {

// Starts each test in a battle emptied of its own enemies, so that only those placed by the test
// can act.
class EnemyCombatTest : public BattleFixture {
protected:
    void SetUp() override {
        start(1, 1);
        clearEnemies();
    }
    // An enemy dx from the hero (screen), as the enemy step measures it.
    EnemyFighter* enemyAt(int type, float dx) {
        // The enemy is created at the hero and then shifted. Sprite and world position must agree:
        // with the hero at 300, dx 400 and a camera offset of 50, the sprite stands at 700 and the
        // enemy at 750 in the world.
        EnemyFighter* e = addEnemyAtHero(type);
        const float x = hero().positionX() + dx;
        e->enemySprite->setPositionX(x);
        e->enemyWorldX = x + battle().offSet_NewGame_X;
        return e;
    }
};

// The reach itself counts as close enough: at 96 of 96 the enemy stays, at 97 it sets out. One
// that is already running does not start again, but one in an attack may.
TEST(CombatEnemyRules, ApproachOnlyBeyondReachAndNotWhileApproaching) {
    struct Case {
        float adx, range;
        int state;
        bool approach;
    };
    const Case cases[] = {{97, 96, EnemyState::Waiting, true},
                          {96, 96, EnemyState::Waiting, false},
                          {10, 96, EnemyState::Waiting, false},
                          {500, 96, EnemyState::Running, false},
                          {500, 96, EnemyState::Attack1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(startsApproach(c.adx, c.range, c.state), c.approach) << c.adx;
    // The accepted types lie in 1 to 10 and 61 to 69, with type 3 left out. The second list tries
    // that gap and the values just outside both ranges.
    for (int type : {1, 2, 4, 9, 10, 61, 69})
        EXPECT_TRUE(attacksOnDecision(type)) << type;
    for (int type : {3, 0, 11, 60, 70})
        EXPECT_FALSE(attacksOnDecision(type)) << type;
}

TEST(CombatEnemyRules, HitsOnTheHeroTakeThirtyToFiftyPercent) {
    for (double r : {0.0, 0.25, 0.5, 0.999}) {
        const int taken = enemyHitOnHero(100, r);
        EXPECT_GE(taken, 30);
        EXPECT_LE(taken, 50);
        // The share falls as the draw rises, and the fraction is cut off: 0 takes 50, 0.25 takes
        // 45, 0.5 takes 40, and 0.999 gives 30.02 and takes 30.
        EXPECT_EQ(taken, static_cast<int>(50 - 20 * r));
    }
}

TEST_F(EnemyCombatTest, DecisionsEveryTwoHundredFrames) {
    struct Case {
        int type;
        float dxInRanges;
        int clock;
        int state;
    };
    // The update counts first and then decides on multiples of 200, so clocks 199 and 399 lead to
    // a decision and 150 does not. Exactly one range away is in reach and brings an attack, except
    // for type 3, which keeps waiting.
    const Case cases[] = {
        {1, 1.5f, 199, EnemyState::Running}, {1, -1.5f, 199, EnemyState::Running},
        {1, 1.0f, 199, EnemyState::Attack1}, {1, 0.5f, 199, EnemyState::Attack1},
        {3, 1.0f, 199, EnemyState::Waiting}, {61, 1.0f, 199, EnemyState::Attack1},
        {1, 0.5f, 150, EnemyState::Waiting}, {1, 1.5f, 399, EnemyState::Running},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.dxInRanges << " clock " << c.clock);
        clearEnemies();
        // Placed at the hero first, because the distance is a multiple of the enemy's own range,
        // which is known only once it exists.
        EnemyFighter* e = enemyAt(c.type, 0);
        const float dx = c.dxInRanges * e->attackRange;
        e->enemySprite->setPositionX(hero().positionX() + dx);
        e->enemyWorldX = hero().positionX() + dx + battle().offSet_NewGame_X;
        e->aiFrameCount = c.clock;
        page->updateAllEnemy();
        EXPECT_EQ(e->aiFrameCount, c.clock + 1);
        EXPECT_EQ(e->enemyState, c.state);
        // Facing is set on each of these updates, even at clock 150 where nothing is decided. An
        // enemy to the right of the hero, or level with him, is flipped.
        EXPECT_EQ(e->isFlipX, dx >= 0); // faces the hero
    }
}

TEST_F(EnemyCombatTest, ApproachMovesTowardsTheHeroAndAttacksInReach) {
    EnemyFighter* far = enemyAt(1, 400);
    far->EnemyRun(0);
    ASSERT_EQ(far->enemyState, EnemyState::Running);
    // Keeps the next update away from a decision frame, so what follows comes from the running
    // state alone.
    far->aiFrameCount = 1;
    const float x0 = far->enemyWorldX;
    page->updateAllEnemy();
    EXPECT_LT(far->enemyWorldX, x0);
    // One update moves the enemy by at most 5; the extra 0.01 absorbs float rounding.
    EXPECT_GT(far->enemyWorldX, x0 - 5.01f);
    EXPECT_EQ(far->enemyState, EnemyState::Running);

    clearEnemies();
    EnemyFighter* near = enemyAt(2, 50);
    near->EnemyRun(0);
    near->aiFrameCount = 1;
    page->updateAllEnemy();
    // A running enemy that is already in reach strikes at once, without waiting for the next
    // decision frame.
    EXPECT_EQ(near->enemyState, EnemyState::Attack1);
}

TEST_F(EnemyCombatTest, BossBandsFireTheirSpecials) {
    struct Case {
        int type;
        float dx;
        int state;
        std::size_t shots;
    };
    // The distance picks the special: type 63 uses the first at 600 and the second at 400, and at
    // 200 it just keeps running. Types 62 and 65 change state without adding a shot in that
    // update, while 63 and 64 add one.
    const Case cases[] = {{63, 600, EnemyState::Special1, 1}, {63, 400, EnemyState::Special2, 1},
                          {64, 400, EnemyState::Special2, 1}, {63, 200, EnemyState::Running, 0},
                          {62, 400, EnemyState::Special1, 0}, {65, 250, EnemyState::Special1, 0},
                          {65, 450, EnemyState::Special2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.dx);
        clearEnemies();
        // Shots of the previous case would otherwise be counted with this one's.
        battle().enemyNewSkillList.clear();
        EnemyFighter* e = enemyAt(c.type, c.dx);
        e->EnemyRun(0);
        e->aiFrameCount = 1;
        page->updateAllEnemy();
        EXPECT_EQ(e->enemyState, c.state);
        EXPECT_EQ(battle().enemyNewSkillList.size(), c.shots);
    }
}

TEST_F(EnemyCombatTest, HitsOnTheHeroThroughGuardAndLocks) {
    struct Case {
        bool skillLock, hurt;
        int state;
        bool hurts;
    };
    // A skill lock, a hit still being suffered, the guard and the fourth skill each shield the
    // hero completely. Waiting and running do not.
    const Case cases[] = {{false, false, HeroState::Waiting, true}, {true, false, HeroState::Waiting, false},
                          {false, true, HeroState::Waiting, false}, {false, false, HeroState::Guard, false},
                          {false, false, HeroState::Skill4, false}, {false, false, HeroState::Running, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skillLock << c.hurt << " state " << c.state);
        RoleFighterObject& role = *battle().roleGameFighter;
        role.isSkillLock = c.skillLock;
        role.isBeHited = c.hurt;
        role.isMoveState = c.state;
        battle().life_NewRole = 1000;
        page->doSometingWithHitHero(100);
        if (c.hurts) {
            // A hit of 100 takes 30 to 50 points after the random draw, so a range is checked
            // rather than one number.
            EXPECT_GE(1000 - battle().life_NewRole, 30);
            EXPECT_LE(1000 - battle().life_NewRole, 50);
            EXPECT_TRUE(role.isBeHited);
        } else {
            EXPECT_EQ(battle().life_NewRole, 1000);
        }
        role.isBeHited = false;
        role.isSkillLock = false;
    }
}

TEST_F(EnemyCombatTest, GuardBurstsOrdinaryShotsAndLetsBossShotsThrough) {
    struct Case {
        int kind, heroState;
        bool removed;
        // Both bounds are inclusive, since the loss depends on a random draw; 0 and 0 mean that no
        // life may be lost.
        int lostLeast, lostMost;
        std::size_t sparks;
    };
    // Every kind of shot, guarded and not; kind 0 has no rule of its own and is ordinary.
    const Case cases[] = {
        {1, HeroState::Guard, true, 0, 0, 1},       {61, HeroState::Guard, false, 0, 0, 0},
        {63, HeroState::Guard, false, 0, 0, 0},     {64, HeroState::Guard, false, 0, 0, 0},
        {68, HeroState::Guard, false, 0, 0, 1},     {0, HeroState::Guard, true, 0, 0, 1},
        {1, HeroState::Waiting, true, 70, 80, 1},   {61, HeroState::Waiting, false, 70, 80, 1},
        {63, HeroState::Waiting, false, 25, 35, 1}, {64, HeroState::Waiting, false, 95, 105, 1},
        {68, HeroState::Waiting, false, 85, 95, 1}, {0, HeroState::Waiting, true, 70, 80, 1},
        {1, HeroState::Skill4, false, 0, 0, 0},
    };
    // The hit sparks lie at z 666 on the page.
    auto sparks = [this] {
        // Counts the page's direct children at that depth.
        return std::count_if(page->children().begin(), page->children().end(),
                             [](const auto& c) { return c->localZ() == 666; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " state " << c.heroState);
        battle().enemyNewSkillList.clear();
        RoleFighterObject& role = *battle().roleGameFighter;
        // An unguarded hit leaves the hero marked as hurt, and a hurt hero takes no damage, so the
        // mark has to go before the next shot.
        role.isSkillLock = role.isBeHited = false;
        role.isMoveState = c.heroState;
        battle().life_NewRole = 1000;
        auto shot = shotOnHero(c.kind);
        // Sparks of earlier cases may still be on the page, so only the increase over this update
        // is compared.
        const auto sparksBefore = sparks();
        page->updateEnemySkills();
        EXPECT_EQ(battle().enemyNewSkillList.empty(), c.removed);
        EXPECT_GE(1000 - battle().life_NewRole, c.lostLeast);
        EXPECT_LE(1000 - battle().life_NewRole, c.lostMost);
        EXPECT_EQ(static_cast<std::size_t>(sparks() - sparksBefore), c.sparks);
    }
}

// "Gentle enemies" halves every kind of enemy hit on the hero, rounded up: a melee or contact
// hit (ordinary, boss, boss special) and every kind of shot, on the same random draws.
TEST_F(EnemyCombatTest, GentleEnemiesHalveEveryKindOfHitOnTheHero) {
    struct Case {
        const char* what;
        int shotKind; // -1: a melee or contact hit
    };
    const Case cases[] = {{"melee", -1},   {"shot 1", 1},   {"shot 0", 0},  {"bomb 61", 61},
                          {"shot 63", 63}, {"shot 64", 64}, {"shot 68", 68}};
    // Replays one hit from the same starting point and returns the life lost. Only the option
    // differs between two calls for the same case.
    auto lossOf = [this](const Case& c, bool gentle) {
        gameOptions::setGentleEnemies(gentle);
        battle().enemyNewSkillList.clear();
        RoleFighterObject& role = *battle().roleGameFighter;
        role.isSkillLock = role.isBeHited = false;
        role.isMoveState = HeroState::Waiting;
        battle().life_NewRole = 1000;
        // Seeding right before the hit gives both runs the same draws; otherwise the halved loss
        // could not be compared exactly.
        eng::random().reseed(77);
        if (c.shotKind < 0) {
            page->doSometingWithHitHero(100);
        } else {
            auto shot = shotOnHero(c.shotKind);
            page->updateEnemySkills();
        }
        return 1000 - battle().life_NewRole;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int full = lossOf(c, false);
        const int gentle = lossOf(c, true);
        EXPECT_GT(full, 0);
        // Adding 1 before the integer division rounds up: a loss of 75 becomes 38, and 80 becomes
        // 40.
        EXPECT_EQ(gentle, (full + 1) / 2);
    }
    // The option is global and would otherwise stay on for tests that run later in the same
    // process.
    gameOptions::setGentleEnemies(false);
}

// This kind of bomb stays in the list after it has hit, so it needs its own mark to keep from
// hurting again on the next update.
TEST_F(EnemyCombatTest, AKindSixtyOneBombHurtsOnce) {
    auto bomb = shotOnHero(61);
    battle().life_NewRole = 1000;
    page->updateEnemySkills();
    const int afterFirst = battle().life_NewRole;
    EXPECT_LT(afterFirst, 1000);
    RoleFighterObject& role = *battle().roleGameFighter;
    // Makes the hero vulnerable again, so that only the bomb's own mark can prevent a second loss.
    role.isSkillLock = role.isBeHited = false;
    role.isMoveState = HeroState::Waiting;
    page->updateEnemySkills();
    EXPECT_EQ(battle().life_NewRole, afterFirst);
    EXPECT_TRUE(bomb->isHitHero);
}

} // namespace

namespace {

// Every enemy can be reached: one on the street stays on it, one beyond its end walks onto it.
TEST_F(EnemyCombatTest, KnockBacksStopAtTheStreetsEnds) {
    const float stage = backgroundWidth(*page);
    // A street no wider than the screen would give the right end's case a camera offset of zero or
    // less.
    ASSERT_GT(stage, W());
    struct Case {
        const char* name;
        float worldX;  // where the enemy stands
        bool faceLeft; // a knock-back carries it the other way
        float cameraX; // the camera, so that the enemy is on screen
    };
    // Each enemy stands 20 from an end and faces inwards, so the knock-back carries it straight at
    // that end.
    const Case cases[] = {{"left end", 20, false, 0}, {"right end", stage - 20, true, stage - W()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearEnemies();
        // The two camera values are set alike so that the view starts at rest where the case needs
        // it.
        battle().offSet_NewGame_X = battle().offSet_NewGame_ShoudBe_X = c.cameraX;
        EnemyFighter* e = addEnemyAtHero(1);
        e->enemyWorldX = c.worldX;
        e->enemyLife = 1e6f;
        // One update lets the enemy count as having entered the street, which must hold before it
        // is thrown: the limits are for those already on it.
        page->updateAllEnemy();
        ASSERT_TRUE(e->hasEnteredStage);
        e->isFlipX = c.faceLeft;
        e->EnemyFalldown(true);
        for (int frame = 0; frame < 120; ++frame) {
            engine.stepFrame();
            // During a fall the position is read from the node that carries the movement, and
            // afterwards from the enemy itself. Both have to stay within the street in all 120
            // frames.
            const float x = e->isFallDown ? e->fallMoveNode->positionX() : e->enemyWorldX;
            ASSERT_GE(x, 0) << "frame " << frame;
            ASSERT_LE(x, stage) << "frame " << frame;
        }
    }
}

TEST_F(EnemyCombatTest, AnEnemyBeyondTheEndWalksOnEvenWithTheHeroInRange) {
    // With the camera at 0, screen and world positions are the same number, so the sprite below
    // can take the world position directly.
    battle().offSet_NewGame_X = battle().offSet_NewGame_ShoudBe_X = 0;
    hero().setPositionX(0);
    // A long reach: it would strike at the hero from beyond the end for ever.
    EnemyFighter* e = enemyAt(9, 0);
    // Beyond the left end but still within reach of the hero at 0: a range of 500 would put it at
    // -400.
    e->enemyWorldX = -0.8f * e->attackRange;
    e->enemySprite->setPositionX(e->enemyWorldX);
    ASSERT_LT(std::abs(e->enemyWorldX), e->attackRange);
    // One short of a decision, so the very next update has to choose between striking and walking
    // on.
    e->aiFrameCount = kEnemyDecisionFrames - 1;
    page->updateAllEnemy();
    EXPECT_EQ(e->enemyState, EnemyState::Running);
    EXPECT_FALSE(e->hasEnteredStage);
    // The limit of 400 updates makes an enemy that never arrives fail the check below instead of
    // looping for ever.
    for (int frame = 0; frame < 400 && !e->hasEnteredStage; ++frame)
        page->updateAllEnemy();
    EXPECT_TRUE(e->hasEnteredStage);
    EXPECT_GE(e->enemyWorldX, 0);
}

// Shots that missed and fly on are dropped a screen width past either edge, never nearer.
TEST_F(EnemyCombatTest, ShotsAreDroppedAScreenWidthOffScreen) {
    struct Case {
        float screenX;
        bool kept;
    };
    // Positions are in screen widths from the left edge, so the kept stretch runs from -1 to 2.
    // The pairs -1.01 and -0.99, and 1.99 and 2.01, lie just either side of its ends.
    const Case cases[] = {{-1.01f, false}, {-0.99f, true}, {1.5f, true}, {1.99f, true}, {2.01f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenX);
        battle().enemyNewSkillList.clear();
        auto shot = shotOnHero(1);
        shot->skillWorldX = c.screenX * W() + battle().offSet_NewGame_X;
        page->updateEnemySkills();
        EXPECT_EQ(battle().enemyNewSkillList.size(), c.kept ? 1u : 0u);
    }
}

// A long idle battle keeps its list of shots bounded.
TEST_F(EnemyCombatTest, AnIdleHeroDoesNotCollectShotsForEver) {
    // Starts another battle in place of the emptied one, and this time leaves its enemies in so
    // that they can shoot.
    start(1, 4);
    std::size_t most = 0;
    for (int frame = 0; frame < 4000; ++frame) {
        battle().life_NewRole = 100000; // the idle hero must not lose first
        engine.stepFrame();
        most = std::max(most, battle().enemyNewSkillList.size());
    }
    for (const auto& s : battle().enemyNewSkillList)
        EXPECT_LE(std::abs(s->skillWorldX - battle().offSet_NewGame_X - 0.5f * W()), 1.5f * W() + 20);
    // The peak over all 4000 frames is checked, not the number left at the end, so a passing
    // pile-up is noticed too.
    EXPECT_LE(most, 8u);
}

} // namespace
