#include <gtest/gtest.h>

#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/touch.h>
#include <engine/virtual_controls.h>

#include <string>
#include <vector>

namespace {

// A scene with a named 0 x 0 button (the engine's missing-picture placeholder still
// takes touches at its point) and an all-touches listener standing in for a joystick.
class VirtualControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        attack = eng::Button::create("none.png");
        attack->setName("btn_new_atk_normor");
        attack->setPosition(800, 100);
        attack->setTouchHandler(
            [this](eng::Node*, eng::TouchPhase p, eng::Node*) { phases.push_back(static_cast<int>(p)); });
        scene->addChild(attack);
        knob = std::make_shared<eng::Node>();
        knob->setName("rockerThumb");
        knob->setPosition(150, 160);
        scene->addChild(knob);
        auto l = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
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
    phases.clear();

    eng::VirtualControls controls;
    controls.press(eng::Control::Attack);
    controls.press(eng::Control::Attack); // key repeat adds nothing
    engine.stepFrame();
    EXPECT_EQ(phases, std::vector<int>{0});
    controls.release(eng::Control::Attack);
    engine.stepFrame();
    EXPECT_EQ(phases, finger);
    EXPECT_TRUE(stick.empty()); // the button swallowed its touches
}

TEST_F(VirtualControlsTest, DirectionsDragOneFingerOnTheKnob) {
    eng::VirtualControls controls;
    controls.setJoystickReach(100);
    controls.press(eng::Control::Right);
    controls.press(eng::Control::Up);
    controls.release(eng::Control::Right);
    controls.release(eng::Control::Up);
    engine.stepFrame();
    controls.press(eng::Control::Left);
    controls.release(eng::Control::Left);
    engine.stepFrame();
    EXPECT_EQ(stick,
              (std::vector<std::string>{"began 150,160", "moved 250,160", "moved 220,230", "moved 150,260",
                                        "ended 150,160", "began 150,160", "moved 50,160", "ended 150,160"}));
}

TEST_F(VirtualControlsTest, SettingAllDirectionsAtOnceIsOneMove) {
    eng::VirtualControls controls;
    controls.setJoystickReach(100);
    controls.setDirections(true, false, false, true); // up and right
    controls.setDirections(false, false, false, false);
    controls.setDirections(false, false, false, false); // nothing changes: nothing sent
    engine.stepFrame();
    EXPECT_EQ(stick, (std::vector<std::string>{"began 150,160", "moved 220,230", "ended 150,160"}));
}

TEST_F(VirtualControlsTest, ControlsWithoutTheirNodeDoNothing) {
    eng::VirtualControls controls;
    controls.press(eng::Control::Pause); // no pause button on this page
    controls.release(eng::Control::Pause);
    attack->setVisible(false);
    controls.press(eng::Control::Attack);
    controls.release(eng::Control::Attack);
    knob->removeFromParent();
    controls.press(eng::Control::Left);
    controls.release(eng::Control::Left);
    engine.runFrames(2);
    EXPECT_TRUE(phases.empty());
    EXPECT_TRUE(stick.empty());
    EXPECT_EQ(engine.events().activeTouches(), 0u);
}

TEST_F(VirtualControlsTest, PauseIsAWholeTapAndReleaseAllLetsGo) {
    attack->setName("btn_new_pause");
    eng::VirtualControls controls;
    controls.press(eng::Control::Pause);
    engine.stepFrame();
    EXPECT_EQ(phases, (std::vector<int>{0, 2}));
    controls.press(eng::Control::Down);
    controls.releaseAll();
    engine.stepFrame();
    EXPECT_EQ(stick.back(), "ended 150,160");
    EXPECT_EQ(engine.events().activeTouches(), 0u);
}

} // namespace
