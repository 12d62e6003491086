/*
 * Puts a row of touch buttons and a key listener on a page and hands every action back to the
 * caller's callbacks, so the functions keep no state of their own.
 */
#include "tools/viewer_controls.h"

#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/touch.h>

void addViewerButtons(eng::Node& page, const std::vector<ViewerButton>& buttons, float fontSize) {
    const eng::Size vs = eng::director().visibleSize();
    for (const ViewerButton& row : buttons) {
        auto b = eng::Button::create("viewer_btn.png");
        b->setTitleFontName("font/Impact.ttf");
        b->setTitleFontSize(fontSize);
        b->setTitleText(row.title);
        b->setPosition(row.x * vs.width, 0.08f * vs.height);
        // The handler takes its own copy of act, because row belongs to the caller's vector, which
        // may be gone when the button is touched.
        b->setTouchHandler([act = row.act](eng::Node*, eng::TouchPhase phase, eng::Node*) {
            if (phase == eng::TouchPhase::Ended) act();
        });
        page.addChild(b, 10);
    }
}

void addViewerKeys(eng::Node& page, std::function<void(const std::string&)> onKey) {
    auto keys = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
    keys->onKey = [onKey = std::move(onKey)](const std::string& key, bool down) {
        if (down) onKey(key);
    };
    page.addTouchListener(keys);
}
