/*
 * Covers the page with a mock advert that closes itself. init builds the picture, countdown and
 * input block and notes the balance; update then counts down each frame and compares the current
 * money with that note.
 */
#include "meta/AdvertOverlay.h"

#include <cstdio>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/label.h>
#include <engine/menu_focus.h>
#include <engine/sprite.h>
#include <engine/touch.h>

#include "profile/DateSave.h"

std::shared_ptr<AdvertOverlay> AdvertOverlay::create() {
    auto overlay = std::make_shared<AdvertOverlay>();
    if (!overlay->init()) return nullptr;
    return overlay;
}

bool AdvertOverlay::init() {
    const eng::Size vs = eng::director().visibleSize();
    auto panel = eng::Sprite::create("user_ui/advert_bg.png");
    panel->setPosition(0.5f * vs.width, 0.5f * vs.height);
    const eng::Size ps = panel->contentSize();
    // An empty picture size would divide by zero. Each axis scales separately: a 640 wide picture
    // on a 1280 wide view gets 2.
    if (ps.width > 0 && ps.height > 0) {
        panel->setScaleX(vs.width / ps.width);
        panel->setScaleY(vs.height / ps.height);
    }
    addChild(panel);

    auto title = eng::Label::createWithTTF("ADVERT", "font/Impact.ttf", 96);
    title->setPosition(0.5f * vs.width, 0.6f * vs.height);
    addChild(title);
    auto countdown = eng::Label::createWithTTF("", "font/Impact.ttf", 48);
    countdown->setPosition(0.5f * vs.width, 0.4f * vs.height);
    m_countdown = countdown.get();
    addChild(countdown);

    // Swallows every touch, so the page below cannot be played through the advert.
    auto blocker = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::OneByOne);
    blocker->swallow = true;
    blocker->onBegan = [](const eng::Touch&) { return true; };
    addTouchListener(blocker);
    // And every menu key: a scope with nothing to focus.
    eng::menuFocus().addScope(*this, {});

    // Must precede update, which compares against it; update(0) fills the empty label before the
    // first frame.
    m_moneyAtStart = DateSave::money;
    update(0);
    scheduleUpdate();
    return true;
}

void AdvertOverlay::update(float dt) {
    m_elapsed += dt;
    const float left = countdownSeconds - m_elapsed;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", left > 0 ? left : 0.0);
    m_countdown->setString(text);
    // Any rise in money counts as the reward. An early one still waits for zero, a late one holds
    // the label at 0.0 until longestSeconds at most. Removal comes last because it may destroy
    // this overlay.
    const bool rewarded = DateSave::money > m_moneyAtStart;
    if ((left <= 0 && rewarded) || m_elapsed >= longestSeconds) removeFromParent();
}
