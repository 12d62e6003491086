/*
 * Plays battles to their pauses, defeats and victories in a simulated engine and checks what the
 * player is then offered. Each test sets up the key-value store, opens a battle page, triggers an
 * ending by a tap or a direct call, and steps frames before it looks at the panels, the recorded
 * host calls and the stored values. The store has to be filled before a page is created, because
 * the page takes its hero and mission from there. Replacing the scene makes a new page, so the
 * page pointer must be fetched again before the next step.
 */
#include "game_fixture.h"
#include "live_battle.h"

#include <engine/button.h>
#include <engine/director.h>
#include <engine/kv_store.h>
#include <engine/menu_focus.h>
#include <engine/sprite.h>

#include "app/SceneFlow.h"
#include "battle/NewGamePage.h"
#include "battle/state.h"
#include "fighters/RoleFighterObject.h"
#include "host/AdmobHelper.h"
#include "host/RecordingHost.h"
#include "meta/CareUserPage.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"

namespace {

// Holds the recording host and the current page for the tests below. The page is borrowed from the
// running scene, so after a scene change the old pointer must not be used.
class EndOfBattleTest : public GameFixture {
protected:
    // The host is registered before a page exists, so calls made while a battle is being set up
    // are recorded too.
    EndOfBattleTest() {
        engine.files().addSearchPath("res");
        setHostActivity(&host);
    }
    // The destructor body runs before the members are destroyed, so the registered pointer is
    // cleared while the host it names still exists.
    ~EndOfBattleTest() override { setHostActivity(nullptr); }

    // Opens the first battle of a test. The hero index is stored before the page is created, and
    // one frame is stepped before the page is handed out. The cast relies on the page being the
    // first child of its scene. Tests that need a further battle use replaceScene instead and
    // repeat the last steps themselves.
    NewGamePage* start(int hero = 1) {
        engine.store().setInt("role_choose_index", hero);
        auto sc = NewGamePage::createNewGamePage();
        engine.director().runWithScene(sc);
        engine.stepFrame();
        page = static_cast<NewGamePage*>(sc->children()[0].get());
        return page;
    }
    // The button titled `title` among the children of `panel`.
    eng::Button* buttonOf(eng::Node* panel, const std::string& title) {
        // Only direct children are searched, and the cast skips those that are not buttons. The
        // result is borrowed from the panel, and null means that no button has this title.
        for (const auto& c : panel->children())
            if (auto* b = dynamic_cast<eng::Button*>(c.get()); b && b->titleText() == title) return b;
        return nullptr;
    }
    // Taps the middle of a button through the touch input, so the press takes the same way as a
    // player's. A null button fails the test, but the assertion leaves only this helper: the
    // caller runs on.
    void tapButton(eng::Button* b, int id = 40) {
        ASSERT_NE(b, nullptr);
        // Half the content size is the middle in the button's own coordinates, (50, 20) for a
        // button of 100 by 40. The conversion then accounts for where its parents have put it.
        const eng::Vec2 at =
            b->convertToWorldSpace({b->contentSize().width / 2, b->contentSize().height / 2});
        tapAt(at, id);
    }
    // Result panels share z 30000 with the pause panel, so the picture name is needed to tell them
    // apart. Null means no such panel is on the page.
    eng::Node* panelWithPicture(const std::string& picture) {
        for (const auto& c : page->children())
            if (c->localZ() == 30000 && c->lookName() == picture) return c.get();
        return nullptr;
    }
    // Uses the combo counter as a clock of the battle loop: it advances while the loop updates, so
    // a difference of 0 over some frames means that the loop stands still.
    int updatesIn(int frames) {
        const int before = battle().comboNewNumberCount;
        engine.runFrames(frames);
        return battle().comboNewNumberCount - before;
    }

    RecordingHost host;
    NewGamePage* page = nullptr;
};

// Pausing must halt the loop while the director keeps running frames, and resuming must remove the
// panel as well as clear the flag.
TEST_F(EndOfBattleTest, PauseStopsTheLoopAndResumeRestartsIt) {
    start();
    tapButton(battle().btn_new_pause.get());
    ASSERT_NE(battle().gameNewPasue, nullptr);
    EXPECT_EQ(battle().gameNewPasue->localZ(), 30000);
    EXPECT_TRUE(battle().isGameNewPasue);
    EXPECT_EQ(updatesIn(10), 0);
    // The sound button reads SOUND OFF here because the sound is on when the battle starts.
    for (const char* t : {"MENU", "RETRY", "SOUND OFF", "RESUME"})
        EXPECT_NE(buttonOf(battle().gameNewPasue.get(), t), nullptr) << t;
    // A second press while paused does nothing.
    eng::Node* panel = battle().gameNewPasue.get();
    tapButton(battle().btn_new_pause.get(), 41);
    // The same pointer as before shows that the second press neither closed the panel nor put a
    // new one in its place.
    EXPECT_EQ(battle().gameNewPasue, panel);
    tapButton(buttonOf(battle().gameNewPasue.get(), "RESUME"));
    EXPECT_FALSE(battle().isGameNewPasue);
    EXPECT_EQ(battle().gameNewPasue, nullptr);
    EXPECT_GT(updatesIn(10), 0);
}

// The title names what the next press will do, not the present state: SOUND OFF is shown while the
// sound is on.
TEST_F(EndOfBattleTest, SoundSwitchFlipsBothAndSavesEachTime) {
    start();
    tapButton(battle().btn_new_pause.get());
    eng::Button* sw = battle().btn_new_sound.get();
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->titleText(), "SOUND OFF");
    tapButton(sw);
    EXPECT_EQ(sw->titleText(), "SOUND ON");
    EXPECT_FALSE(DateSave::isPlayEffect);
    EXPECT_FALSE(DateSave::isPlayBMG);
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check. The same holds for the false fallback after the second press.
    EXPECT_FALSE(engine.store().getBool("isPlayEffect", true));
    tapButton(sw);
    EXPECT_EQ(sw->titleText(), "SOUND OFF");
    EXPECT_TRUE(DateSave::isPlayEffect && DateSave::isPlayBMG);
    EXPECT_TRUE(engine.store().getBool("isPlayBMG", false));
}

TEST_F(EndOfBattleTest, RetryStopsEverySoundAndStartsTheSameMission) {
    engine.store().setInt("nowPlayBigStageNumber", 3);
    engine.store().setInt("nowPlayLittleMissionNumber", 4);
    start();
    tapButton(battle().btn_new_pause.get());
    // Drops the sounds played so far, so that index 0 is the first call caused by the RETRY press.
    audio().clearCalls();
    tapButton(buttonOf(battle().gameNewPasue.get(), "RETRY"));
    ASSERT_GE(audio().calls().size(), 2u);
    EXPECT_EQ(audio().calls()[0].op, "stopAllEffects");
    EXPECT_EQ(audio().calls()[1].op, "stopMusic");
    EXPECT_EQ(engine.director().transition().kind, eng::TransitionKind::ShrinkOutIn);
    // Lets the transition run out. Before that the running scene need not be the new battle, and
    // the lookup below depends on it.
    engine.runFrames(41);
    auto* next = dynamic_cast<NewGamePage*>(engine.director().runningScene()->children()[0].get());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, page);
    // For stage 3 and mission 4 this gives 3 + 12 + 5 = 20 enemies, so the new battle has kept the
    // mission that was being played.
    EXPECT_EQ(battle().needKillEnemyNumber, 3 + 3 * 4 + 5);
}

// Loses one battle with each of three heroes, whose defeat panels differ in their picture. Each
// round checks the panel, the saved money and the single ad call, then tries to lose again.
TEST_F(EndOfBattleTest, DefeatStopsTheLoopForGoodAndOffersUpgradeAndRetry) {
    struct Case {
        int hero;
        const char* picture;
    };
    for (const Case& c : {Case{1, "result_loose.png"}, Case{2, "result_loose_role_2.png"},
                          Case{3, "result_loose_role_3.png"}}) {
        // Only the first round finds no running scene and goes through start(); later rounds
        // replace the finished battle and fetch the new page.
        if (engine.director().runningScene()) {
            engine.store().setInt("role_choose_index", c.hero);
            engine.director().replaceScene(NewGamePage::createNewGamePage());
            engine.stepFrame();
            page = static_cast<NewGamePage*>(engine.director().runningScene()->children()[0].get());
        } else {
            start(c.hero);
        }
        // Forgets the calls of the previous round and of the page's setup, so the list below holds
        // this defeat's calls alone.
        host.clear();
        DateSave::money = 777; // picked up in this battle, saved by the defeat
        page->runDefeatSequence();
        EXPECT_TRUE(battle().isGameNewPasue);
        EXPECT_TRUE(battle().roleGameFighter->isBeHited);
        EXPECT_EQ(engine.store().getInt("money", 0), 777);
        EXPECT_EQ(host.callNames(), std::vector<std::string>{"showAdGame"});
        eng::Node* panel = panelWithPicture(c.picture);
        ASSERT_NE(panel, nullptr) << c.picture;
        EXPECT_NE(buttonOf(panel, "UPGRADE"), nullptr);
        EXPECT_NE(buttonOf(panel, "RETRY"), nullptr);
        EXPECT_EQ(updatesIn(10), 0);
        // A second blow in the same frame must not lose the battle again.
        battle().life_NewRole = 0;
        // Judging the battle with no life left would normally begin a defeat. One panel and one ad
        // call afterwards show that the sequence did not run twice.
        page->JudgeGameState();
        int panels = 0;
        for (const auto& child : page->children())
            panels += child->localZ() == 30000 ? 1 : 0;
        EXPECT_EQ(panels, 1);
        EXPECT_EQ(host.callNames(), std::vector<std::string>{"showAdGame"});
        // The pause button does nothing after a defeat.
        tapButton(battle().btn_new_pause.get(), 50);
        EXPECT_EQ(battle().gameNewPasue, nullptr);
    }
}

// A fallen hero stays down: no action button stands him up behind the defeat panel.
TEST_F(EndOfBattleTest, AfterADefeatTheControlsDoNothing) {
    // The defeat comes from a real hit here rather than from a direct call, so the hero goes
    // through his fall before the buttons are tried.
    start();
    // Plenty of energy is given so that a skill would have something to spend; the unchanged 200
    // at the end of each round shows that none was used.
    battle().enegy_NewRole = 200;
    battle().life_NewRole = 1;
    page->doSometingWithHitHero(1000);
    ASSERT_TRUE(battle().isGameNewPasue);
    RoleFighterObject& role = *battle().roleGameFighter;
    const int state = role.isMoveState;
    for (eng::Button* b :
         {battle().btn_new_atk_normor.get(), battle().btn_new_skill_qigong.get(),
          battle().btn_new_atk_skill_1.get(), battle().btn_new_atk_skill_2.get(),
          battle().btn_new_atk_skill_3.get(), battle().btn_defence.get(), battle().btn_enegy.get()}) {
        ASSERT_NE(b, nullptr);
        SCOPED_TRACE(b->name());
        const eng::Vec2 at =
            b->convertToWorldSpace({b->contentSize().width / 2, b->contentSize().height / 2});
        // Press and release are sent apart, with frames between and after, so that an action bound
        // to holding or to letting go would show as well. Both carry the same touch id, which
        // makes them one touch.
        engine.events().queueTouch(eng::TouchPhase::Began, 60, at);
        engine.runFrames(3);
        engine.events().queueTouch(eng::TouchPhase::Ended, 60, at);
        engine.runFrames(20);
        EXPECT_EQ(role.actionTimeline->currentAnimation(), "roledown");
        EXPECT_EQ(role.isMoveState, state);
        EXPECT_FALSE(role.isChongNeng);
        EXPECT_EQ(battle().enegy_NewRole, 200);
    }
}

// A victory keeps the battle loop running, unlike a defeat. The rating prompt depends on how far
// the player has unlocked missions and on whether he has already answered.
TEST_F(EndOfBattleTest, VictoryUnlocksKeepsTheLoopAndOffersTheRatingOnlyWhenDue) {
    struct Case {
        int unlockedMission;
        bool answered;
        bool prompt;
    };
    // With mission 1 unlocked there is no prompt yet; with 2 or 5 it appears; with 3 it stays away
    // because the answer is already stored.
    const Case cases[] = {{1, false, false}, {2, false, true}, {5, false, true}, {3, true, false}};
    for (const Case& c : cases) {
        engine.store().setInt("unlockBigStageNumber", 1);
        engine.store().setInt("unlockLittleMissionNumber", c.unlockedMission);
        engine.store().setInt("nowPlayBigStageNumber", 1);
        // The mission played is the newest one unlocked, so winning it opens the next: 2 becomes
        // 3. Winning an older mission would not test the unlocking.
        engine.store().setInt("nowPlayLittleMissionNumber", c.unlockedMission);
        engine.store().setBool("isHasShowUserCare", c.answered);
        if (engine.director().runningScene()) {
            engine.director().replaceScene(NewGamePage::createNewGamePage());
            engine.stepFrame();
            page = static_cast<NewGamePage*>(engine.director().runningScene()->children()[0].get());
        } else {
            start();
        }
        page->runVictorySequence();
        SCOPED_TRACE(c.unlockedMission);
        EXPECT_FALSE(battle().isGameNewPasue);
        EXPECT_GT(updatesIn(5), 0);
        EXPECT_EQ(battle().rateGamePageUi != nullptr, c.prompt);
        if (battle().rateGamePageUi) {
            EXPECT_EQ(battle().rateGamePageUi->localZ(), 888888);
        }
        eng::Node* panel = panelWithPicture("result_win.png");
        ASSERT_NE(panel, nullptr);
        EXPECT_NE(buttonOf(panel, "UPGRADE"), nullptr);
        EXPECT_NE(buttonOf(panel, "CONTINUE"), nullptr);
        EXPECT_EQ(engine.store().getInt("unlockLittleMissionNumber", 0), c.unlockedMission + 1);
    }
}

// Goes through the three answers to the prompt, each in a new battle: OK with stars, OK without a
// star, and No. The callbacks are called directly with a null sender and event, so they must not
// need either.
TEST_F(EndOfBattleTest, RatingOkAndNo) {
    engine.store().setInt("unlockLittleMissionNumber", 3);
    engine.store().setInt("nowPlayLittleMissionNumber", 1);
    start();
    page->runVictorySequence();
    ASSERT_NE(battle().rateGamePageUi, nullptr);
    battle().rateGamePageUi->starNumber = 5;
    host.clear();
    page->btnGameRateOkCallback(nullptr, eng::TouchPhase::Ended, nullptr);
    EXPECT_EQ(battle().rateGamePageUi, nullptr);
    EXPECT_TRUE(engine.store().getBool("isHasShowUserCare", false));
    // With five stars the answer is stored at once and the host gets a single call.
    EXPECT_EQ(host.callNames(), std::vector<std::string>{"custermCareJni"});

    // No star: answered only once the thank-you picture has faded.
    engine.store().setBool("isHasShowUserCare", false);
    engine.director().replaceScene(NewGamePage::createNewGamePage());
    engine.stepFrame();
    page = static_cast<NewGamePage*>(engine.director().runningScene()->children()[0].get());
    page->runVictorySequence();
    ASSERT_NE(battle().rateGamePageUi, nullptr);
    page->btnGameRateOkCallback(nullptr, eng::TouchPhase::Ended, nullptr);
    EXPECT_FALSE(engine.store().getBool("isHasShowUserCare", false));
    // Outlasts the fade of the picture. The check just before shows that the answer is not yet
    // stored at the press itself.
    engine.runFrames(81);
    EXPECT_TRUE(engine.store().getBool("isHasShowUserCare", false));

    // No: nothing saved, and the prompt comes back next time.
    engine.store().setBool("isHasShowUserCare", false);
    engine.director().replaceScene(NewGamePage::createNewGamePage());
    engine.stepFrame();
    page = static_cast<NewGamePage*>(engine.director().runningScene()->children()[0].get());
    page->runVictorySequence();
    ASSERT_NE(battle().rateGamePageUi, nullptr);
    page->btnGameRateNoCallback(nullptr, eng::TouchPhase::Ended, nullptr);
    EXPECT_EQ(battle().rateGamePageUi, nullptr);
    EXPECT_FALSE(engine.store().getBool("isHasShowUserCare", false));
}

// Every panel of the battle by keys and pad buttons, as the driver's key and pad lines send
// them: where the focus starts, where a move and a press lead, what back does.
TEST_F(EndOfBattleTest, ThePanelsByKeysAndPad) {
    // Describes the focused button by its title, or by its picture when it has none, as with the
    // stars and the OK button of the rating prompt. It gives "none" when nothing is focused or the
    // focus is not on a button.
    auto focusedTitle = [] {
        const auto* b = dynamic_cast<const eng::Button*>(eng::menuFocus().focused());
        return b ? (b->titleText().empty() ? b->imageName() : b->titleText()) : std::string("none");
    };
    struct Case {
        const char* what;
        int unlockedMission; // 2 and more: the rating prompt comes with the victory
        std::function<void(NewGamePage&)> open;
        const char* first;
        std::vector<std::pair<const char*, const char*>>
            keys; // key, then the focused title (null: the page left)
        std::function<bool()> done;
        const char* pageAfter; // the page once a second has passed
    };
    auto pause = [this](NewGamePage&) { tapButton(battle().btn_new_pause.get()); };
    // True only while the scene change is under way, so it has to be asked right after the last
    // key and before the frames that finish it.
    auto leaving = [this] { return engine.director().isInTransition(); };
    // The first direction key only makes the focus visible and the second one moves it, which is
    // why Down gives RESUME and then SOUND OFF. Return, Escape and the pad buttons act at once,
    // without that extra press.
    const Case cases[] = {
        {"pause: back resumes",
         1,
         pause,
         "RESUME",
         {{"Escape", "none"}},
         [this] { return !battle().isGameNewPasue && battle().gameNewPasue == nullptr; },
         "NewGamePage"},
        {"pause: the sound switch",
         1,
         pause,
         "RESUME",
         {{"Down", "RESUME"}, {"Down", "SOUND OFF"}, {"Pad a", "SOUND ON"}},
         [] { return !DateSave::isPlayEffect; },
         "NewGamePage"},
        {"pause: over to MENU",
         1,
         pause,
         "RESUME",
         {{"Left", "RESUME"}, {"Left", "MENU"}, {"Return", nullptr}},
         leaving,
         "RoleChoosePage"},
        {"defeat: back takes the way to the roster",
         1,
         [](NewGamePage& p) { p.runDefeatSequence(); },
         "RETRY",
         {{"Pad b", nullptr}},
         leaving,
         "RoleChoosePage"},
        {"defeat: retry",
         1,
         [](NewGamePage& p) { p.runDefeatSequence(); },
         "RETRY",
         {{"Space", nullptr}},
         leaving,
         "NewGamePage"},
        {"victory: back continues",
         1,
         [](NewGamePage& p) { p.runVictorySequence(); },
         "CONTINUE",
         {{"Escape", nullptr}},
         leaving,
         "RoleChoosePage"},
        {"victory with the rating prompt: a star, then no",
         3,
         [](NewGamePage& p) { p.runVictorySequence(); },
         "user_ui/btn_ok.png",
         {{"Up", "user_ui/btn_ok.png"},
          {"Up", "user_ui/star_bg.png"},
          {"Return", "user_ui/star.png"},
          {"Escape", "CONTINUE"}},
         [this] { return battle().rateGamePageUi == nullptr; },
         "NewGamePage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one store, so each sets its values again; the sound case, for example,
        // switches off the effects that later cases expect to be on.
        engine.store().setInt("unlockBigStageNumber", 1);
        engine.store().setInt("unlockLittleMissionNumber", c.unlockedMission);
        engine.store().setInt("nowPlayLittleMissionNumber", 1);
        engine.store().setBool("isHasShowUserCare", false);
        engine.store().setBool("isPlayEffect", true);
        engine.director().replaceScene(NewGamePage::createNewGamePage());
        engine.stepFrame();
        page = static_cast<NewGamePage*>(engine.director().runningScene()->children()[0].get());
        // Hides the focus mark that an earlier case may have left visible, so that the first
        // direction key again only reveals it.
        eng::menuFocus().setShown(false);
        EXPECT_EQ(eng::menuFocus().focused(), nullptr) << "a battle with no panel has no focus";
        c.open(*page);
        // The focus is read one frame after the panel opens, and after each key as well, since
        // queued input is handled when a frame is stepped.
        engine.stepFrame();
        EXPECT_EQ(focusedTitle(), c.first);
        for (const auto& [key, then] : c.keys) {
            engine.events().queueKey(key, true);
            engine.events().queueKey(key, false);
            engine.stepFrame();
            // A null title marks a key that leaves the page, where no focused button is expected.
            if (then) {
                EXPECT_EQ(focusedTitle(), then) << "after " << key;
            }
        }
        EXPECT_TRUE(c.done());
        // Gives a scene change time to finish, so that the page type is read from the scene
        // arrived at. Cases that stay in the battle must still be there.
        engine.runFrames(45);
        EXPECT_EQ(SceneFlow::runningPageType(), c.pageAfter);
    }
}

} // namespace
