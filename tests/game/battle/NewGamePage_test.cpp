/*
 * Plays whole battles through queued touches and frame steps, then compares the battle's state,
 * its nodes and the recorded audio calls with tables of expected values. A battle is set up by
 * start with stage, mission and hero; what it reads at set-up, such as the stored levels, has to
 * be written before that call. Later steps either press controls as a player would or write a
 * state field directly and let the next frame, or an explicit button update, act on it. The frame
 * size is fixed when the fixture is built, so the wide screen has a fixture of its own.
 */
#include "battle_fixture.h"

#include <engine/button.h>
#include <engine/director.h>
#include <engine/kv_store.h>
#include <engine/label.h>
#include <engine/skeleton_node.h>
#include <engine/sprite.h>

#include "battle/HRocker.h"
#include "battle/NewGamePage.h"
#include "battle/ProgressView.h"
#include "battle/state.h"
#include "battle/waves.h"
#include "fighters/EnemyFighter.h"
#include "fighters/RoleFighterObject.h"
#include "fighters/RoleSkill.h"

namespace {

class BattleTest : public BattleFixture {
protected:
    // The frame size is a parameter so that a derived fixture can run the same helpers on another
    // screen.
    explicit BattleTest(eng::Size frame = {960, 640}) : BattleFixture(frame) {}

    // The rocker's fixed centre, where the knob rests; a drag has to begin here to be accepted.
    eng::Vec2 knob() const { return battle().rocker_NewGamePage_Move->centerPoint; }
    // Sends a single phase to the middle of the button and runs one frame. A press stays held
    // until Ended is sent with the same id, so further presses in a test use new ids.
    void pressButton(eng::Button* b, eng::TouchPhase phase, int id = 5) {
        engine.events().queueTouch(
            phase, id, b->convertToWorldSpace({b->contentSize().width / 2, b->contentSize().height / 2}));
        engine.stepFrame();
    }
};

TEST_F(BattleTest, KillsToWinAndHeroValuesFollowTheProfile) {
    struct Case {
        int stage, mission, hero;
        int powerLevel, normalLevel, special1, special3, special4;
        int kills, life, normal, skill1, skill3, skill4;
    };
    // The first four rows use levels within the tables. In the last, normal level 6 and special 1
    // level 5 lie past the end and the zeros before the start; -1 marks a value that set-up must
    // leave alone.
    const Case cases[] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 9, 200, 60, 50, 200, 50},
        {5, 6, 1, 5, 5, 4, 5, 5, 28, 3000, 500, 150, 800, 200},
        {2, 3, 2, 3, 2, 2, 2, 3, 16, 1200, 80, 200, 500, 100},
        {3, 2, 3, 4, 3, 3, 4, 2, 14, 1800, 180, 100, 600, 80},
        // Levels outside the tables keep the defaults.
        {1, 1, 1, 0, 6, 5, 0, 0, 9, 1000, 60, 50, 200, -1},
    };
    for (const Case& c : cases) {
        // Levels are stored per hero, under keys such as "role1_power_level", and must be in place
        // before start reads them.
        const std::string r = "role" + std::to_string(c.hero) + "_";
        engine.store().setInt(r + "power_level", c.powerLevel);
        engine.store().setInt(r + "normorAttack_level", c.normalLevel);
        engine.store().setInt(r + "specialAttack_1_level", c.special1);
        engine.store().setInt(r + "specialAttack_3_level", c.special3);
        engine.store().setInt(r + "specialAttack_4_level", c.special4);
        // Set between battles, on the state itself: set-up keeps it when the level is out of range.
        bs.heroSkill_4_Damage = 12345;
        start(c.stage, c.mission, c.hero);
        // Packs the row into one number for failure messages: stage 2, mission 3, hero 2 shows as
        // 232.
        SCOPED_TRACE(c.stage * 100 + c.mission * 10 + c.hero);
        EXPECT_EQ(battle().needKillEnemyNumber, c.kills);
        EXPECT_EQ(battle().life_NewRole, c.life);
        EXPECT_EQ(battle().heroNomorAttackDamage, c.normal);
        EXPECT_EQ(battle().heroSkill_1_Damage, c.skill1);
        EXPECT_EQ(battle().heroSkill_3_Damage, c.skill3);
        // In the last row the marker must survive set-up; in the others it must have been
        // replaced, which also shows that nothing is carried over from the battle before.
        EXPECT_EQ(battle().heroSkill_4_Damage, c.skill4 < 0 ? 12345 : c.skill4);
        // The life bar's full length must match the hero's life, or the bar would show the wrong
        // share.
        EXPECT_EQ(battle().redNewBlood_pProgressView->getTotalProgress(), static_cast<float>(c.life));
        EXPECT_EQ(battle().enegy_NewRole, 200);
        EXPECT_EQ(battle().roleGameFighter->roleTypeIndex, c.hero);
        EXPECT_FLOAT_EQ(battle().roleMoveSpeed, 6.5f);
        EXPECT_EQ(battle().wave_Of_Enemy, 3);
    }
}

TEST_F(BattleTest, StageTableChoosesBackgroundMusicAndProps) {
    struct Case {
        int stage, mission;
        const char* background;
        const char* music; // null: none
        std::vector<std::pair<int, float>> props;
    };
    // Props are pairs of type and x in the order they are requested, and that order is compared
    // too: stage 2 mission 3 asks for x 880 before 180.
    const std::vector<Case> cases = {
        {1, 1, "battlescene1.jpg", "sound/bmg_fight1.mp3", {{2, 180}, {1, 880}, {2, 1500}}},
        {1, 2, "battlescene1_2.jpg", "sound/bmg_fight2.mp3", {{1, 180}, {2, 880}, {1, 1500}}},
        {2, 3, "battlescene2.jpg", "sound/bmg_fight3.mp3", {{2, 880}, {6, 180}, {1, 1500}}},
        {2, 4, "battlescene2_2.jpg", "sound/bmg_fight2.mp3", {{2, 180}, {1, 880}, {6, 1500}}},
        {3, 5, "battlescene3.jpg", "sound/bmg_fight4.mp3", {{16, 180}, {2, 880}, {15, 1500}}},
        {4, 6, "battlescene4_2.jpg", "sound/bmg_fight4.mp3", {}},
        {5, 1, "battlescene5.jpg", "sound/bmg_fight6.mp3", {}},
        {6, 2, "battlescene5.jpg", nullptr, {}},
    };
    for (const Case& c : cases) {
        // Calls pile up over the battles, so the log is emptied before each start; otherwise the
        // silent stage 6 would show the music of stage 5.
        audio().clearCalls();
        start(c.stage, c.mission, 1);
        SCOPED_TRACE(c.stage * 10 + c.mission);
        EXPECT_EQ(page->battleBgSprite->shownName(), c.background);
        std::string music;
        // Keeps the last music started. A call that does not loop gets a suffix, so it fails the
        // comparison even with the right file.
        for (const auto& call : audio().calls())
            if (call.op == "playMusic") music = call.file + (call.loop ? "" : " (once)");
        EXPECT_EQ(music, c.music ? c.music : "");
        std::vector<std::pair<int, float>> props;
        for (const BoxRequest& b : requestedBoxes())
            props.emplace_back(b.type, b.x);
        EXPECT_EQ(props, c.props);
    }
    // Music off: same stage, no music.
    audio().clearCalls();
    // The last argument turns music off; the three props must still be requested.
    start(1, 1, 1, false);
    EXPECT_EQ(page->battleBgSprite->shownName(), "battlescene1.jpg");
    for (const auto& call : audio().calls())
        EXPECT_NE(call.op, "playMusic");
    EXPECT_EQ(requestedBoxes().size(), 3u);
}

class WideBattleTest : public BattleTest {
protected:
    WideBattleTest() : BattleTest({1136, 640}) {}
};

TEST_F(WideBattleTest, HudFollowsTheVisibleWidthAndNothingIsMissing) {
    start(1, 1, 2);
    EXPECT_FLOAT_EQ(W(), 1136);
    struct Case {
        eng::Button* button;
        float fx, fy;
        const char* picture;
    };
    // Positions are fractions of the visible size, so the buttons spread with the width: the pause
    // button belongs at 568, 608 on 1136 x 640. Hero 2 is used, which shows in the role pictures
    // of three skills.
    const Case cases[] = {
        {battle().btn_new_pause.get(), 0.5f, 0.95f, "pasuebtn.png"},
        {battle().btn_new_atk_normor.get(), 0.92f, 0.16f, "atk_btn.png"},
        {battle().btn_new_skill_qigong.get(), 0.95f, 0.5f, "btn_skill_6.png"},
        {battle().btn_new_atk_skill_2.get(), 0.77f, 0.25f, "btn_skill_2_role_2.png"},
        {battle().btn_new_atk_skill_3.get(), 0.85f, 0.39f, "btn_skill_3_role_3.png"},
        {battle().btn_defence.get(), 0.8f, 0.58f, "btn_skill_3.png"},
        {battle().btn_enegy.get(), 0.62f, 0.08f, "btn_skill_4.png"},
        {battle().btn_new_atk_skill_1.get(), 0.72f, 0.08f, "btn_skill_1_role_2.png"},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.button->positionX(), c.fx * W()) << c.picture;
        EXPECT_FLOAT_EQ(c.button->positionY(), c.fy * H()) << c.picture;
        EXPECT_EQ(c.button->imageName(), c.picture);
    }
    EXPECT_EQ(battle().btn_new_pause->localZ(), 8201);
    EXPECT_EQ(battle().btn_new_atk_normor->localZ(), 6000);
    // The background must begin exactly at the left edge, leaving no gap on the wider screen.
    EXPECT_FLOAT_EQ(page->battleBgSprite->boundingBox().minX(), 0);
    EXPECT_FALSE(battle().label_comboNewNumber->visible());
    EXPECT_FALSE(battle().label_comboNewOnly->visible());
    EXPECT_EQ(battle().newGamePage_Label_MoneyTotal->string(), "5000");
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(engine.files().missing().empty()) << engine.files().missing().front();
}

TEST_F(BattleTest, WalkingRightScrollsTheWorldThenReachesTheEdge) {
    start(1, 1, 1);
    // Without enemies nothing can hit or stop the hero during the long walk.
    clearEnemies();
    const float bgW = page->battleBgSprite->contentSize().width;
    engine.events().queueTouch(eng::TouchPhase::Began, 1, knob());
    engine.events().queueTouch(eng::TouchPhase::Moved, 1, knob() + eng::Vec2{300, 0});
    float lastX = hero().positionX();
    bool scrolled = false;
    for (int i = 0; i < 600; ++i) {
        engine.stepFrame();
        ASSERT_GE(hero().positionX(), 0);
        ASSERT_LE(hero().positionX(), W());
        // The furthest the world may scroll is the background's width less the screen's; beyond
        // that the view would run past the picture.
        ASSERT_LE(battle().offSet_NewGame_ShoudBe_X, bgW - W());
        // Strictly between both ends, since the hero moves freely across the screen before
        // scrolling starts and after it stops. In between it stays near 0.65 W, which is 624 on
        // 960, give or take one step of 6.5.
        if (battle().offSet_NewGame_X > 0 && battle().offSet_NewGame_X < bgW - W()) {
            // While the world scrolls the hero holds its place in the zone.
            EXPECT_NEAR(hero().positionX(), 0.65f * W(), 6.5f);
            scrolled = true;
        }
        EXPECT_GE(hero().positionX(), lastX);
        lastX = hero().positionX();
    }
    // Guards the check inside the loop, which would pass unnoticed if the world had not scrolled
    // at all.
    EXPECT_TRUE(scrolled);
    EXPECT_FLOAT_EQ(battle().offSet_NewGame_X, bgW - W()); // snapped exactly, no oscillation
    EXPECT_FLOAT_EQ(hero().positionX(), W());
    EXPECT_EQ(battle().roleGameFighter->isMoveState, HeroState::Running);
    EXPECT_FLOAT_EQ(hero().scaleX(), 1);
    // The picture is placed by its middle: at offset 0 its left edge is at 0, and at the full
    // offset its right edge is at W.
    EXPECT_FLOAT_EQ(page->battleBgSprite->positionX(), bgW / 2 - battle().offSet_NewGame_X);
    EXPECT_FLOAT_EQ(battle().roleShadow->positionX(), hero().positionX());

    // Release: back to waiting, and toWait is asked every frame after.
    engine.events().queueTouch(eng::TouchPhase::Ended, 1, knob() + eng::Vec2{300, 0});
    engine.runFrames(2);
    EXPECT_FALSE(battle().isNewRockerMove);
    EXPECT_EQ(battle().roleGameFighter->isMoveState, HeroState::Waiting);
}

TEST_F(BattleTest, VerticalWalkStaysInTheBandAndStraightUpDoesNotTurnOrRun) {
    start(1, 1, 1);
    // Straight up from waiting: no turn, no run, so no vertical move either.
    const float y0 = hero().positionY();
    // A drag straight up has no sideways part, and that part is what sets the hero running; the
    // next drag leans 50 to the right and does move it upwards.
    engine.events().queueTouch(eng::TouchPhase::Began, 1, knob());
    engine.events().queueTouch(eng::TouchPhase::Moved, 1, knob() + eng::Vec2{0, 200});
    engine.runFrames(10);
    EXPECT_EQ(battle().roleGameFighter->isMoveState, HeroState::Waiting);
    EXPECT_FLOAT_EQ(hero().positionY(), y0);

    // Diagonally up, then down: the hero stays within [80, 0.35 H + one step].
    engine.events().queueTouch(eng::TouchPhase::Moved, 1, knob() + eng::Vec2{50, 200});
    float highest = 0;
    for (int i = 0; i < 200; ++i) {
        engine.stepFrame();
        // Taken on every frame, because the final position alone would hide an overshoot that was
        // corrected later.
        highest = std::max(highest, hero().positionY());
    }
    EXPECT_GE(highest, 0.35f * H() - 1);
    // The top may be passed by one step: 0.35 H is 224 here, so up to 230.5 is accepted. The
    // bottom is exact at 80.
    EXPECT_LE(highest, 0.35f * H() + 6.5f);
    engine.events().queueTouch(eng::TouchPhase::Moved, 1, knob() + eng::Vec2{-50, -200});
    engine.runFrames(200);
    EXPECT_FLOAT_EQ(hero().positionY(), 80);
    EXPECT_FLOAT_EQ(hero().scaleX(), -1);
    // Depth follows height, so that a figure lower on the screen is drawn in front: 640 - 80 - 100
    // gives 460 at the bottom of the band.
    EXPECT_EQ(battle().roleGameFighter->localZ(), static_cast<int>(H() - 80 - 100));
}

TEST_F(BattleTest, EnergyButtonsFollowTheRule) {
    start(1, 1, 1);
    struct Case {
        int energy;
        bool qigong, skill2, skill1, skill3;
    };
    // The rows sit on both sides of each threshold: 150 for qigong, 50 for skill 3, and 25 for
    // skills 1 and 2.
    const Case cases[] = {{200, true, true, true, true},    {150, true, true, true, true},
                          {149, false, true, true, true},   {50, false, true, true, true},
                          {49, false, true, true, false},   {25, false, true, true, false},
                          {24, false, false, false, false}, {0, false, false, false, false}};
    for (const Case& c : cases) {
        battle().enegy_NewRole = c.energy;
        // Writing the energy directly does not refresh the buttons, so the update is called by
        // hand. The cast relies on the fighter being a direct child of the page.
        static_cast<NewGamePage*>(battle().roleGameFighter->parent())->updateAllButtonState();
        EXPECT_EQ(battle().btn_new_skill_qigong->isEnabled(), c.qigong) << c.energy;
        EXPECT_EQ(battle().btn_new_atk_skill_2->isEnabled(), c.skill2) << c.energy;
        EXPECT_EQ(battle().btn_new_atk_skill_1->isEnabled(), c.skill1) << c.energy;
        EXPECT_EQ(battle().btn_new_atk_skill_3->isEnabled(), c.skill3) << c.energy;
    }
}

TEST_F(BattleTest, SkillTwoWithExactlyTwentyFiveEnergyDisablesAllFour) {
    start(1, 1, 1);
    // Exactly the price of skill 2: the press must be accepted and leave 0, not be refused.
    battle().enegy_NewRole = 25;
    pressButton(battle().btn_new_atk_skill_2.get(), eng::TouchPhase::Began);
    EXPECT_EQ(battle().enegy_NewRole, 0);
    EXPECT_EQ(battle().roleGameFighter->isMoveState, HeroState::Skill2);
    EXPECT_FLOAT_EQ(battle().blueNewEnegy_pProgressView->getCurrentProgress(), 0);
    for (eng::Button* b : {battle().btn_new_skill_qigong.get(), battle().btn_new_atk_skill_1.get(),
                           battle().btn_new_atk_skill_2.get(), battle().btn_new_atk_skill_3.get()})
        EXPECT_FALSE(b->isEnabled());
    // Pressing during the attack costs nothing.
    battle().enegy_NewRole = 100;
    static_cast<NewGamePage*>(battle().roleGameFighter->parent())->updateAllButtonState();
    // With 100 energy the skill is affordable, so the unchanged amount shows that the running
    // attack blocks it. Finger 5 is still down, hence id 6.
    pressButton(battle().btn_new_atk_skill_1.get(), eng::TouchPhase::Began, 6);
    EXPECT_EQ(battle().enegy_NewRole, 100);
}

TEST_F(BattleTest, ChargingRefillsEnergyAndReenablesButtons) {
    start(1, 1, 1);
    battle().enegy_NewRole = 20;
    static_cast<NewGamePage*>(battle().roleGameFighter->parent())->updateAllButtonState();
    ASSERT_FALSE(battle().btn_new_atk_skill_2->isEnabled());
    pressButton(battle().btn_enegy.get(), eng::TouchPhase::Began);
    EXPECT_TRUE(battle().roleGameFighter->isChongNeng);
    engine.runFrames(9);
    // One point per frame: the press runs the first frame and these nine follow, so 20 becomes 30.
    // That passes the 25 of skill 2 but not the 50 of skill 3.
    EXPECT_EQ(battle().enegy_NewRole, 30);
    EXPECT_TRUE(battle().btn_new_atk_skill_2->isEnabled());
    EXPECT_FALSE(battle().btn_new_atk_skill_3->isEnabled());
    pressButton(battle().btn_enegy.get(), eng::TouchPhase::Ended);
    EXPECT_FALSE(battle().roleGameFighter->isChongNeng);
    const int after = battle().enegy_NewRole;
    engine.runFrames(5);
    EXPECT_EQ(battle().enegy_NewRole, after);
    // Charging tops out at 200.
    battle().enegy_NewRole = 199;
    pressButton(battle().btn_enegy.get(), eng::TouchPhase::Began);
    // Together with the press this is six frames, which would reach 205 without the limit.
    engine.runFrames(5);
    EXPECT_EQ(battle().enegy_NewRole, 200);
}

TEST_F(BattleTest, NormalAttackChainAndItsWindow) {
    start(1, 1, 1);
    std::vector<int> steps;
    for (int press = 0; press < 6; ++press) {
        pressButton(battle().btn_new_atk_normor.get(), eng::TouchPhase::Began, 10 + press);
        steps.push_back(battle().roleGameFighter->norAtkStep);
        // Let the attack end, within the 100-frame window.
        for (int i = 0; i < 90 && battle().roleGameFighter->isAttacking; ++i)
            engine.stepFrame();
        // Stops the test if the attack outlasts the 90 frames, since a press during an attack
        // would say nothing about the chain.
        ASSERT_FALSE(battle().roleGameFighter->isAttacking);
    }
    // The chain has five attacks and the sixth press wraps round to 1.
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 1}));
    // A pause longer than the window starts again at attack 1.
    pressButton(battle().btn_new_atk_normor.get(), eng::TouchPhase::Began, 30);
    ASSERT_EQ(battle().roleGameFighter->norAtkStep, 2);
    // Longer than the attack and its window together need, so the step falls back to 0 and the
    // next press begins at 1.
    engine.runFrames(120);
    EXPECT_EQ(battle().roleGameFighter->norAtkStep, 0);
    pressButton(battle().btn_new_atk_normor.get(), eng::TouchPhase::Began, 31);
    EXPECT_EQ(battle().roleGameFighter->norAtkStep, 1);
}

TEST_F(BattleTest, SkillOneFiresABeamThatLivesItsFrames) {
    start(1, 1, 1);
    pressButton(battle().btn_new_skill_qigong.get(), eng::TouchPhase::Began);
    // The beam costs 150 of the 200 energy a battle starts with.
    EXPECT_EQ(battle().enegy_NewRole, 50);
    ASSERT_EQ(battle().roleNewGameSkillList.size(), 1u);
    // Borrowed from the battle's list, so it must not be used once the loop below has seen the
    // beam dropped.
    RoleSkill* beam = battle().roleNewGameSkillList[0].get();
    EXPECT_EQ(beam->skillKind, 21);
    EXPECT_EQ(beam->parent(), page);
    EXPECT_EQ(beam->localZ(), 666);
    // Cut to a whole number as in the battle: 0.5 * 960 - 630 gives -150, so the beam's anchor
    // lies left of the screen.
    EXPECT_FLOAT_EQ(beam->roleSkill_Sprite->positionX(),
                    static_cast<float>(static_cast<int>(0.5f * W() - 630)));
    // 20 frames of 0.06 s: 1.2 s of frame time, 48 steps; the battle then drops it.
    int steps = 1;
    // The count begins at 1 because the press already ran a frame; the limit of 200 ends the loop
    // if the beam is never dropped.
    while (!battle().roleNewGameSkillList.empty() && steps < 200) {
        engine.stepFrame();
        ++steps;
    }
    EXPECT_TRUE(battle().roleNewGameSkillList.empty());
    // 1.2 s over 48 steps means 0.025 s a step; one step of slack allows for rounding at the last
    // frame.
    EXPECT_NEAR(steps, 48, 1);
}

TEST_F(BattleTest, CameraTargetIsClampedToTheBackground) {
    start(1, 1, 1);
    const float bgW = page->battleBgSprite->contentSize().width;
    // The target is set out of range by hand, and the next frame must bring it back to the nearest
    // end.
    battle().offSet_NewGame_ShoudBe_X = 100000;
    engine.stepFrame();
    EXPECT_FLOAT_EQ(battle().offSet_NewGame_ShoudBe_X, bgW - W());
    battle().offSet_NewGame_ShoudBe_X = -50;
    engine.stepFrame();
    EXPECT_FLOAT_EQ(battle().offSet_NewGame_ShoudBe_X, 0);
    EXPECT_FLOAT_EQ(battle().offSet_NewGame_ShoudBe_Y, 0);
    // The camera lands exactly on its target.
    battle().offSet_NewGame_ShoudBe_X = 100;
    battle().offSet_NewGame_X = 0;
    std::vector<float> path;
    for (int i = 0; i < 10; ++i) {
        engine.stepFrame();
        path.push_back(battle().offSet_NewGame_X);
    }
    // The camera moves 15 a frame and jumps the rest once it is close: at 60, with 40 to go, it
    // still takes a normal step, but from 75 it covers the last 25 at once. The repeated 100 shows
    // that it then rests without swinging back.
    EXPECT_EQ(path, (std::vector<float>{15, 30, 45, 60, 75, 100, 100, 100, 100, 100}));
}

} // namespace
