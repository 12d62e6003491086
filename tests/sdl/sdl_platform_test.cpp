/*
 * Runs the real SDL window loop on SDL's dummy video and audio drivers and checks what a scene
 * hears when devices are used. A test builds an engine and a scene, then adds a frame-start hook
 * that counts frames, pushes SDL events at chosen frames and finally ends the director, which lets
 * `runSdlWindow` return. Handlers on the scene's buttons and listeners append to local vectors
 * during the run, and the expectations compare those vectors afterwards. The layout bindings find
 * nodes by name, so the names given to the nodes and those in the bindings must agree.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/menu_focus.h"
#include "engine/touch.h"
#include "sdl_platform.h"

namespace {

// The values run from 0 (`Up`) to 5 (`Menu`). The menu focus test does not use them: it numbers
// its own controls 0, 1 and 2.
enum : eng::ControlId { Up, Down, Left, Right, Fire, Menu };

// The window's run with the bindings of a case: a device event pushed in one frame reaches
// the engine in the next, the same way a real key or button does.
class SdlPlatformTest : public ::testing::Test {
protected:
    // SDL reads these variables when it starts, so they must be set before a test calls
    // `runSdlWindow`. The last argument overwrites an earlier value, which also undoes a driver
    // name left by a previous test in the same process.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    struct Run {
        // A full press and release is expected as {0, 2}: the two phases in that order, with
        // nothing between them.
        std::vector<int> fire, menu; // the buttons' phases
        // One word per touch, not per call, so two touches beginning together would show as two
        // "began" entries.
        std::vector<std::string> stick;
        std::vector<std::string> keys; // key events as the scene hears them: "J+", "Pad a-"
        std::vector<std::string> log;
        // Stays -1 until `runSdlWindow` has returned. The tests compare the other fields only when
        // this is 0.
        int rc = -1;
    };

    // `press` and `lift` push the device events in frames 1 and 3; the run ends in frame 6.
    Run run(const eng::ControlBindings& bindings, std::function<void()> press, std::function<void()> lift) {
        // Declared before the engine and the scene because their handlers keep references into it,
        // so it must outlive both.
        Run out;
        eng::Engine engine;
        auto scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        // `phases` refers to one of the vectors in `out`, so the handler's reference stays valid
        // after this lambda returns. `scene` is used only while the button is being added.
        auto button = [&scene](const char* name, std::vector<int>& phases, float x) {
            auto b = eng::Button::create("none.png");
            b->setName(name);
            b->setPosition(x, 100);
            b->setTouchHandler([&phases](eng::Node*, eng::TouchPhase p, eng::Node*) {
                phases.push_back(static_cast<int>(p));
            });
            scene->addChild(b);
        };
        button("fire", out.fire, 800);
        button("menu", out.menu, 500);
        auto knob = std::make_shared<eng::Node>();
        knob->setName("knob");
        knob->setPosition(150, 160);
        scene->addChild(knob);
        auto stick = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
        // Makes a handler that adds its word once for each touch it is given. `what` is kept as a
        // bare pointer, which is fine for string literals because they live as long as the
        // program.
        auto rec = [&out](const char* what) {
            return [&out, what](const std::vector<eng::Touch>& ts) {
                out.stick.insert(out.stick.end(), ts.size(), what);
            };
        };
        stick->onTouchesBegan = rec("began");
        stick->onTouchesMoved = rec("moved");
        stick->onTouchesEnded = rec("ended");
        stick->onKey = [&out](const std::string& key, bool down) {
            out.keys.push_back(key + (down ? "+" : "-"));
        };
        scene->addTouchListener(stick);

        int frame = 0;
        // The counter goes up first, so the first call sees frame 1. An event pushed here is
        // handled by the next frame: a press from frame 1 has taken effect before the lift is
        // pushed in frame 3, and the release has frames left to arrive before the end in frame 6.
        engine.addFrameStartHook([&] {
            ++frame;
            if (frame == 1) press();
            if (frame == 3) lift();
            if (frame == 6) engine.director().end();
        });
        eng::SdlRunOptions options;
        options.mute = true;
        options.controls = bindings;
        out.rc = eng::runSdlWindow(engine, options, {});
        out.log = engine.log().lines();
        return out;
    }

    // Binds controls to the scene's nodes but leaves the key, pad button and trigger tables
    // untouched, so each case adds only the input it is about. The names must be those `run` gives
    // its nodes: "knob", "fire" and "menu".
    static eng::ControlBindings layoutOnly() {
        eng::ControlBindings b;
        b.layout.joystick = "knob";
        b.layout.up = Up;
        b.layout.down = Down;
        b.layout.left = Left;
        b.layout.right = Right;
        // Only `Menu` sets the third field. The case about a button that acts on release uses this
        // control and still expects both phases, {0, 2}.
        b.layout.buttons = {{Fire, "fire"}, {Menu, "menu", true}};
        return b;
    }
};

// The event is built when the returned function is called, not when the case table is made. SDL
// copies a pushed event into its queue, so the local one may go out of scope. The modifiers stay
// zero, which is why the Alt+Enter case builds its own event.
std::function<void()> key(SDL_Keycode sym, bool down) {
    return [sym, down] {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        // The scancode is derived from the key symbol, so both fields describe the same key
        // whichever of them the receiver reads.
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        SDL_PushEvent(&e);
    };
}

// Queues the event directly, with no pad attached by the test; the device id in it stays 0.
std::function<void()> padButton(SDL_GameControllerButton button, bool down) {
    return [button, down] {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = static_cast<Uint8>(button);
        e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    };
}

// `value` uses SDL's axis range: a trigger goes from 0 to 32767, a stick from -32768 to 32767. The
// cases take 30000 (about 92 % of full travel) as a clear push and 8000 (about 24 %) as one within
// the dead zone, so the limit must lie between the two.
std::function<void()> padAxis(SDL_GameControllerAxis axis, Sint16 value) {
    return [axis, value] {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = static_cast<Uint8>(axis);
        e.caxis.value = value;
        SDL_PushEvent(&e);
    };
}

TEST_F(SdlPlatformTest, BoundKeysAndPadInputsPressTheirControls) {
    struct Case {
        const char* what;
        std::function<void(eng::ControlBindings&)> bind;
        std::function<void()> press, lift;
        std::vector<int> fire, menu;
        std::vector<std::string> stick;
    };
    // Compared for exact equality, so a held direction must give a single "moved", not one per
    // frame.
    const std::vector<std::string> drag = {"began", "moved", "ended"};
    const Case cases[] = {
        {"a letter key holds a button",
         [](auto& b) {
             b.keys = {{"J", Fire}};
         },
         key(SDLK_j, true),
         key(SDLK_j, false),
         {0, 2},
         {},
         {}},
        {"a named key taps a button that acts on release",
         [](auto& b) {
             b.keys = {{"Escape", Menu}};
         },
         key(SDLK_ESCAPE, true),
         key(SDLK_ESCAPE, false),
         {},
         {0, 2},
         {}},
        {"a letter key walks the joystick",
         [](auto& b) {
             b.keys = {{"W", Up}};
         },
         key(SDLK_w, true),
         key(SDLK_w, false),
         {},
         {},
         drag},
        {"an arrow key walks the joystick",
         [](auto& b) {
             b.keys = {{"Left", Left}};
         },
         key(SDLK_LEFT, true),
         key(SDLK_LEFT, false),
         {},
         {},
         drag},
        {"an unbound key does nothing",
         [](auto& b) {
             b.keys = {{"J", Fire}};
         },
         key(SDLK_k, true),
         key(SDLK_k, false),
         {},
         {},
         {}},
        {"a key bound by a name no key has",
         [](auto& b) {
             // SDL's name for this key is "Escape". The unknown name must leave the key unbound
             // and still let the window run to its normal end.
             b.keys = {{"Esc", Menu}};
         },
         key(SDLK_ESCAPE, true),
         key(SDLK_ESCAPE, false),
         {},
         {},
         {}},
        {"a controller button",
         [](auto& b) {
             b.padButtons = {{"a", Fire}};
         },
         padButton(SDL_CONTROLLER_BUTTON_A, true),
         padButton(SDL_CONTROLLER_BUTTON_A, false),
         {0, 2},
         {},
         {}},
        {"a controller trigger past its dead zone",
         [](auto& b) {
             // The axis is treated as a button: crossing the dead zone gives the press and
             // returning to 0 gives the release.
             b.padTriggers = {{"righttrigger", Fire}};
         },
         padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000),
         padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0),
         {0, 2},
         {},
         {}},
        {"a trigger within its dead zone",
         [](auto& b) {
             // Since 8000 never counts as a press, the return to 0 must not produce a lone release
             // either.
             b.padTriggers = {{"righttrigger", Fire}};
         },
         padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 8000),
         padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0),
         {},
         {},
         {}},
        {"the left stick steers the laid-out joystick",
         [](auto&) {},
         padAxis(SDL_CONTROLLER_AXIS_LEFTX, 30000),
         padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0),
         {},
         {},
         drag},
    };
    // Each case gets its own engine, scene and window run, so nothing held or recorded carries
    // over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::ControlBindings bindings = layoutOnly();
        c.bind(bindings);
        Run r = run(bindings, c.press, c.lift);
        // The skip leaves the whole test, so the remaining cases are not tried either.
        if (r.rc != 0) GTEST_SKIP() << "no window here";
        EXPECT_EQ(r.fire, c.fire);
        EXPECT_EQ(r.menu, c.menu);
        EXPECT_EQ(r.stick, c.stick);
    }
}

// The options page rebinds while the window runs, and takes controller inputs as keys.
TEST_F(SdlPlatformTest, BindingsChangeWhileTheWindowRunsAndPadInputsReachTheEngineAsKeys) {
    // Starts from the same layout because `setSdlControls` is given a complete set of bindings,
    // not just the changed key.
    eng::ControlBindings rebound = layoutOnly();
    rebound.keys = {{"H", Fire}};
    struct Case {
        const char* what;
        std::function<void()> press, lift;
        std::vector<int> fire;
        std::vector<std::string> keys;
    };
    // The expected `keys` differ from `fire` on purpose: the scene hears a key or pad input by
    // name whether or not it is bound to a control. "J" in the first case no longer fires but is
    // still heard as "J+" and "J-".
    const Case cases[] = {
        {"the old key lets go",
         [&] {
             // Rebinding comes before the push in the same frame, so the key is already handled
             // under the new bindings.
             eng::setSdlControls(rebound);
             key(SDLK_j, true)();
         },
         key(SDLK_j, false),
         {},
         {"J+", "J-"}},
        {"the new key presses",
         [&] {
             eng::setSdlControls(rebound);
             key(SDLK_h, true)();
         },
         key(SDLK_h, false),
         {0, 2},
         {"H+", "H-"}},
        {"a controller button",
         padButton(SDL_CONTROLLER_BUTTON_BACK, true),
         padButton(SDL_CONTROLLER_BUTTON_BACK, false),
         {},
         {"Pad back+", "Pad back-"}},
        {"a trigger, once past its dead zone",
         padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000),
         [] {
             // The trigger is already down from 30000, so moving on to 31000 must not report a
             // second "+". Both events are queued in one frame and are handled in this order.
             padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 31000)();
             padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0)();
         },
         {},
         {"Pad lefttrigger+", "Pad lefttrigger-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::ControlBindings bindings = layoutOnly();
        // The window starts with J bound; the first two cases replace this with H in frame 1.
        bindings.keys = {{"J", Fire}};
        Run r = run(bindings, c.press, c.lift);
        if (r.rc != 0) GTEST_SKIP() << "no window here";
        EXPECT_EQ(r.fire, c.fire);
        EXPECT_EQ(r.keys, c.keys);
    }
}

// The menus by controller, through a virtual pad SDL attaches as a real one would appear: the
// window opens it, its d-pad and stick move the focus and A presses the focused button, and
// while the menu has the focus the pad's inputs press none of the bound controls.
TEST_F(SdlPlatformTest, AControllerMovesTheMenuFocusAndPressesWithA) {
    // `act` runs at the start of `frame` and receives the virtual pad, which is null when
    // attaching or opening it failed. Steps that push keys ignore it.
    struct Step {
        int frame;
        std::function<void(SDL_Joystick*)> act;
    };
    // Sets the state of the virtual pad instead of queueing an event, so SDL itself reports the
    // change as it would for a device. The controller button's number serves directly as the
    // joystick button's index.
    auto button = [](SDL_GameControllerButton b, bool down) {
        return [b, down](SDL_Joystick* j) {
            if (j) SDL_JoystickSetVirtualButton(j, b, down ? 1 : 0);
        };
    };
    auto axis = [](SDL_GameControllerAxis a, Sint16 v) {
        return [a, v](SDL_Joystick* j) {
            if (j) SDL_JoystickSetVirtualAxis(j, a, v);
        };
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> pressed;
    };
    // Steps begin at frame 4, leaving frames for the pad attached in frame 1 to be noticed. In the
    // first case the push in frame 4 shows the focus on "left", the one in frame 6 moves it to
    // "right", and A held from 8 to 10 presses "right". Where no move counts, as with the 8000
    // pushes, A presses "left".
    const Case cases[] = {
        // The first move only shows the focus.
        {"d-pad right twice, then A",
         {{4, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true)},
          {5, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false)},
          {6, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true)},
          {7, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false)},
          {8, button(SDL_CONTROLLER_BUTTON_A, true)},
          {10, button(SDL_CONTROLLER_BUTTON_A, false)}},
         {"right"}},
        {"the left stick pushed right and back twice, then A",
         {{4, axis(SDL_CONTROLLER_AXIS_LEFTX, 30000)},
          {5, axis(SDL_CONTROLLER_AXIS_LEFTX, 0)},
          {6, axis(SDL_CONTROLLER_AXIS_LEFTX, 30000)},
          {7, axis(SDL_CONTROLLER_AXIS_LEFTX, 0)},
          {8, button(SDL_CONTROLLER_BUTTON_A, true)},
          {10, button(SDL_CONTROLLER_BUTTON_A, false)}},
         {"right"}},
        {"the arrow and Return keys, the arrow also bound to the joystick",
         {{4, [](SDL_Joystick*) { key(SDLK_RIGHT, true)(); }},
          {5, [](SDL_Joystick*) { key(SDLK_RIGHT, false)(); }},
          {6, [](SDL_Joystick*) { key(SDLK_RIGHT, true)(); }},
          {7, [](SDL_Joystick*) { key(SDLK_RIGHT, false)(); }},
          {8, [](SDL_Joystick*) { key(SDLK_RETURN, true)(); }},
          {9, [](SDL_Joystick*) { key(SDLK_RETURN, false)(); }}},
         {"right"}},
        {"Alt+Enter is full screen, no press",
         {{4,
           [](SDL_Joystick*) {
               // Written out by hand because `key` cannot set a modifier. The later release
               // carries none, and it must not press anything either.
               SDL_Event e{};
               e.type = SDL_KEYDOWN;
               e.key.state = SDL_PRESSED;
               e.key.keysym.sym = SDLK_RETURN;
               e.key.keysym.scancode = SDL_SCANCODE_RETURN;
               e.key.keysym.mod = KMOD_LALT;
               SDL_PushEvent(&e);
           }},
          {5, [](SDL_Joystick*) { key(SDLK_RETURN, false)(); }}},
         {}},
        {"a push within the dead zone moves nothing",
         {{4, axis(SDL_CONTROLLER_AXIS_LEFTX, 8000)},
          {5, axis(SDL_CONTROLLER_AXIS_LEFTX, 0)},
          {6, axis(SDL_CONTROLLER_AXIS_LEFTX, 8000)},
          {7, axis(SDL_CONTROLLER_AXIS_LEFTX, 0)},
          {8, button(SDL_CONTROLLER_BUTTON_A, true)},
          {10, button(SDL_CONTROLLER_BUTTON_A, false)}},
         {"left"}},
        {"A at once: the first target",
         {{4, button(SDL_CONTROLLER_BUTTON_A, true)}, {6, button(SDL_CONTROLLER_BUTTON_A, false)}},
         {"left"}},
    };
    // SDL drops controller events while none of its windows has the keyboard focus, and a
    // window here never gets it.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Engine engine;
        auto scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        std::vector<std::string> pressed;
        std::vector<std::string> stick;
        std::map<std::string, std::shared_ptr<eng::Button>> buttons;
        // Both buttons share the height 300 and differ only in x, so one move to the right leads
        // from the first to the second.
        for (auto [name, x] : {std::pair{"left", 300.0f}, std::pair{"right", 600.0f}}) {
            auto b = eng::Button::create("none.png");
            b->setName(name);
            b->setPosition(x, 300);
            // The name is copied into the handler, which outlives this pass of the loop. Recording
            // only the end of a touch makes one full press one entry.
            b->setTouchHandler([&pressed, n = std::string(name)](eng::Node*, eng::TouchPhase p, eng::Node*) {
                if (p == eng::TouchPhase::Ended) pressed.push_back(n);
            });
            scene->addChild(b);
            buttons[name] = b;
        }
        // "fire" would be what A presses in a battle, and the stick would drag the knob.
        auto fire = eng::Button::create("none.png");
        fire->setName("fire");
        fire->setPosition(800, 100);
        // No case expects "fire", so a pad press that slipped through to the bound control would
        // make the comparison fail.
        fire->setTouchHandler([&pressed](eng::Node*, eng::TouchPhase p, eng::Node*) {
            if (p == eng::TouchPhase::Ended) pressed.push_back("fire");
        });
        scene->addChild(fire);
        auto knob = std::make_shared<eng::Node>();
        knob->setName("knob");
        knob->setPosition(150, 160);
        scene->addChild(knob);
        auto listener = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
        // The beginning alone is enough here: a drag of the knob has to start with one, and the
        // test expects none.
        listener->onTouchesBegan = [&stick](const std::vector<eng::Touch>&) { stick.push_back("began"); };
        scene->addTouchListener(listener);
        // The scope names "left" as its first target, which is where the focus first appears and
        // what A presses when nothing has moved.
        eng::menuFocus().addScope(*scene, {.first = buttons["left"]});

        SDL_Joystick* pad = nullptr;
        bool attached = false;
        int frame = 0;
        engine.addFrameStartHook([&] {
            ++frame;
            if (frame == 1) {
                // Done inside the running window's first frame, when SDL has been started. The
                // call returns a device index, or a negative number on failure, and that index is
                // what `SDL_JoystickOpen` takes.
                const int index = SDL_JoystickAttachVirtual(
                    SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
                attached = index >= 0;
                if (attached) pad = SDL_JoystickOpen(index);
            }
            for (const Step& s : c.steps)
                if (s.frame == frame) s.act(pad);
            // Later than the last step of every case, which is in frame 10, so the final release
            // is still handled.
            if (frame == 14) engine.director().end();
        });
        // Ids local to this test: 0 is left, 1 is right and 2 is the "fire" button.
        eng::ControlBindings bindings;
        bindings.layout.joystick = "knob";
        bindings.layout.left = 0;
        bindings.layout.right = 1;
        bindings.layout.buttons = {{2, "fire"}};
        // A and the Right key are bound to battle controls deliberately. Without these bindings
        // the test could not tell whether the menu focus holds them back.
        bindings.padButtons = {{"a", 2}};
        bindings.keys = {{"Right", 1}};
        eng::SdlRunOptions options;
        options.mute = true;
        options.controls = bindings;
        const int rc = eng::runSdlWindow(engine, options, {});
        if (pad) SDL_JoystickClose(pad);
        // Checked before `attached`: if no window opened, the hook may never have run, and the
        // missing pad would then be blamed wrongly.
        if (rc != 0) GTEST_SKIP() << "no window here";
        if (!attached) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_TRUE(stick.empty()) << "the stick dragged the knob while the menu had the focus";
    }
}

TEST_F(SdlPlatformTest, ANameNoKeyOrButtonHasIsLogged) {
    eng::ControlBindings bindings = layoutOnly();
    // "J" is a valid name next to the unknown one, so the test also shows that good names are not
    // reported.
    bindings.keys = {{"Esc", Menu}, {"J", Fire}};
    // SDL calls this button "back".
    bindings.padButtons = {{"select", Menu}};
    // SDL's names say which side they mean: "lefttrigger" and "righttrigger".
    bindings.padTriggers = {{"trigger", Fire}};
    // No input is needed: the messages must come from the bindings alone.
    Run r = run(
        bindings, [] {}, [] {});
    if (r.rc != 0) GTEST_SKIP() << "no window here";
    // Looks for the text anywhere in a log line. The callers include the quote marks, so a plain J
    // in some other message does not count as 'J'.
    auto logged = [&r](const std::string& text) {
        for (const std::string& line : r.log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logged("'Esc'"));
    EXPECT_TRUE(logged("'select'"));
    EXPECT_TRUE(logged("'trigger'"));
    EXPECT_FALSE(logged("'J'"));
}

// The window made smaller and wider under a running page: the page stays as it was laid out,
// and a click where the window now shows a point of the page lands on that point.
TEST_F(SdlPlatformTest, AResizedWindowKeepsThePageAndClicksLandWhereItIsShown) {
    eng::Engine engine;
    engine.director().runWithScene(std::make_shared<eng::Scene>());
    std::vector<eng::Vec2> began;
    auto listener = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
    // Keeps the positions as the page receives them, after the conversion from window pixels.
    listener->onTouchesBegan = [&began](const std::vector<eng::Touch>& ts) {
        for (const eng::Touch& t : ts)
            began.push_back(t.location);
    };
    engine.director().runningScene()->addTouchListener(listener);

    // 720 x 320 shows the 960 x 640 page at half size, 120 pixels in from the left.
    const int clickX = 120 + 300 / 2, clickY = 320 - 200 / 2; // the page's point (300, 200)
    int frame = 0;
    bool resized = false;
    int minW = 0, minH = 0;
    eng::Size frameAtClick;
    engine.addFrameStartHook([&] {
        ++frame;
        if (frame == 1) {
            // `runSdlWindow` does not hand its window to the caller, so the hook looks for it by
            // id. SDL's ids start at 1, and the search stops at the first window found.
            for (Uint32 id = 1; id < 1000 && !resized; ++id)
                if (SDL_Window* w = SDL_GetWindowFromID(id)) {
                    // Read while the window is open, since it cannot be asked once the run has
                    // ended. The new size, 720 x 320, stays within the minimum of 480 x 320, so
                    // the limit does not alter it.
                    SDL_GetWindowMinimumSize(w, &minW, &minH);
                    SDL_SetWindowSize(w, 720, 320);
                    resized = true;
                }
        }
        // Two frames after the resize, so the new size has reached the director before it is read
        // and before the click is converted.
        if (frame == 3) {
            frameAtClick = engine.director().frameSize();
            // Down and then up in the same frame make a complete click, and nothing stays held.
            // Only its beginning is recorded.
            for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
                SDL_Event e{};
                e.type = type;
                e.button.button = SDL_BUTTON_LEFT;
                // 120 + 150 = 270. Converted back, (270 - 120) * 2 gives the page's x of 300.
                e.button.x = clickX;
                // 320 - 100 = 220, counted from the top as SDL does. The page counts y from the
                // bottom, so (320 - 220) * 2 gives 200.
                e.button.y = clickY;
                SDL_PushEvent(&e);
            }
        }
        if (frame == 6) engine.director().end();
    });
    eng::SdlRunOptions options;
    options.mute = true;
    options.minimumWidth = 480;
    options.minimumHeight = 320;
    // A failed start fails this test instead of skipping it.
    ASSERT_EQ(eng::runSdlWindow(engine, options, {}), 0);
    // Without a window found in frame 1, the sizes below would still be their initial zeros.
    ASSERT_TRUE(resized);
    EXPECT_EQ(minW, 480);
    EXPECT_EQ(minH, 320);
    // The frame follows the window while the visible size below stays that of the page; the
    // difference is taken up by scale and margins.
    EXPECT_EQ(frameAtClick, (eng::Size{720, 320}));
    EXPECT_EQ(engine.director().visibleSize(), (eng::Size{960, 640}));
    // Must hold before `began[0]` is read, and it also rules out the click being delivered twice.
    ASSERT_EQ(began.size(), 1u);
    // One window pixel spans two page units at half size, so a tolerance of 1 allows for rounding
    // but not for a click one pixel off.
    EXPECT_NEAR(began[0].x, 300, 1);
    EXPECT_NEAR(began[0].y, 200, 1);
}

TEST_F(SdlPlatformTest, TheAppHearsWhyNoWindowOpened) {
    // Replaces the dummy driver chosen in `SetUp` with a name SDL does not know, so starting video
    // has to fail.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    eng::Engine engine;
    std::vector<std::string> reasons;
    eng::SdlCallbacks callbacks;
    callbacks.onCannotStart = [&reasons](const std::string& reason) { reasons.push_back(reason); };
    eng::SdlRunOptions options;
    options.mute = true;
    // The failure is reported twice over: by the return value 1 and by a single call of the
    // callback. The engine needs no scene because no frame is run.
    EXPECT_EQ(eng::runSdlWindow(engine, options, callbacks), 1);
    ASSERT_EQ(reasons.size(), 1u);
    // `rfind` with position 0 can only match at the very start, so this tests the prefix and
    // leaves the rest of the reason, which depends on SDL, open.
    EXPECT_EQ(reasons[0].rfind("cannot start SDL (", 0), 0u) << reasons[0];
}

} // namespace
