// Two small pop-up panels on one full-screen layer: the rating panel (five stars, OK, No)
// the battle shows after a won mission, and the watch-advert panel the roster page shows from
// its free-coin button. Users create the layer, build one panel, add the layer at z-order
// 888888 and bind their own handlers to OK, No and close. The layer does not swallow touches.
#pragma once

#include <memory>

#include <engine/geometry.h>
#include <engine/node.h>
#include <engine/touch.h>

namespace eng {
class Button;
class Sprite;
} // namespace eng

extern eng::Size careUserPageVisibleSize;
extern eng::Vec2 careUserPageorigin;

class CareUserPage : public eng::Layer {
public:
    static std::shared_ptr<CareUserPage> create();
    bool init() override;

    virtual void initCareUserPage();
    virtual void Add_Watch_Tips();
    virtual void btnWatchRewardAdsCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnCloseWatchRewardAdsCallback(eng::Node* sender, eng::TouchPhase touchPhase,
                                                eng::Node* button);
    virtual void btnRateOkCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnRateNoCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnStar_1_Callback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnStar_2_Callback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnStar_3_Callback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnStar_4_Callback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnStar_5_Callback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);

    // End hook of the thank-you picture's fade.
    void removeTipSprite(eng::Node* node);

    const char* typeName() const override { return "CareUserPage"; }

    // Non-owning: the buttons and backgrounds belong to the layer's subtree.
    eng::Button* btn_star_1 = nullptr;
    eng::Button* btn_star_2 = nullptr;
    eng::Button* btn_star_3 = nullptr;
    eng::Button* btn_star_4 = nullptr;
    eng::Button* btn_star_5 = nullptr;
    eng::Button* btn_ok = nullptr;
    eng::Button* btn_no = nullptr;
    eng::Button* btn_close_tip = nullptr;
    int starNumber = 0;
    eng::Sprite* suggestBg = nullptr;
    eng::Sprite* watchTipBg = nullptr;

private:
    void chooseStars(int count, eng::TouchPhase touchPhase);
};
