// The options page as a player meets it: opened from the title's gear or with F1 over any
// page (a battle pauses first), it hides the page below until BACK, binds a pressed key or
// controller button, refuses one another control holds, and every button does what it says.
#include "../battle/battle_fixture.h"

#include <engine/button.h>
#include <engine/director.h>
#include <engine/label.h>
#include <engine/node_finder.h>
#include <engine/virtual_controls.h>

#include "app/AppDelegate.h"
#include "app/FirstPage.h"
#include "battle/input_bindings.h"
#include "meta/OptionsPage.h"
#include "profile/GameOptions.h"

namespace {

// Options are global to the process, so the constructor loads them from this test's store and the
// destructor clears them again. The key handler goes in here because the tests open the page with
// F1 through the engine's event queue.
class OptionsPageTest : public BattleFixture {
protected:
    OptionsPageTest() {
        gameOptions::load(engine.store());
        engine.events().setAppKeyHandler(&OptionsPage::appKey);
    }
    ~OptionsPageTest() override {
        // A page left open by a test is closed first. Loading an empty store then drops the
        // changed volumes and bindings, so the next test starts from the defaults.
        if (OptionsPage* open = OptionsPage::current()) open->close();
        eng::MemoryStore fresh;
        gameOptions::load(fresh);
    }
    void showTitle() {
        engine.director().runWithScene(FirstPage::createFirstPageScene());
        engine.stepFrame();
    }
    // Taps the visible button with that picture or title.
    void tap(const std::string& look) {
        // ASSERT_NE returns from this helper only, so the test goes on after a failed lookup. The
        // streamed look tells which tap it was.
        eng::Node* n = eng::findVisibleByLook(look);
        ASSERT_NE(n, nullptr) << look;
        // Half the width and height in the node's own space is its centre, which the conversion
        // turns into the world point to touch.
        tapAt(n->convertToWorldSpace({n->contentSize().width / 2, n->contentSize().height / 2}));
    }
    // Press and release are both queued before the one frame, so no key stays held for the next
    // call.
    void key(const std::string& name) {
        engine.events().queueKey(name, true);
        engine.events().queueKey(name, false);
        engine.stepFrame();
    }
    // The text "(closed)" makes a comparison fail readably instead of reading through a null page.
    std::string message() { return OptionsPage::current() ? OptionsPage::current()->message() : "(closed)"; }
};

TEST_F(OptionsPageTest, TheGearOpensThePageOverTheTitleAndBackPutsTheTitleBack) {
    showTitle();
    ASSERT_NE(eng::findVisibleByLook("btn_first.png"), nullptr);
    tap("options/btn_options.png");
    ASSERT_NE(OptionsPage::current(), nullptr);
    EXPECT_EQ(eng::findVisibleByLook("btn_first.png"), nullptr) << "the title hides under the page";
    EXPECT_EQ(eng::findVisibleByLook("options/btn_options.png"), nullptr);
    tap("BACK");
    EXPECT_EQ(OptionsPage::current(), nullptr);
    EXPECT_NE(eng::findVisibleByLook("btn_first.png"), nullptr);
    key("F1");
    EXPECT_NE(OptionsPage::current(), nullptr);
    key("Escape");
    EXPECT_EQ(OptionsPage::current(), nullptr) << "Escape closes the page";
}

TEST_F(OptionsPageTest, EverySettingsButtonChangesItsOption) {
    showTitle();
    key("F1");
    struct Case {
        const char* button;
        std::function<bool()> changed;
    };
    // The rows run in order on one page and build on each other: EFFECTS - takes 100 to 90, and
    // EFFECTS + brings it back to 100. Toggle titles carry their state, so each is looked up by
    // the title it has before its tap.
    const Case cases[] = {
        {"MUSIC -", [] { return gameOptions::current().musicVolume == 90; }},
        {"EFFECTS -", [] { return gameOptions::current().effectsVolume == 90; }},
        {"EFFECTS +", [] { return gameOptions::current().effectsVolume == 100; }},
        {"FULL SCREEN: OFF", [] { return gameOptions::current().fullScreen; }},
        {"SCREEN SHAKE: ON", [] { return !gameOptions::current().screenShake; }},
        {"GENTLE ENEMIES: OFF", [] { return gameOptions::current().gentleEnemies; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        tap(c.button);
        EXPECT_TRUE(c.changed());
    }
    EXPECT_NE(eng::findVisibleByLook("MUSIC 90%"), nullptr);
    EXPECT_NE(eng::findVisibleByLook("SCREEN SHAKE: OFF"), nullptr) << "the titles follow";
    // The option is kept in percent and the audio level as a fraction, so 90 arrives as 0.9.
    EXPECT_FLOAT_EQ(engine.audio().levels().music, 0.9f);
}

TEST_F(OptionsPageTest, APressedKeyIsBoundAndOneInUseIsRefused) {
    showTitle();
    key("F1");
    // Key buttons are found by the key they show, so this lookup works only while attack is bound
    // to J.
    tap("J"); // attack's key button
    EXPECT_EQ(OptionsPage::current()->waitingKey(), BattleControl::Attack);
    EXPECT_NE(eng::findVisibleByLook("press a key"), nullptr);
    // A refused key leaves the binding at J, and the button shows J again, which lets the next tap
    // find it by that title.
    key("K");
    EXPECT_EQ(message(), "K is already Guard's key");
    EXPECT_EQ(gameOptions::keysOf(BattleControl::Attack), std::vector<std::string>{"J"});
    tap("J");
    key("H");
    EXPECT_EQ(message(), "Attack: H");
    EXPECT_EQ(gameOptions::keysOf(BattleControl::Attack), std::vector<std::string>{"H"});
    EXPECT_NE(eng::findVisibleByLook("H"), nullptr);
    // The controller's column takes controller inputs, and only those.
    tap("A"); // attack's controller button
    EXPECT_EQ(OptionsPage::current()->waitingPad(), BattleControl::Attack);
    key("B");
    EXPECT_EQ(OptionsPage::current()->waitingPad(), -1) << "a key gives up waiting for a controller input";
    EXPECT_EQ(gameOptions::padInputsOf(BattleControl::Attack), std::vector<std::string>{"a"});
    tap("A");
    // Controller inputs come through the same key queue with the prefix "Pad ". The binding and
    // the message use the part after it, so "Pad back" is stored as "back".
    key("Pad x");
    EXPECT_EQ(message(), "x is already Skill 1's button");
    tap("A");
    key("Pad back");
    EXPECT_EQ(gameOptions::padInputsOf(BattleControl::Attack), std::vector<std::string>{"back"});
    // Each column has its own reset, so both are tapped before J and a are expected back.
    tap("RESET KEYS");
    tap("RESET CONTROLLER");
    EXPECT_EQ(gameOptions::keysOf(BattleControl::Attack), std::vector<std::string>{"J"});
    EXPECT_EQ(gameOptions::padInputsOf(BattleControl::Attack), std::vector<std::string>{"a"});
}

TEST_F(OptionsPageTest, F1OverARunningBattlePausesItAndLeavesThePausePanelOnReturn) {
    start(1, 1);
    engine.runFrames(5);
    ASSERT_FALSE(battle().isGameNewPasue);
    key("F1");
    ASSERT_NE(OptionsPage::current(), nullptr);
    EXPECT_TRUE(battle().isGameNewPasue);
    // The battle's controls are under the page: a key's finger finds none of them.
    EXPECT_EQ(eng::findVisibleByName(battle_names::btn_new_atk_normor), nullptr);
    EXPECT_EQ(eng::findVisibleByLook("RESUME"), nullptr);
    tap("GENTLE ENEMIES: OFF");
    // F1 toggles: the second press closes the page but does not resume the battle, which stays
    // paused until RESUME is tapped.
    key("F1");
    EXPECT_EQ(OptionsPage::current(), nullptr);
    EXPECT_NE(eng::findVisibleByLook("RESUME"), nullptr) << "the pause panel waits";
    EXPECT_NE(eng::findVisibleByLook("GENTLE ENEMIES"), nullptr) << "the HUD shows the assist at once";
    tap("RESUME");
    EXPECT_FALSE(battle().isGameNewPasue);
}

TEST_F(OptionsPageTest, ABattleShowsTheAssistOnlyWhileItIsOn) {
    // The option is set before start(), so each battle is built with it. The off pass proves that
    // the label is really absent, not just that it can appear.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        gameOptions::setGentleEnemies(on);
        start(1, 1);
        EXPECT_EQ(eng::findVisibleByLook("GENTLE ENEMIES") != nullptr, on);
    }
}

} // namespace
