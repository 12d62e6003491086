// The menu focus: which target each arrow reaches, what a press and a back do, the modal
// panel, and when the highlight shows.
#include <gtest/gtest.h>

#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/image_info.h>
#include <engine/menu_focus.h>
#include <engine/sprite.h>
#include <engine/touch.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "recording_renderer.h"

namespace {

// A page scope with buttons laid out on a rough grid (centres in points):
//
//   D (100,300)           C (300,300)
//   A (100,100)  f (200,100, disabled)  B (300,100)      E (500,110)
class MenuFocusTest : public ::testing::Test {
protected:
    // The picture must be on disk and its folder on the search path before the first button is
    // created from it. Each test starts with the focus on A and the highlight hidden.
    void SetUp() override {
        dir = std::filesystem::path(testing::TempDir()) / ("menu_focus_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // 40 x 20 pixels of four bytes each. The picture gives the buttons their size, which the
        // highlight test relies on.
        std::vector<std::uint8_t> px(40 * 20 * 4, 255);
        ASSERT_TRUE(eng::writePng((dir / "b.png").string(), 40, 20, px.data()));
        engine.files().addSearchPath(dir.string());
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        page = std::make_shared<eng::Layer>();
        scene->addChild(page);
        for (const auto& [name, at] : std::map<std::string, eng::Vec2>{{"A", {100, 100}},
                                                                       {"B", {300, 100}},
                                                                       {"C", {300, 300}},
                                                                       {"D", {100, 300}},
                                                                       {"E", {500, 110}},
                                                                       {"f", {200, 100}}})
            buttons[name] = addButton(*page, name, at);
        // f stays between A and B while disabled, so a move right from A has to pass over it.
        buttons["f"]->setEnabled(false);
        auto keys = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
        // Records the key-downs that get past the menu focus, so an empty list means that it took
        // them all.
        keys->onKey = [this](const std::string& key, bool down) {
            if (down) heardKeys.push_back(key);
        };
        page->addTouchListener(keys);
        eng::menuFocus().addScope(*page, {.first = buttons["A"]});
    }

    // The handler keeps its own copy of the name because it outlives this call. It records only
    // the Ended phase, so one tap gives one entry.
    std::shared_ptr<eng::Button> addButton(eng::Node& parent, const std::string& name, eng::Vec2 at) {
        auto b = eng::Button::create("b.png");
        b->setName(name);
        b->setPosition(at);
        b->setTouchHandler([this, name](eng::Node*, eng::TouchPhase p, eng::Node*) {
            if (p == eng::TouchPhase::Ended) pressed.push_back(name);
        });
        parent.addChild(b);
        return b;
    }

    // Down and up are both queued before the one frame that handles them, so each call is a
    // complete key press.
    void key(const std::string& name) {
        engine.events().queueKey(name, true);
        engine.events().queueKey(name, false);
        engine.stepFrame();
    }

    // Gives "none" when nothing has the focus, so that a failed comparison still prints readable
    // text.
    std::string focusedName() {
        eng::Node* n = eng::menuFocus().focused();
        return n ? n->name() : "none";
    }

    eng::Engine engine;
    std::filesystem::path dir;
    std::shared_ptr<eng::Scene> scene;
    std::shared_ptr<eng::Layer> page;
    std::map<std::string, std::shared_ptr<eng::Button>> buttons;
    std::vector<std::string> pressed;
    std::vector<std::string> heardKeys;
};

TEST_F(MenuFocusTest, EachMoveReachesTheNearestEnabledTargetThatWay) {
    struct Case {
        const char* from;
        eng::MenuMove move;
        const char* to; // the same as from: nothing lies that way
    };
    using M = eng::MenuMove;
    const Case cases[] = {
        {"A", M::Right, "B"}, // over the disabled f
        {"A", M::Up, "D"},    // straight above beats C, as far ahead but off to the side
        {"A", M::Left, "A"},  {"A", M::Down, "A"}, {"B", M::Up, "C"},   {"B", M::Right, "E"},
        {"B", M::Left, "A"},  {"C", M::Down, "B"}, {"C", M::Left, "D"}, {"D", M::Right, "C"},
        {"E", M::Right, "E"}, {"E", M::Left, "B"}, // 10 points higher is still "left"
        {"E", M::Up, "C"},                         // the only target above: far to the side is allowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " move " + std::to_string(static_cast<int>(c.move)));
        // Adding a scope to a node that already has one must start the focus afresh at the new
        // first target; the next line checks that before the move is tried.
        eng::menuFocus().addScope(*page, {.first = buttons[c.from]});
        ASSERT_EQ(focusedName(), c.from);
        // move() is called directly here and moves even though the highlight is hidden; only a key
        // spends its first press on showing it. It returns false when the focus stays where it
        // was.
        EXPECT_EQ(eng::menuFocus().move(c.move), std::string(c.to) != c.from);
        EXPECT_EQ(focusedName(), c.to);
    }
}

TEST_F(MenuFocusTest, KeysMoveAndPressAndNeverReachTheKeyListeners) {
    // In the last case Down only shows the highlight, the two Rights go from A to B and from B to
    // E, and Keypad Enter presses E.
    const struct {
        std::vector<const char*> keys;
        const char* focused;
        std::vector<std::string> pressed;
    } cases[] = {
        {{"Right"}, "A", {}}, // the first key only shows the focus
        {{"Right", "Right"}, "B", {}},
        {{"Return"}, "A", {"A"}}, // a press works while hidden
        {{"Up", "Up", "Space"}, "D", {"D"}},
        {{"Pad dpup", "Pad dpup", "Pad dpright", "Pad a"}, "C", {"C"}},
        {{"Down", "Right", "Right", "Keypad Enter"}, "E", {"E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size());
        // Hiding the highlight and adding the scope again undoes the case before, so each case
        // begins hidden and on A.
        eng::menuFocus().setShown(false);
        eng::menuFocus().addScope(*page, {.first = buttons["A"]});
        ASSERT_EQ(focusedName(), "A");
        pressed.clear();
        heardKeys.clear();
        for (const char* k : c.keys)
            key(k);
        EXPECT_EQ(focusedName(), c.focused);
        EXPECT_EQ(pressed, c.pressed);
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(heardKeys.empty()) << heardKeys.front();
        EXPECT_TRUE(eng::menuFocus().shown());
    }
    key("J"); // not a menu key: the listeners have it
    EXPECT_EQ(heardKeys, std::vector<std::string>{"J"});
}

TEST_F(MenuFocusTest, APanelTakesTheFocusAndGivesItBackOnItsWayOut) {
    // The first Right only shows the highlight, the second goes from A to B, and Up goes from B to
    // C. C is what the page must remember while the panel is open.
    key("Right");
    key("Right");
    key("Up");
    ASSERT_EQ(focusedName(), "C");
    auto panel = std::make_shared<eng::Sprite>();
    page->addChild(panel, 5);
    auto yes = addButton(*panel, "yes", {400, 400});
    auto no = addButton(*panel, "no", {500, 400});
    // From here the page's scope waits behind the panel's.
    eng::menuFocus().addScope(*panel, {.first = no, .back = yes});
    EXPECT_EQ(eng::menuFocus().activeScope(), panel.get());
    EXPECT_EQ(focusedName(), "no");
    // E at (500,110) lies straight below "no" at (500,400), so a search that included the page
    // would land there.
    key("Down"); // nothing of the page below is reachable
    EXPECT_EQ(focusedName(), "no");
    key("Left");
    EXPECT_EQ(focusedName(), "yes");
    // Hiding leaves the panel's scope in place. The page is active with C meanwhile, and the panel
    // resumes on "yes", not on its first target "no".
    panel->setVisible(false); // a hidden panel is not modal
    EXPECT_EQ(focusedName(), "C");
    panel->setVisible(true);
    EXPECT_EQ(focusedName(), "yes") << "a panel keeps its own focus";
    // The local pointer still holds the panel, so it is leaving the tree, not being destroyed,
    // that ends its scope.
    panel->removeFromParent();
    engine.stepFrame();
    EXPECT_EQ(focusedName(), "C");
    EXPECT_TRUE(pressed.empty());
}

TEST_F(MenuFocusTest, BackPressesTheBackTargetOrRunsTheCallback) {
    int called = 0;
    // The first case has both a back target and a callback: the target is pressed and the callback
    // does not run. With neither, back does nothing.
    const struct {
        bool backTarget;
        bool callback;
        std::vector<std::string> pressed;
        int called;
    } cases[] = {{true, true, {"D"}, 0}, {false, true, {}, 1}, {false, false, {}, 0}};
    for (const auto& c : cases) {
        pressed.clear();
        called = 0;
        eng::FocusScope scope{.first = buttons["A"]};
        if (c.backTarget) scope.back = buttons["D"];
        if (c.callback) scope.onBack = [&called] { ++called; };
        eng::menuFocus().addScope(*page, scope);
        // Both keys mean back, so each case acts twice: the expected presses are doubled, and so
        // is the number of calls.
        key("Escape");
        key("Pad b");
        std::vector<std::string> twice = c.pressed;
        twice.insert(twice.end(), c.pressed.begin(), c.pressed.end());
        EXPECT_EQ(pressed, twice);
        EXPECT_EQ(called, 2 * c.called);
        EXPECT_EQ(focusedName(), "A") << "back does not move the focus";
    }
}

TEST_F(MenuFocusTest, AFingerHidesTheHighlightAndTheNextKeyShowsItWithoutMoving) {
    // The first key shows the highlight and leaves the focus on A.
    key("Up");
    ASSERT_TRUE(eng::menuFocus().shown());
    // Ids 1 and 1000 count as a finger and hide the highlight; 901 and the menu focus's own id do
    // not.
    struct Case {
        int touchId;
        bool hides;
    };
    for (const Case c :
         {Case{1, true}, Case{1000, true}, Case{901, false}, Case{eng::kFocusTouchId, false}}) {
        SCOPED_TRACE(c.touchId);
        eng::menuFocus().setShown(true);
        // (700,600) lies clear of all the buttons, so the touch presses nothing.
        engine.events().queueTouch(eng::TouchPhase::Began, c.touchId, {700, 600});
        engine.events().queueTouch(eng::TouchPhase::Ended, c.touchId, {700, 600});
        engine.stepFrame();
        EXPECT_EQ(eng::menuFocus().shown(), !c.hides);
    }
    eng::menuFocus().setShown(false);
    const std::string before = focusedName();
    key("Right");
    EXPECT_TRUE(eng::menuFocus().shown());
    EXPECT_EQ(focusedName(), before);
}

TEST_F(MenuFocusTest, AKeyInTheFrameATouchOpensTheFirstScopeIsNotTheFocusFor) {
    // Takes the only scope out of the tree, so that no menu is active when the battle layer
    // starts.
    page->removeFromParent();
    engine.stepFrame();
    auto battle = std::make_shared<eng::Layer>();
    scene->addChild(battle);
    auto pauseButton = eng::Button::create("b.png");
    pauseButton->setPosition(50, 50);
    // Filled in by the handler below. It also guards against a second tap opening another panel.
    std::shared_ptr<eng::Sprite> panel;
    pauseButton->setTouchHandler([&](eng::Node*, eng::TouchPhase p, eng::Node*) {
        if (p != eng::TouchPhase::Ended || panel) return;
        panel = std::make_shared<eng::Sprite>();
        battle->addChild(panel);
        auto resume = addButton(*panel, "resume", {400, 300});
        // "resume" is the back target as well, so an Escape that reached the new scope too early
        // would press it and show up in the pressed list.
        eng::menuFocus().addScope(*panel, {.first = resume, .back = resume});
    });
    battle->addChild(pauseButton);
    EXPECT_EQ(eng::menuFocus().activeScope(), nullptr);
    EXPECT_FALSE(eng::menuFocus().takesKey("Escape"));
    // What the window does with Escape in a battle: a tap on the pause button and the key.
    engine.events().queueTouch(eng::TouchPhase::Began, 912, {50, 50});
    engine.events().queueTouch(eng::TouchPhase::Ended, 912, {50, 50});
    // Shares a frame with the tap that opens the panel. No scope was active when the key was
    // queued, so it must not act on the one the tap adds.
    engine.events().queueKey("Escape", true);
    engine.stepFrame();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(pressed.empty()) << "the same Escape resumed at once";
    EXPECT_TRUE(eng::menuFocus().takesKey("Escape"));
    EXPECT_FALSE(eng::menuFocus().takesKey("J"));
    // A fresh Escape in a later frame does belong to the panel and presses "resume".
    key("Escape");
    EXPECT_EQ(pressed, std::vector<std::string>{"resume"});
}

TEST_F(MenuFocusTest, AScopeCanTakeAMoveItself) {
    std::vector<std::pair<std::string, eng::MenuMove>> seen;
    // onMove is asked before the focus moves. Returning true means the scope has dealt with the
    // move and the focus stays; false leaves it to the usual search.
    eng::menuFocus().addScope(*page,
                              {.first = buttons["A"], .onMove = [&seen](eng::Node* on, eng::MenuMove m) {
                                   seen.emplace_back(on->name(), m);
                                   return m == eng::MenuMove::Left || m == eng::MenuMove::Right;
                               }});
    key("Up"); // shows
    key("Right");
    EXPECT_EQ(focusedName(), "A") << "taken by the scope";
    key("Up");
    EXPECT_EQ(focusedName(), "D") << "given back";
    key("Return");
    EXPECT_EQ(pressed, std::vector<std::string>{"D"});
    // Both entries name A: Right was taken, so the focus was still there when Up was offered.
    const std::vector<std::pair<std::string, eng::MenuMove>> want = {{"A", eng::MenuMove::Right},
                                                                     {"A", eng::MenuMove::Up}};
    EXPECT_EQ(seen, want) << "a press or the showing key is no move";
}

TEST_F(MenuFocusTest, AClosedScopeIsNoScopeAndItsTreeBelongsToNoOther) {
    bool open = false;
    auto drawer = std::make_shared<eng::Sprite>();
    page->addChild(drawer);
    // Straight above D at (100,300), so a further Up would reach this button if the closed
    // drawer's tree counted as part of the page.
    auto inside = addButton(*drawer, "inside", {100, 500});
    // The flag is captured by reference and asked again later, so changing it is enough to switch
    // scopes.
    eng::menuFocus().addScope(*drawer, {.first = inside, .open = [&open] { return open; }});
    EXPECT_EQ(eng::menuFocus().activeScope(), page.get());
    // The first Up goes from A to D; the other two must find nothing.
    for (eng::MenuMove m : {eng::MenuMove::Up, eng::MenuMove::Up, eng::MenuMove::Up})
        eng::menuFocus().move(m);
    EXPECT_EQ(focusedName(), "D") << "the closed drawer's button was reached";
    open = true;
    EXPECT_EQ(eng::menuFocus().activeScope(), drawer.get());
    EXPECT_EQ(focusedName(), "inside");
}

TEST_F(MenuFocusTest, ANamedPictureIsATargetAndItsPressIsATapOnItsCentre) {
    auto picture = eng::Sprite::create("b.png");
    // Straight above D, where Up reaches it as soon as it is a target.
    picture->setPosition(100, 500);
    page->addChild(picture);
    std::vector<eng::Vec2> taps;
    auto listener = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
    // Stands in for a picture that handles raw touches itself, with no button handler to call.
    listener->onTouchesBegan = [&taps](const std::vector<eng::Touch>& touches) {
        for (const eng::Touch& t : touches)
            taps.push_back(t.location);
    };
    page->addTouchListener(listener);
    eng::menuFocus().move(eng::MenuMove::Up);
    EXPECT_EQ(focusedName(), "D") << "not a target yet";
    eng::menuFocus().move(eng::MenuMove::Up);
    EXPECT_EQ(focusedName(), "D");
    // Makes the sprite reachable without a new scope, so the focus stays on D until the next move.
    eng::menuFocus().addTarget(*picture);
    eng::menuFocus().move(eng::MenuMove::Up);
    EXPECT_EQ(eng::menuFocus().focused(), picture.get());
    eng::menuFocus().press();
    // No frame is stepped after press(), so the touch has to be delivered during the call.
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_FLOAT_EQ(taps[0].x, 100);
    EXPECT_FLOAT_EQ(taps[0].y, 500);
}

TEST_F(MenuFocusTest, TheHighlightFramesTheFocusedTargetOnlyWhileItShows) {
    eng::RecordingRenderer renderer;
    // Nothing has been pressed yet, so the focus is on A but no frame is drawn around it.
    engine.director().draw(renderer);
    EXPECT_TRUE(renderer.shapes.empty());
    key("Up");
    engine.director().draw(renderer);
    ASSERT_FALSE(renderer.shapes.empty());
    // Every ring lies around A's box (80..120 x 90..110), outside it.
    for (const eng::ShapeDraw& s : renderer.shapes) {
        // from and to may be any two opposite corners, so min and max pick out the edges.
        EXPECT_LT(std::min(s.from.x, s.to.x), 80);
        EXPECT_GT(std::max(s.from.x, s.to.x), 120);
        EXPECT_LT(std::min(s.from.y, s.to.y), 90);
        EXPECT_GT(std::max(s.from.y, s.to.y), 110);
        // A's left edge is at 80, so a ring may reach less than 20 points beyond it.
        EXPECT_GT(std::min(s.from.x, s.to.x), 60) << "far larger than the button";
    }
    // The start of a touch is enough to hide the highlight; no end is queued. The same renderer is
    // used again, so the last check counts on a draw starting its record afresh.
    engine.events().queueTouch(eng::TouchPhase::Began, 1, {700, 600});
    engine.stepFrame();
    engine.director().draw(renderer);
    EXPECT_TRUE(renderer.shapes.empty());
}

TEST(MenuKeys, PadButtonsAreKeyEventsOfTheirOwnNames) {
    EXPECT_EQ(eng::padKeyName("a"), "Pad a");
    EXPECT_EQ(eng::padKeyName("dpup"), "Pad dpup");
    EXPECT_EQ(eng::padKeyName("start"), "Pad start");
    // An unknown name gives an empty string, not "Pad " with the name after it.
    EXPECT_EQ(eng::padKeyName("dpad_up"), "");
    EXPECT_EQ(eng::padKeyName(""), "");
    // Every pad name in the menu table is one a controller button sends.
    for (const eng::MenuKey& k : eng::menuKeys()) {
        const std::string key = k.key;
        if (key.starts_with("Pad ")) {
            // substr(4) drops "Pad " and the call must build the same key again; a misspelt table
            // entry would come back empty.
            EXPECT_EQ(eng::padKeyName(key.substr(4)), key);
        }
    }
}

} // namespace
