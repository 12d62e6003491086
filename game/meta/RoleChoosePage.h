// The hero roster page: one hero on a stage, a left panel with the hero's name and items,
// a right panel with its values or its unlock price, arrows that slide the roster, the play
// button to the map, the upgrade panel (UpgradePanel.cpp) and the free-coin tip.
//
// All widgets and state are file-scope globals named after the page; the widget globals are
// non-owning (the scene graph owns the nodes) and are set again whenever a page is built.
#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include <engine/geometry.h>
#include <engine/node.h>
#include <engine/touch.h>

namespace eng {
class Button;
class Label;
class Sprite;
} // namespace eng
class CareUserPage;
class RoleFighterObject;

class RoleChoosePage : public eng::Layer {
public:
    ~RoleChoosePage() override;
    static std::shared_ptr<eng::Scene> createRoleChooseScene();
    bool init() override;
    void update(float dt) override;

    virtual void initRoleChoosePage();
    virtual void btnFreeCoinCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnRoleToLeftCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnRoleToRightCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnStartCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnUpgradeCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnUpgradeCloseCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnUnlockCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnConfirmUpgradeCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    virtual void btnInShopWatchRewardAdsCallback(eng::Node* sender, eng::TouchPhase touchPhase,
                                                 eng::Node* button);
    virtual void btnInShopCloseRewardAdsCallback(eng::Node* sender, eng::TouchPhase touchPhase,
                                                 eng::Node* button);

    void updateTheLeftBg();
    void addMoveCoinEffect();
    void moveRoleStep2(eng::Node* node);
    void moveRoleStep3(eng::Node* node);
    void moveRoleStep2_To_Right(eng::Node* node);
    void moveRoleStep3_To_Right(eng::Node* node);
    void moveDone(eng::Node* node);

    // Upgrade panel (UpgradePanel.cpp).
    void UpgradeShowStep2(eng::Node* node);
    void changeDetailRelationPart();
    void addUpgradeTouchListener();

    const char* typeName() const override { return "RoleChoosePage"; }

    using Callback = void (RoleChoosePage::*)(eng::Node*, eng::TouchPhase, eng::Node*);
    // Makes `callback` the only handler of `button`.
    void bindButton(eng::Button* button, Callback callback);
};

// Page state.
extern eng::Size roleUiVisibleSize;
extern eng::Vec2 roleUiorigin;
extern int roleIndex;
extern int roleType;
extern eng::NodeRef<RoleFighterObject> chooseRoleFighter;
extern bool isMoving;
extern bool isNowUpgradePage;
extern bool isHasAddBuyCoinTip;
extern int detailIconIndex;
extern eng::NodeRef<CareUserPage> newRewardTip;

// Page widgets.
extern eng::NodeRef<eng::Sprite> top_bg;
extern eng::NodeRef<eng::Sprite> moneyIconSprite;
extern eng::NodeRef<eng::Label> label_moneyTotal;
extern eng::NodeRef<eng::Sprite> left_bg;
extern eng::NodeRef<eng::Sprite> right_bg;
extern eng::NodeRef<eng::Button> btn_upgrade;
extern eng::NodeRef<eng::Label> label_rolePower;
extern eng::NodeRef<eng::Label> label_rolePower_titel;
extern eng::NodeRef<eng::Label> label_roleAttack;
extern eng::NodeRef<eng::Label> label_roleAttack_titel;
extern eng::NodeRef<eng::Label> label_roleDefence;
extern eng::NodeRef<eng::Label> label_roleDefence_titel;
extern eng::NodeRef<eng::Label> unLockHeroNeedMoney;
extern eng::NodeRef<eng::Sprite> unLockHeroMoneyIcon;
extern eng::NodeRef<eng::Sprite> role_roof;
extern eng::NodeRef<eng::Button> btn_left;
extern eng::NodeRef<eng::Button> btn_right;
extern eng::NodeRef<eng::Button> roleChoosePlayBtn;
extern eng::NodeRef<eng::Sprite> lockRole;
extern eng::NodeRef<eng::Button> btn_free_coin;
extern eng::NodeRef<eng::Label> label_roleName;
extern eng::NodeRef<eng::Label> label_roleIntro;
extern eng::NodeRef<eng::Sprite> roleIntro_icon1;
extern eng::NodeRef<eng::Sprite> roleIntro_icon2;
extern eng::NodeRef<eng::Sprite> roleIntro_icon3;
extern eng::NodeRef<eng::Sprite> roleIntro_icon4;
extern eng::NodeRef<eng::Sprite> roleIntro_icon5;
extern eng::NodeRef<eng::Sprite> roleIntro_icon6;

// Upgrade panel widgets.
extern eng::NodeRef<eng::Sprite> upgrade_banner_bg;
extern eng::NodeRef<eng::Button> btn_upgrade_close;
extern eng::NodeRef<eng::Sprite> topBannerBg;
extern eng::NodeRef<eng::Sprite> bottomBannerBg;
extern eng::NodeRef<eng::Sprite> smallIcon_bg[6]; // smallIcon_1_bg ... smallIcon_6_bg
extern eng::NodeRef<eng::Sprite> smallIcon[6];    // smallIcon_1 ... smallIcon_6
extern eng::NodeRef<eng::Sprite> detailIcon;
extern eng::NodeRef<eng::Label> label_detailName;
extern eng::NodeRef<eng::Label> label_detailNeedMoney;
extern eng::NodeRef<eng::Sprite> detailMoneyIcon;
extern eng::NodeRef<eng::Button> btn_confirmUpgrade;

// The upgrade tables, shared by the panel and its tests.
namespace roster {
constexpr int unlockPrice = 5000;
constexpr int heroCount = 3;
constexpr int upgradeItemCount = 6;
// Top level of upgrade item k (1..6); 0 outside.
int upgradeTopLevel(int item);
// Short name shown for item k, "" outside.
const char* upgradeItemName(int item);
// The saved level of item k of hero n, or null when either is outside the tables.
int* upgradeLevel(int hero, int item);
// Entry L (from 1) of the price table of item k of hero n; -1 when there is none.
int upgradePrice(int hero, int item, int level);
// Life and attack after a purchase at level L (1..4); -1 outside.
int lifeAfterPurchase(int level);
int attackAfterPurchase(int level);
// Picture of item k for hero n (also the left panel's icon k).
const char* itemPicture(int hero, int item);
// Adds `child` under `parent` (a node or a handle to one) and returns it, for the page's handles.
template <class P, class T> T* add(const P& parent, std::shared_ptr<T> child) {
    T* raw = child.get();
    parent->addChild(std::move(child));
    return raw;
}
template <class P, class T> T* add(const P& parent, std::shared_ptr<T> child, int z) {
    T* raw = child.get();
    parent->addChild(std::move(child), z);
    return raw;
}
} // namespace roster

// The running roster page's state for the driver's "dump page".
nlohmann::json rosterPageDump();
