// The built-in player, situation by situation: it must answer each with the right control,
// and only through the controls.
#include "autoplay/BattlePilot.h"

#include "../battle/battle_fixture.h"

#include <engine/touch.h>

#include "profile/DateSave.h"
#include "props/Coin.h"

namespace {

class BattlePilotTest : public BattleFixture {
protected:
    void SetUp() override {
        start(1, 1);
        clearEnemies();
        hero().setPosition(0.5f * W(), 150);
        // The pilot thinks at the start of a frame, so the tests never call it themselves: they
        // arrange the battle, step the engine and look at what came of it.
        engine.addFrameStartHook([this] { pilot.think(); });
        engine.stepFrame();
    }
    BattlePilot pilot;
};

TEST_F(BattlePilotTest, AttacksAnEnemyInReachAndWalksToOneOutOfIt) {
    // At 0 the enemy stands on the hero's spot; at 250 the pilot has to close the distance first.
    // Either way the enemy must lose life within 80 frames of a freshly started battle.
    for (float away : {0.0f, 250.0f}) {
        SCOPED_TRACE(away);
        start(1, 1);
        clearEnemies();
        hero().setPosition(0.5f * W(), 150);
        engine.stepFrame();
        EnemyFighter* e = addEnemyAtHero(1, away);
        const float life = e->enemyLife;
        engine.runFrames(80);
        EXPECT_LT(e->enemyLife, life);
    }
}

TEST_F(BattlePilotTest, GuardsAgainstAStrikeFromBehind) {
    // Behind the hero, facing it, in the middle of an attack.
    EnemyFighter* e = addEnemyAtHero(1, -150);
    e->EnemyFighterAttack1();
    battle().life_NewRole = 200;
    bool guarded = false;
    // Stops as soon as the strike is over, so a later guard does not count. The flag remembers a
    // guard seen in a single frame, since it may be dropped again before the loop ends.
    for (int i = 0; i < 30 && e->enemyState == EnemyState::Attack1; ++i) {
        engine.stepFrame();
        guarded = guarded || battle().roleGameFighter->isMoveState == HeroState::Guard;
    }
    EXPECT_TRUE(guarded);
    EXPECT_EQ(battle().life_NewRole, 200);
    EXPECT_EQ(pilot.intent(), BattlePilot::Intent::Guard);
}

TEST_F(BattlePilotTest, ChargesWhenAloneAndLowOnEnergy) {
    battle().enegy_NewRole = 0;
    engine.runFrames(30);
    EXPECT_TRUE(battle().roleGameFighter->isChongNeng);
    EXPECT_GT(battle().enegy_NewRole, 20);
}

TEST_F(BattlePilotTest, PicksUpACoinLyingNearby) {
    battle().enegy_NewRole = 200; // nothing to charge
    const int money = DateSave::money;
    // The third argument is the same x in world terms: the screen x plus the camera offset.
    page->addCoin(0.5f * W() + 200, 80, 0.5f * W() + 200 + battle().offSet_NewGame_X, 80, 1, 0);
    engine.runFrames(200);
    EXPECT_EQ(DateSave::money, money + 1);
}

TEST_F(BattlePilotTest, StepsDownOutOfTheBombsReach) {
    hero().setPosition(0.5f * W(), 220);
    EnemyFighter* boss = addEnemyAtHero(61, 400);
    boss->enemyState = EnemyState::Special2; // the bomb is on its way
    engine.runFrames(30);
    EXPECT_LT(hero().positionY(), 158);
}

TEST_F(BattlePilotTest, LetsGoOfEverythingOnceTheBattleIsOver) {
    addEnemyAtHero(1, 300);
    engine.runFrames(5); // walking: the stick is held
    // Setting the kill count to its goal ends the battle while the stick is still held, so the
    // release itself is tested.
    battle().hasKillEnemyNumber = battle().needKillEnemyNumber;
    engine.runFrames(2);
    EXPECT_EQ(engine.events().activeTouches(), 0u);
    EXPECT_EQ(pilot.intent(), BattlePilot::Intent::Idle);
}

} // namespace
