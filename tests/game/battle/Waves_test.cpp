/*
 * Checks which enemies and bosses a battle sends out, how kills are counted, and when spawning
 * stops. The plain rule tests call the type, boss and coin functions with tables of cases. The
 * others start a battle, kill its enemies and ask the page for the next wave, reading the counters
 * and the enemy list from the shared battle() state. Two counters steer the flow: how many enemies
 * were added and how many must be killed.
 */
#include "battle_fixture.h"

#include <limits>

#include "battle/enemy_rules.h"

namespace {

class WavesTest : public BattleFixture {
protected:
    // Every enemy on the field finishes dying and is removed by the enemy step.
    void killAll() {
        for (const auto& e : battle().enemyNewGamePageList)
            e->isRemove = true;
        // One pass is not enough, since a removal makes the step skip the next enemy. Of three
        // marked enemies the first pass takes the first and third, and the second pass takes the
        // one left.
        while (!battle().enemyNewGamePageList.empty())
            page->updateAllEnemy();
    }
    std::vector<int> types() const {
        std::vector<int> out;
        for (const auto& e : battle().enemyNewGamePageList)
            out.push_back(e->enemyType);
        return out;
    }
};

TEST(WaveRule, TypesByStageMissionAndWave) {
    struct Case {
        int stage, mission, wave, index;
        double r3;
        int type;
    };
    // At stage 2, mission 1 the ordinary rule starts from 1 / 3 + 4 - 2 = 2 in whole numbers, and
    // a draw of 0.34 adds one to give 3. A special wave ignores the draw: stage 3, mission 6 gives
    // 3 + 6 = 9. In stage 1 the position within the wave can matter, as 1-4 wave 2 shows.
    const Case cases[] = {
        {1, 1, 1, 0, 0.9, 1},
        {1, 2, 4, 1, 0.9, 2},
        {1, 3, 1, 0, 0.0, 3},
        {1, 4, 2, 0, 0.5, 3},
        {1, 4, 2, 1, 0.5, 1},
        {1, 5, 2, 0, 0.5, 3},
        {1, 5, 2, 1, 0.5, 2},
        {1, 6, 1, 1, 0.5, 3},
        // the ordinary rule: three consecutive types from mission / 3 + 2 × stage − 2
        {2, 1, 1, 0, 0.0, 2},
        {2, 1, 1, 0, 0.34, 3},
        {2, 1, 1, 0, 0.99, 4},
        {2, 3, 2, 0, 0.0, 3},
        {4, 6, 3, 0, 0.99, 10},
        // special waves: mission / 2 + 2 × stage
        {2, 3, 4, 0, 0.99, 5},
        {3, 6, 6, 0, 0.0, 9},
        {2, 1, 9, 2, 0.5, 4},
        {5, 5, 12, 0, 0.5, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(waveEnemyType(c.stage, c.mission, c.wave, c.index, c.r3), c.type)
            << c.stage << "-" << c.mission << " wave " << c.wave;
}

TEST(WaveRule, AStageBeyondIntsReachGivesTypesAtItsEnds) {
    constexpr int top = std::numeric_limits<int>::max();
    constexpr int bottom = std::numeric_limits<int>::min();
    struct Case {
        int stage, mission, wave;
        double r3;
        int type;
    };
    // Results past either end of int stop at that end instead of wrapping. The last two still fit
    // and must stay exact: 1 + 2000000000 - 2 = 1999999999.
    const Case cases[] = {
        {top, 1, 4, 0.5, top},
        {top, 3, 1, 0.99, top},
        {bottom, 1, 4, 0.5, bottom},
        {bottom, 6, 2, 0.0, bottom},
        {1000000000, 1, 4, 0.0, 2000000000},
        {1000000000, 3, 1, 0.0, 1999999999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(waveEnemyType(c.stage, c.mission, c.wave, 0, c.r3), c.type)
            << c.stage << "-" << c.mission << " wave " << c.wave;
}

TEST(WaveRule, BossTable) {
    struct Case {
        int stage, mission;
        std::vector<int> bosses;
    };
    // The order of two bosses counts, as 66 before 65 shows. A stage or mission outside the table
    // gives an empty list.
    const Case cases[] = {
        {1, 1, {61}}, {1, 4, {61, 62}}, {1, 6, {62, 63}}, {2, 3, {64}}, {2, 6, {66, 65}},
        {3, 2, {68}}, {6, 5, {68, 69}}, {7, 1, {}},       {1, 7, {}},   {0, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bossesOf(c.stage, c.mission), c.bosses) << c.stage << "-" << c.mission;
}

TEST_F(WavesTest, StageOneMissionOneEndsWithTheLastThreeAndBoss61) {
    start(1, 1);
    EXPECT_EQ(battle().needKillEnemyNumber, 9);
    EXPECT_EQ(types(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(battle().addEnemyWave, 1);
    killAll();
    EXPECT_EQ(battle().hasKillEnemyNumber, 3);
    page->addEnemyWaveWhenEmpty();
    EXPECT_EQ(types(), (std::vector<int>{1, 1, 1}));
    killAll();
    page->addEnemyWaveWhenEmpty();
    EXPECT_EQ(types(), (std::vector<int>{1, 1, 1, 61}));
    // The boss comes on top of the nine, so the target goes up by one when it appears.
    EXPECT_EQ(battle().needKillEnemyNumber, 10);
    // Once more enemies are added than must be killed, asking for another wave brings nothing.
    EXPECT_GT(battle().hasAddEnemyNumber, battle().needKillEnemyNumber);
    killAll();
    EXPECT_EQ(battle().hasKillEnemyNumber, 10);
    // Nothing more is ever spawned, and no signal shows.
    const int waves = battle().addEnemyWave;
    page->addEnemyWaveWhenEmpty();
    EXPECT_TRUE(battle().enemyNewGamePageList.empty());
    EXPECT_EQ(battle().addEnemyWave, waves);
}

TEST_F(WavesTest, TwoBossWaveRaisesTheTargetByTwo) {
    start(2, 6);
    const int target = battle().needKillEnemyNumber;
    EXPECT_EQ(target, 2 + 18 + 5);
    killAll();
    // Waves are added and killed until the added count reaches the target of 25.
    while (battle().hasAddEnemyNumber < target) {
        page->addEnemyWaveWhenEmpty();
        EXPECT_LE(static_cast<int>(battle().enemyNewGamePageList.size()), 2 + 5);
        // The boss wave raises the target, so this is skipped and the last wave stays on the field
        // for the checks below.
        if (battle().needKillEnemyNumber == target) killAll();
    }
    const std::vector<int> last = types();
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2], 66);
    EXPECT_EQ(last.back(), 65);
    EXPECT_EQ(battle().needKillEnemyNumber, target + 2);
}

TEST_F(WavesTest, AStoredStageOrMissionBeyondIntsReachKeepsTheKillTargetInside) {
    constexpr int top = std::numeric_limits<int>::max();
    constexpr int bottom = std::numeric_limits<int>::min();
    const struct {
        // The target is 9 at 1-1 and 25 at 2-6, which both fit stage + 3 × mission + 5. Sums
        // beyond int stop at its ends, while the lowest stage with mission 1 still fits and gives
        // 8 above the bottom.
        int stage, mission, kills;
    } cases[] = {{top, 1, top}, {1, top, top}, {top, top, top}, {1, bottom, bottom}, {bottom, 1, bottom + 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + "-" + std::to_string(c.mission));
        start(c.stage, c.mission);
        EXPECT_EQ(battle().needKillEnemyNumber, c.kills);
    }
}

TEST_F(WavesTest, AMissionBeyondTheMapsSixBringsTheSixthsWave) {
    for (int mission : {6, 30}) {
        SCOPED_TRACE(mission);
        start(1, mission);
        // The opening enemies have to go first, or they would be counted with the new wave.
        killAll();
        page->addEnemyWaveWhenEmpty();
        EXPECT_EQ(battle().enemyNewGamePageList.size(), 5u);
    }
}

TEST_F(WavesTest, EnemiesEnterOffScreenOnTheirRows) {
    start(3, 3);
    clearEnemies();
    // Clearing the field also pushed this counter past the target, which stands for nothing more
    // due, so it is put back before adding by hand.
    battle().hasAddEnemyNumber = 0;
    page->addEnemy(4, 0);
    ASSERT_EQ(battle().enemyNewGamePageList.size(), 4u);
    for (const auto& e : battle().enemyNewGamePageList) {
        // Enemies keep world positions; taking off the scroll offset gives the place on screen.
        const float x = e->enemyWorldX - battle().offSet_NewGame_X;
        EXPECT_TRUE(x <= 0 || x >= W()) << x;
        // Solves for the row number. With a height of 640 the rows lie at 320, 307.2 and 294.4,
        // which give 0, 1 and 2.
        const float k = (0.5f * H() - e->enemyWorldY) / (0.02f * H());
        EXPECT_NEAR(k, std::round(k), 1e-3);
        EXPECT_GE(std::round(k), 0);
        EXPECT_LE(std::round(k), 2);
        EXPECT_EQ(e->enemyState, EnemyState::Running);
        // The entry run mirrors an ordinary enemy from the left; the facing step turns it later.
        EXPECT_EQ(e->isFlipX, x <= 0);
        EXPECT_GE(e->aiFrameCount, 0);
        EXPECT_LT(e->aiFrameCount, 100);
    }
}

TEST_F(WavesTest, RemovalCountsKillsAndSkipsTheSuccessorForOneFrame) {
    start(1, 1);
    ASSERT_EQ(battle().enemyNewGamePageList.size(), 3u);
    EnemyFighter* a = battle().enemyNewGamePageList[0].get();
    EnemyFighter* b = battle().enemyNewGamePageList[1].get();
    EnemyFighter* c = battle().enemyNewGamePageList[2].get();
    a->isRemove = true;
    // The clocks show whom the step reached: an enemy that was updated is one higher, a skipped
    // one is unchanged.
    const int clockB = b->aiFrameCount, clockC = c->aiFrameCount;
    page->updateAllEnemy();
    ASSERT_EQ(battle().enemyNewGamePageList.size(), 2u);
    // The first pointer must not be used from here on, as the list no longer holds that enemy. The
    // other two are still in it.
    EXPECT_EQ(battle().enemyNewGamePageList[0].get(), b);
    EXPECT_EQ(b->aiFrameCount, clockB); // skipped this frame
    EXPECT_EQ(c->aiFrameCount, clockC + 1);
    EXPECT_EQ(battle().hasKillEnemyNumber, 1);
    page->updateAllEnemy();
    EXPECT_EQ(b->aiFrameCount, clockB + 1);
}

TEST(WaveKills, CoinsByType) {
    struct Case {
        int type, coins;
    };
    // Types 1 and 9 both give twice their number, while the types from 61 up have amounts that
    // follow no such order.
    const Case cases[] = {{1, 2}, {9, 18}, {61, 60}, {64, 90}, {65, 100}, {66, 50}, {69, 80}};
    for (const Case& c : cases)
        EXPECT_EQ(coinsOf(c.type), c.coins) << c.type;
}

} // namespace
