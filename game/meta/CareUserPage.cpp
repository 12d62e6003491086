/*
 * Builds two pop-up panels and answers their buttons. init() only caches the screen size and
 * clears the star count, so nothing shows until one of the two builders has run. A builder hangs a
 * background on the layer and its buttons on that background, so removing the background takes the
 * whole panel away. The star callbacks just record a count; the OK callback reads it later to
 * choose between AdmobHelper::custermCare() and a fading thank-you picture.
 */
#include "meta/CareUserPage.h"

#include <engine/actions.h>
#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/menu_focus.h>
#include <engine/sprite.h>

#include "host/AdmobHelper.h"

// Written by init() and shared by all instances; the builders and the OK callback centre their
// pictures with the size, so init() has to come first.
eng::Size careUserPageVisibleSize;
eng::Vec2 careUserPageorigin;

namespace {

using Method = void (CareUserPage::*)(eng::Node*, eng::TouchPhase, eng::Node*);

// The lambda holds a raw page pointer, so the button must not outlive the page. The call through
// the member pointer is still virtual, so a subclass override receives the touch.
void bind(CareUserPage* page, eng::Button* button, Method method) {
    button->setTouchHandler(
        [page, method](eng::Node* s, eng::TouchPhase p, eng::Node* b) { (page->*method)(s, p, b); }, button);
}

eng::Button* addButton(eng::Node* parent, const char* picture) {
    auto button = eng::Button::create(picture);
    eng::Button* raw = button.get();
    parent->addChild(button);
    return raw;
}

} // namespace

std::shared_ptr<CareUserPage> CareUserPage::create() {
    auto page = std::make_shared<CareUserPage>();
    if (!page->init()) return nullptr;
    return page;
}

bool CareUserPage::init() {
    careUserPageVisibleSize = eng::director().visibleSize();
    careUserPageorigin = eng::director().visibleOrigin();
    starNumber = 0;
    return true;
}

void CareUserPage::initCareUserPage() {
    auto bg = eng::Sprite::create("user_ui/suggest_bg.png");
    bg->setPosition(0.5f * careUserPageVisibleSize.width, 0.5f * careUserPageVisibleSize.height);
    suggestBg = bg.get();
    addChild(bg);
    const eng::Size S = suggestBg->contentSize();

    btn_ok = addButton(suggestBg, "user_ui/btn_ok.png");
    // OK and No sit 0.6 of their own width to either side of the middle. At 100 wide, OK covers
    // +10 to +110 and No covers -110 to -10, which leaves a gap of 20.
    btn_ok->setPosition(0.5f * S.width + 0.6f * btn_ok->contentSize().width, btn_ok->contentSize().height);

    // Holds addresses of the fields so that the loop can fill them. The order must match
    // starHandlers, because index k pairs a star with its callback.
    eng::Button** stars[] = {&btn_star_1, &btn_star_2, &btn_star_3, &btn_star_4, &btn_star_5};
    const float xs[] = {0.2f, 0.35f, 0.5f, 0.65f, 0.8f};
    for (int k = 0; k < 5; ++k) {
        *stars[k] = addButton(suggestBg, "user_ui/star_bg.png");
        (*stars[k])->setPosition(xs[k] * S.width, 0.5f * S.height);
    }
    const Method starHandlers[] = {&CareUserPage::btnStar_1_Callback, &CareUserPage::btnStar_2_Callback,
                                   &CareUserPage::btnStar_3_Callback, &CareUserPage::btnStar_4_Callback,
                                   &CareUserPage::btnStar_5_Callback};
    for (int k = 0; k < 5; ++k)
        bind(this, *stars[k], starHandlers[k]);
    bind(this, btn_ok, &CareUserPage::btnRateOkCallback);

    btn_no = addButton(suggestBg, "user_ui/btn_no.png");
    btn_no->setPosition(0.5f * S.width - 0.6f * btn_no->contentSize().width, btn_no->contentSize().height);
    bind(this, btn_no, &CareUserPage::btnRateNoCallback);
    eng::menuFocus().addScope(*bg, {.first = btn_ok->weak_from_this(), .back = btn_no->weak_from_this()});
}

void CareUserPage::Add_Watch_Tips() {
    auto bg = eng::Sprite::create("user_ui/reward_ads_tip2.png");
    bg->setPosition(0.5f * careUserPageVisibleSize.width, 0.5f * careUserPageVisibleSize.height);
    watchTipBg = bg.get();
    addChild(bg);
    const eng::Size S = watchTipBg->contentSize();

    btn_close_tip = addButton(watchTipBg, "user_ui/btn_close_tip.png");
    const eng::Size c = btn_close_tip->contentSize();
    btn_close_tip->setPosition(S.width - 0.6f * c.width, S.height - 0.6f * c.height);

    // The rating panel uses this same field, so btn_ok names the button of whichever panel was
    // built last.
    btn_ok = addButton(watchTipBg, "user_ui/btn_ok.png");
    btn_ok->setPosition(0.5f * S.width, btn_ok->contentSize().height);
    bind(this, btn_ok, &CareUserPage::btnWatchRewardAdsCallback);
    eng::menuFocus().addScope(*bg,
                              {.first = btn_ok->weak_from_this(), .back = btn_close_tip->weak_from_this()});
}

void CareUserPage::btnWatchRewardAdsCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    if (watchTipBg) watchTipBg->removeFromParent();
    // Cleared because the removal may destroy the sprite; a repeated call then skips the removal.
    watchTipBg = nullptr;
    AdmobHelper::showRewardAdsGame();
}

void CareUserPage::btnCloseWatchRewardAdsCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    if (watchTipBg) watchTipBg->removeFromParent();
    watchTipBg = nullptr;
}

void CareUserPage::btnRateOkCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    if (suggestBg) suggestBg->removeFromParent();
    suggestBg = nullptr;
    // Only a full five goes to custermCare(). Counts 0 to 4 get the picture, and 0 means OK was
    // pressed before any star.
    if (starNumber == 5) {
        AdmobHelper::custermCare();
        return;
    }
    auto done = eng::Sprite::create("user_ui/suggest_done.png");
    done->setPosition(0.5f * careUserPageVisibleSize.width, 0.5f * careUserPageVisibleSize.height);
    addChild(done);
    // The picture removes itself once the two-second fade has ended; without the second step it
    // would stay attached, invisible.
    done->runAction(eng::Sequence::create(
        eng::FadeOut::create(2.0), eng::CallFuncN::create([this](eng::Node* n) { removeTipSprite(n); })));
}

void CareUserPage::btnRateNoCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    if (suggestBg) suggestBg->removeFromParent();
    suggestBg = nullptr;
}

// Repaints all five stars, so a lower choice also empties the higher ones: count 3 fills indexes 0
// to 2 and empties 3 and 4. The null check covers a layer without the rating panel.
void CareUserPage::chooseStars(int count, eng::TouchPhase touchPhase) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    starNumber = count;
    eng::Button* stars[] = {btn_star_1, btn_star_2, btn_star_3, btn_star_4, btn_star_5};
    for (int k = 0; k < 5; ++k)
        if (stars[k]) stars[k]->loadTextureNormal(k < count ? "user_ui/star.png" : "user_ui/star_bg.png");
}

// The five callbacks differ only in the count, which bind() has no way to pass along.
void CareUserPage::btnStar_1_Callback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    chooseStars(1, touchPhase);
}
void CareUserPage::btnStar_2_Callback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    chooseStars(2, touchPhase);
}
void CareUserPage::btnStar_3_Callback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    chooseStars(3, touchPhase);
}
void CareUserPage::btnStar_4_Callback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    chooseStars(4, touchPhase);
}
void CareUserPage::btnStar_5_Callback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    chooseStars(5, touchPhase);
}

void CareUserPage::removeTipSprite(eng::Node* node) {
    if (node) node->removeFromParent();
}
