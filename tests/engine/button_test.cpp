/*
 * Drives a button with queued touches and checks which phases its handler is told, in which order,
 * and what its title looks like. The fixture writes a plain picture to a temporary folder, adds
 * that folder to the search path and puts a button with that picture in a running scene. Each
 * touch is queued and then delivered by stepping one frame, so handlers run inside stepFrame.
 * Phases are kept as numbers: 0 began, 1 moved, 2 ended inside, 3 cancelled or released outside.
 */
#include <gtest/gtest.h>

#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/image_info.h>
#include <engine/label.h>
#include <engine/touch.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A 100 x 40 button at (200, 100) in a running scene; phases recorded in order.
class ButtonTest : public ::testing::Test {
protected:
    // The order matters: the picture has to exist and its folder be searchable before the button
    // is created from it, since the button takes its size from the picture. The handler also
    // checks on every phase that it gets the button as sender and the scene as the bound node.
    void SetUp() override {
        // ctest runs the cases of this file in parallel processes: one folder each.
        dir = std::filesystem::path(testing::TempDir()) / ("button_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Four bytes a pixel, all 255: 16,000 bytes for an opaque white picture.
        std::vector<std::uint8_t> px(100 * 40 * 4, 255);
        ASSERT_TRUE(eng::writePng((dir / "b.png").string(), 100, 40, px.data()));
        engine.files().addSearchPath(dir.string());
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        button = eng::Button::create("b.png");
        button->setPosition(200, 100);
        button->setTouchHandler(
            [this](eng::Node* sender, eng::TouchPhase p, eng::Node* bound) {
                EXPECT_EQ(sender, button.get());
                EXPECT_EQ(bound, scene.get());
                phases.push_back(static_cast<int>(p));
            },
            scene.get());
        scene->addChild(button);
    }
    // Gives each touch a frame of its own. The id names the finger, so a press and its release
    // must use the same one to count as one touch.
    void touch(eng::TouchPhase p, float x, float y, int id = 1) {
        engine.events().queueTouch(p, id, {x, y});
        engine.stepFrame();
    }

    // Declared first and so destroyed last: the scene and the button are let go while the engine
    // still exists.
    eng::Engine engine;
    std::filesystem::path dir;
    std::shared_ptr<eng::Scene> scene;
    std::shared_ptr<eng::Button> button;
    std::vector<int> phases;
};

TEST_F(ButtonTest, ContentSizeIsThePictureSize) {
    EXPECT_EQ(button->contentSize(), (eng::Size{100, 40}));
}

TEST_F(ButtonTest, PhasesOfPressDragAndRelease) {
    struct Case {
        const char* what;
        std::vector<std::pair<eng::TouchPhase, eng::Vec2>> steps;
        std::vector<int> expected;
    };
    using P = eng::TouchPhase;
    // The button is centred on (200, 100) and so covers x 150 to 250 and y 80 to 120. A release at
    // (400, 100) is outside and is reported as 3, not 2. A touch that starts outside stays
    // unreported even when it moves onto the button.
    const std::vector<Case> cases = {
        {"tap inside", {{P::Began, {200, 100}}, {P::Ended, {201, 101}}}, {0, 2}},
        {"press, drag off, release outside",
         {{P::Began, {200, 100}}, {P::Moved, {400, 100}}, {P::Ended, {400, 100}}},
         {0, 1, 3}},
        {"drag off and back, release inside",
         {{P::Began, {200, 100}}, {P::Moved, {400, 100}}, {P::Moved, {210, 100}}, {P::Ended, {210, 100}}},
         {0, 1, 1, 2}},
        {"cancelled", {{P::Began, {200, 100}}, {P::Cancelled, {200, 100}}}, {0, 3}},
        {"starts outside", {{P::Began, {10, 10}}, {P::Moved, {200, 100}}, {P::Ended, {200, 100}}}, {}},
        {"edge counts as inside", {{P::Began, {150, 80}}, {P::Ended, {250, 120}}}, {0, 2}},
    };
    for (const Case& c : cases) {
        // The cases share one button, so phases left from the case before would spoil the
        // comparison.
        phases.clear();
        for (const auto& [p, at] : c.steps)
            touch(p, at.x, at.y);
        EXPECT_EQ(phases, c.expected) << c.what;
        // Every sequence, whether it ends in a release or a cancel, must leave the button
        // unpressed and ready for the next one.
        EXPECT_FALSE(button->isPressed()) << c.what;
    }
}

TEST_F(ButtonTest, DisabledOrHiddenButtonGetsNothing) {
    button->setEnabled(false);
    touch(eng::TouchPhase::Began, 200, 100);
    touch(eng::TouchPhase::Ended, 200, 100);
    // Enabled again, so that in the second half only the hidden scene can be what stops the
    // touches. Hiding a parent has to count for the button as well.
    button->setEnabled(true);
    scene->setVisible(false);
    touch(eng::TouchPhase::Began, 200, 100);
    touch(eng::TouchPhase::Ended, 200, 100);
    EXPECT_TRUE(phases.empty());
}

TEST_F(ButtonTest, HandlerMayRemoveItsOwnButton) {
    std::weak_ptr<eng::Node> weak = button;
    // Replaces the fixture's handler, which compares the sender with the button pointer and would
    // fail once that pointer is reset below.
    button->setTouchHandler([this](eng::Node* sender, eng::TouchPhase p, eng::Node*) {
        phases.push_back(static_cast<int>(p));
        if (p == eng::TouchPhase::Ended) sender->removeFromParent();
    });
    // Leaves the scene as the owner, so removing the button from it inside the handler really
    // takes the last reference away while the button is still handling the touch.
    button.reset();
    touch(eng::TouchPhase::Began, 200, 100);
    touch(eng::TouchPhase::Ended, 200, 100);
    EXPECT_EQ(phases, (std::vector<int>{0, 2}));
    EXPECT_TRUE(weak.expired()); // released at the end of that frame
    EXPECT_EQ(scene->childCount(), 0u);
}

TEST_F(ButtonTest, FrontMostButtonSwallowsTheTouch) {
    auto front = eng::Button::create("b.png");
    // The front button covers x 170 to 270, so the touch at x 210 lies on both buttons and only
    // the drawing order decides who gets it.
    front->setPosition(220, 100);
    std::vector<int> frontPhases;
    front->setTouchHandler(
        [&](eng::Node*, eng::TouchPhase p, eng::Node*) { frontPhases.push_back(static_cast<int>(p)); });
    scene->addChild(front, 1);
    int allTouches = 0;
    // Stands for a scene that listens to touches everywhere; it must not hear of a touch that a
    // button has taken.
    auto listener = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
    listener->onTouchesBegan = [&](const std::vector<eng::Touch>&) { ++allTouches; };
    scene->addTouchListener(listener);

    touch(eng::TouchPhase::Began, 210, 100);
    touch(eng::TouchPhase::Ended, 210, 100);
    EXPECT_EQ(frontPhases, (std::vector<int>{0, 2}));
    EXPECT_TRUE(phases.empty());
    EXPECT_EQ(allTouches, 0);

    touch(eng::TouchPhase::Began, 20, 20, 2); // on no button: the all-touches listener gets it
    EXPECT_EQ(allTouches, 1);
}

// The engine has no font of its own to fall back on: the title is in the font the game names,
// whether it names it before the title or after.
TEST_F(ButtonTest, TitleIsInTheFontTheGameNames) {
    struct Case {
        const char* what;
        bool fontFirst;
    };
    for (const Case c : {Case{"font, then title", true}, Case{"title, then font", false}}) {
        SCOPED_TRACE(c.what);
        auto b = eng::Button::create("b.png");
        b->setTitleFontSize(30);
        b->setTitleColor({10, 20, 30});
        if (c.fontFirst) b->setTitleFontName("font/Title.ttf");
        b->setTitleText("GO");
        if (!c.fontFirst) b->setTitleFontName("font/Title.ttf");
        // Setting a text is enough to make the label, even before a font is named.
        ASSERT_NE(b->titleLabel(), nullptr);
        EXPECT_EQ(b->titleLabel()->fontFile(), "font/Title.ttf");
        EXPECT_EQ(b->titleLabel()->string(), "GO");
        EXPECT_EQ(b->titleLabel()->fontSize(), 30);
        EXPECT_EQ(b->titleLabel()->color(), (eng::Node::Color{10, 20, 30}));
        // Naming the font after the text must change the label or replace it, not add a second one
        // beside it.
        EXPECT_EQ(b->childCount(), 1u);
    }
}

TEST_F(ButtonTest, ATitleWithoutAFontIsReportedMissing) {
    auto b = eng::Button::create("b.png");
    b->setTitleText("GO");
    ASSERT_NE(b->titleLabel(), nullptr);
    EXPECT_EQ(b->titleLabel()->fontFile(), "");
    // The entry is "font:" followed by the empty file name. Comparing the whole list also shows
    // that the picture was found.
    EXPECT_EQ(engine.files().missing(), std::vector<std::string>{"font:"});
}

} // namespace
