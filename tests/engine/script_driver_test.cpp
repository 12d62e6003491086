/*
 * Runs short text scripts through ScriptDriver against an engine showing one button, and checks
 * the touches the button gets, the output and the error. The driver works line by line, steps the
 * engine's frames itself and stops at the first line that fails, keeping the output written up to
 * then.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <script_driver.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A scene with one titled button (the missing-picture placeholder still takes touches at
// its point); the driver reaches it through the engine's node finder.
class ScriptDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        button = eng::Button::create("ok.png");
        button->setTitleFontName("none.ttf");
        button->setTitleText("SOUND ON");
        button->setPosition(300, 200);
        // Logs "frame:phase" with the phase as a number: 0 for the press, 2 for the release.
        button->setTouchHandler([this](eng::Node*, eng::TouchPhase p, eng::Node*) {
            phases.push_back(std::to_string(engine.frameNumber()) + ":" +
                             std::to_string(static_cast<int>(p)));
        });
        scene->addChild(button);
    }

    eng::Engine engine;
    std::shared_ptr<eng::Scene> scene;
    std::shared_ptr<eng::Button> button;
    std::vector<std::string> phases;
};

TEST_F(ScriptDriverTest, TapsFindTheButtonByWhatItShows) {
    struct Case {
        const char* script;
        std::vector<std::string> phases; // frame:phase, counting this case's first frame as 0
    };
    // A tap presses in one frame and releases in the next. The hold takes frame 0 and the three
    // waiting frames are 1 to 3, so the release lands in 4.
    const Case cases[] = {
        {"tap ok.png\n", {"0:0", "1:2"}},
        {"tap SOUND ON\n", {"0:0", "1:2"}}, // a title of several words
        {"hold ok.png\nframes 3\nrelease ok.png\n", {"0:0", "4:2"}},
        {"# a comment, then a blank line\n\ntap ok.png\n", {"0:0", "1:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        phases.clear();
        // The engine is shared by all cases, so its frame number keeps growing and is subtracted
        // from each entry.
        const auto start = engine.frameNumber();
        eng::ScriptDriver driver;
        std::istringstream in(c.script);
        std::ostringstream out;
        ASSERT_TRUE(driver.run(in, out)) << driver.error();
        std::vector<std::string> relative;
        for (const std::string& p : phases) {
            const auto colon = p.find(':');
            relative.push_back(std::to_string(std::stoll(p.substr(0, colon)) - start) + p.substr(colon));
        }
        EXPECT_EQ(relative, c.phases);
    }
}

TEST_F(ScriptDriverTest, AHiddenButtonCannotBeTapped) {
    button->setVisible(false);
    eng::ScriptDriver driver;
    std::istringstream in("frames 1\ntap ok.png\n");
    std::ostringstream out;
    EXPECT_FALSE(driver.run(in, out));
    EXPECT_EQ(driver.error(), "line 2: no visible node named 'ok.png'");
    EXPECT_TRUE(phases.empty());
}

TEST_F(ScriptDriverTest, GameCommandsAndDumpsJoinTheLanguage) {
    eng::ScriptDriver driver;
    std::vector<std::string> got;
    // An empty result means success; other text becomes the error after the line number.
    driver.addCommand("battle", [&got](const std::vector<std::string>& args) {
        got = args;
        return args.size() == 2 ? std::string() : std::string("usage: battle STAGE MISSION");
    });
    driver.addDump("answer", [] { return nlohmann::json{{"value", 42}}; });
    std::istringstream in("battle 1 2\ndump answer\nbattle 1\n");
    std::ostringstream out;
    EXPECT_FALSE(driver.run(in, out));
    // The last call's arguments, without the command word: the third line did reach the handler,
    // which then refused it.
    EXPECT_EQ(got, (std::vector<std::string>{"1"}));
    // Output from before the failing line stays.
    EXPECT_EQ(out.str(), "{\"value\":42}\n");
    EXPECT_EQ(driver.error(), "line 3: usage: battle STAGE MISSION");
}

} // namespace
