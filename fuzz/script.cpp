// Driver scripts: any text runs line by line or stops with "line N: reason", against a page
// with a button, a picture and a label. Runs are cut at a few hundred frames, counted also
// while the app is in the background, so "frames 2000000000" ends.
#include <sstream>

#include <engine/button.h>
#include <engine/label.h>
#include <engine/sprite.h>
#include <engine/touch.h>
#include <script_driver.h>

#include "fuzz_support.h"

namespace {

constexpr int kFrameBudget = 300;

void buildPage(eng::Scene& scene) {
    auto button = eng::Button::create("ok.png");
    button->setTitleText("OK");
    button->setPosition(100, 100);
    eng::Button* raw = button.get();
    // A handler that removes its own button, as the game's panels do.
    button->setTouchHandler(
        [](eng::Node* sender, eng::TouchPhase phase, eng::Node*) {
            if (phase == eng::TouchPhase::Ended) sender->removeFromParent();
        },
        raw);
    scene.addChild(button);
    auto picture = eng::Sprite::create("picture.png");
    picture->setPosition(300, 200);
    scene.addChild(picture);
    scene.addChild(eng::Label::createWithTTF("hello", "font.ttf", 24));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch& scratch = fuzz::Scratch::get();
    fuzz::EngineForInput run(scratch.dir().string());
    buildPage(*run.scene);
    int frames = 0;
    run.engine.addFrameStartHook([&frames] {
        if (++frames >= kFrameBudget) eng::director().end();
    });

    eng::ScriptDriver driver;
    driver.setLifecycle([] { eng::director().stopAnimation(); }, [] { eng::director().startAnimation(); });
    std::istringstream script{std::string(fuzz::text(data, size))};
    std::ostringstream out;
    if (!driver.run(script, out) && driver.error().rfind("line ", 0) != 0)
        fuzz::broken("a script stopped without its line: " + driver.error());
    return 0;
}
