/*
 * A layout's control ids are turned into touches here, and the tests check which touches reach the
 * scene. Calls on eng::VirtualControls look for a named node in the running scene and send touches
 * at it. The fixture's button records the phases it gets in phases, and the scene's listener
 * records the rest in stick as text. Both records are read after the engine has stepped, because
 * the touches are delivered in a frame.
 */
#include <gtest/gtest.h>

#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/touch.h>
#include <engine/virtual_controls.h>

#include <string>
#include <vector>

namespace {

// The controls of a small game of the tests' own: a joystick and two buttons, numbered with
// gaps so that nothing can lean on the ids being dense or on the directions coming first.
enum : eng::ControlId { Attack = 0, Up = 3, Down = 4, Left = 5, Right = 6, Pause = 12, Unused = 20 };

eng::ControlLayout layout() {
    eng::ControlLayout l;
    l.joystick = "knob";
    l.up = Up;
    l.down = Down;
    l.left = Left;
    l.right = Right;
    // The third value makes pause a tap: one press sends both the began and the ended touch.
    // Attack leaves it out, so its touch stays down until release.
    l.buttons = {{Attack, "attack"}, {Pause, "pause", true}};
    return l;
}

// A scene with a named 0 x 0 button (the engine's missing-picture placeholder still
// takes touches at its point) and an all-touches listener standing in for a joystick.
class VirtualControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        attack = eng::Button::create("none.png");
        attack->setName("attack");
        attack->setPosition(800, 100);
        attack->setTouchHandler(
            [this](eng::Node*, eng::TouchPhase p, eng::Node*) { phases.push_back(static_cast<int>(p)); });
        scene->addChild(attack);
        knob = std::make_shared<eng::Node>();
        knob->setName("knob");
        knob->setPosition(150, 160);
        scene->addChild(knob);
        auto l = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
        // The int casts cut fractions off, so a finger at 220.7, 230.7 is recorded as "220,230".
        auto rec = [this](const char* what) {
            return [this, what](const std::vector<eng::Touch>& ts) {
                for (const auto& t : ts)
                    stick.push_back(std::string(what) + " " + std::to_string(int(t.location.x)) + "," +
                                    std::to_string(int(t.location.y)));
            };
        };
        l->onTouchesBegan = rec("began");
        l->onTouchesMoved = rec("moved");
        l->onTouchesEnded = rec("ended");
        scene->addTouchListener(l);
    }

    eng::Engine engine;
    std::shared_ptr<eng::Scene> scene;
    std::shared_ptr<eng::Button> attack;
    std::shared_ptr<eng::Node> knob;
    std::vector<int> phases;
    std::vector<std::string> stick;
};

TEST_F(VirtualControlsTest, AKeyPressesLikeAFinger) {
    // The finger first, then the key: the button must see the same phases.
    engine.events().queueTouch(eng::TouchPhase::Began, 1, {800, 100});
    engine.stepFrame();
    engine.events().queueTouch(eng::TouchPhase::Ended, 1, {800, 100});
    engine.stepFrame();
    std::vector<int> finger = phases;
    // Without this the key's phases would be added to the finger's and the two runs could not be
    // compared.
    phases.clear();

    eng::VirtualControls controls(layout());
    controls.press(Attack);
    controls.press(Attack); // key repeat adds nothing
    engine.stepFrame();
    // Phase 0 is began. A second touch from the repeated press would make this {0, 0}.
    EXPECT_EQ(phases, std::vector<int>{0});
    controls.release(Attack);
    engine.stepFrame();
    EXPECT_EQ(phases, finger);
    EXPECT_TRUE(stick.empty()); // the button swallowed its touches
}

TEST_F(VirtualControlsTest, DirectionsDragOneFingerOnTheKnob) {
    eng::VirtualControls controls(layout());
    controls.setJoystickReach(100);
    controls.press(Right);
    controls.press(Up);
    // Up is still held, so the finger slides to 150,260 instead of lifting. It ends, back on the
    // knob's centre, when the last direction is released.
    controls.release(Right);
    controls.release(Up);
    engine.stepFrame();
    controls.press(Left);
    controls.release(Left);
    engine.stepFrame();
    EXPECT_EQ(stick,
              (std::vector<std::string>{"began 150,160", "moved 250,160", "moved 220,230", "moved 150,260",
                                        "ended 150,160", "began 150,160", "moved 50,160", "ended 150,160"}));
}

TEST_F(VirtualControlsTest, SettingAllDirectionsAtOnceIsOneMove) {
    eng::VirtualControls controls(layout());
    controls.setJoystickReach(100);
    // The diagonal keeps the reach of 100: each axis moves 100 * 0.707 = 70.7, from 150,160 to
    // 220.7,230.7. Separate presses would add a stop straight above or beside the knob first.
    controls.setDirections(true, false, false, true); // up and right
    controls.setDirections(false, false, false, false);
    controls.setDirections(false, false, false, false); // nothing changes: nothing sent
    engine.stepFrame();
    EXPECT_EQ(stick, (std::vector<std::string>{"began 150,160", "moved 220,230", "ended 150,160"}));
}

TEST_F(VirtualControlsTest, ControlsWithoutTheirNodeDoNothing) {
    eng::VirtualControls controls(layout());
    controls.press(Pause); // no pause button on this page
    controls.release(Pause);
    // The three cases differ: pause has no node at all, attack's node is hidden, and the knob is
    // taken out of the scene after the controls were made.
    attack->setVisible(false);
    controls.press(Attack);
    controls.release(Attack);
    knob->removeFromParent();
    controls.press(Left);
    controls.release(Left);
    engine.runFrames(2);
    EXPECT_TRUE(phases.empty());
    EXPECT_TRUE(stick.empty());
    // A touch begun but never ended would leave both lists unchanged if nothing heard it, so the
    // count is checked as well.
    EXPECT_EQ(engine.events().activeTouches(), 0u);
}

TEST_F(VirtualControlsTest, PauseIsAWholeTapAndReleaseAllLetsGo) {
    // Only the name ties a node to a control, so the fixture's button now answers to Pause.
    attack->setName("pause");
    eng::VirtualControls controls(layout());
    controls.press(Pause);
    engine.stepFrame();
    EXPECT_EQ(phases, (std::vector<int>{0, 2}));
    controls.press(Down);
    // Down was never released by its own call; releaseAll must end the joystick's touch and bring
    // it back to the centre.
    controls.releaseAll();
    engine.stepFrame();
    EXPECT_EQ(stick.back(), "ended 150,160");
    EXPECT_EQ(engine.events().activeTouches(), 0u);
}

TEST_F(VirtualControlsTest, FingersTakeTheReservedTouchIds) {
    std::vector<int> ids;
    engine.events().setInputObserver({[&ids](eng::TouchPhase, int id, eng::Vec2) { ids.push_back(id); }, {}});
    eng::VirtualControls controls(layout());
    controls.press(Right);
    controls.press(Attack);
    controls.release(Attack);
    controls.release(Right);
    // The controls already exist when the button is renamed, so the press below works only if
    // names are looked up at press time.
    attack->setName("pause");
    controls.press(Pause);
    engine.stepFrame();
    // The joystick's finger, then 901 + the control's id for a button's.
    EXPECT_EQ(ids, (std::vector<int>{900, 900, 901, 901, 900, 913, 913}));
}

TEST_F(VirtualControlsTest, IdsTheLayoutDoesNotNameDoNothing) {
    int touches = 0;
    engine.events().setInputObserver({[&touches](eng::TouchPhase, int, eng::Vec2) { ++touches; }, {}});
    eng::VirtualControls controls(layout());
    // 20 lies past the last named id and 1 falls in the gap between Attack and Up. The others try
    // a negative id, the limit constant itself and a large number.
    const eng::ControlId strays[] = {Unused, 1, -1, eng::kMaxControlId, 500};
    for (eng::ControlId id : strays) {
        controls.press(id);
        // An ignored press must not be remembered as held either, or releaseAll below would have
        // something to let go.
        EXPECT_FALSE(controls.isHeld(id)) << id;
        controls.release(id);
    }
    controls.releaseAll();
    engine.stepFrame();
    EXPECT_EQ(touches, 0);
    EXPECT_TRUE(phases.empty());

    // The observer is still counting, so the final zero covers this object as well as the one
    // above.
    eng::VirtualControls none; // no layout: every key is free
    none.press(Attack);
    none.setDirections(true, false, false, true);
    engine.stepFrame();
    EXPECT_EQ(touches, 0);
}

} // namespace
