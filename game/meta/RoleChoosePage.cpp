/*
 * Builds the hero selection screen and runs its carousel, unlocking and reward offer. The widgets,
 * the shown hero's index and the busy flags sit at file level, shared by the page's methods, the
 * helpers and the state dump, and a new page points them at its own nodes. An arrow tap changes
 * the index at once, then a chain of timed slides leads through two steps to moveDone, which frees
 * the arrows. showHeroDisplay turns the hero's unlock state into labels, padlock and button
 * binding, so it must run after the widgets exist and after each index change.
 */
#include "meta/RoleChoosePage.h"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/label.h>
#include <engine/menu_focus.h>
#include <engine/skeleton_node.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include "app/SceneFlow.h"
#include "fighters/RoleFighterObject.h"
#include "host/AdmobHelper.h"
#include "meta/AdvertOverlay.h"
#include "meta/CareUserPage.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"

eng::Size roleUiVisibleSize;
eng::Vec2 roleUiorigin;
// The hero on show, 1 to 3. It is read from DataRole::role_choose_index when the page is built and
// moves by one per arrow tap, before the slides start, so during a move it already names the next
// hero.
int roleIndex = 1;
int roleType = 1;
eng::NodeRef<RoleFighterObject> chooseRoleFighter;
// True from an accepted arrow tap until moveDone. It keeps a second tap from starting another
// chain over the running one, and keeps Play from leaving in the middle.
bool isMoving = false;
// Doubles as the upgrade panel's focus condition: the menu focus counts the panel as a scope only
// while this is true.
bool isNowUpgradePage = false;
// True while the reward offer is up. The arrows, Play, Unlock and the free coin button ignore taps
// until it is false again, so whatever closes the offer must clear it.
bool isHasAddBuyCoinTip = false;
int detailIconIndex = 1;
eng::NodeRef<CareUserPage> newRewardTip;

// These references belong to the file and outlast the page. After its scene is gone they must not
// be used until initRoleChoosePage has assigned them again.
eng::NodeRef<eng::Sprite> top_bg;
eng::NodeRef<eng::Sprite> moneyIconSprite;
eng::NodeRef<eng::Label> label_moneyTotal;
eng::NodeRef<eng::Sprite> left_bg;
eng::NodeRef<eng::Sprite> right_bg;
eng::NodeRef<eng::Button> btn_upgrade;
eng::NodeRef<eng::Label> label_rolePower;
eng::NodeRef<eng::Label> label_rolePower_titel;
eng::NodeRef<eng::Label> label_roleAttack;
eng::NodeRef<eng::Label> label_roleAttack_titel;
eng::NodeRef<eng::Label> label_roleDefence;
eng::NodeRef<eng::Label> label_roleDefence_titel;
eng::NodeRef<eng::Label> unLockHeroNeedMoney;
eng::NodeRef<eng::Sprite> unLockHeroMoneyIcon;
eng::NodeRef<eng::Sprite> role_roof;
eng::NodeRef<eng::Button> btn_left;
eng::NodeRef<eng::Button> btn_right;
eng::NodeRef<eng::Button> roleChoosePlayBtn;
eng::NodeRef<eng::Sprite> lockRole;
eng::NodeRef<eng::Button> btn_free_coin;
eng::NodeRef<eng::Label> label_roleName;
eng::NodeRef<eng::Label> label_roleIntro;
eng::NodeRef<eng::Sprite> roleIntro_icon1;
eng::NodeRef<eng::Sprite> roleIntro_icon2;
eng::NodeRef<eng::Sprite> roleIntro_icon3;
eng::NodeRef<eng::Sprite> roleIntro_icon4;
eng::NodeRef<eng::Sprite> roleIntro_icon5;
eng::NodeRef<eng::Sprite> roleIntro_icon6;

namespace {

constexpr const char* kFont = "font/Impact.ttf";
constexpr const char* kHeroName = "Fighter";
constexpr const char* kHeroIntro = "Opponent cannot withstand a single blow";
const eng::Node::Color kGreen{0, 255, 0};
const eng::Node::Color kWhite{255, 255, 255};
const eng::Node::Color kCyan{1, 204, 243};

// One hero's entry in the save data. The pointers lead to the DateSave statics themselves, so a
// write through a row, as in btnUnlockCallback, changes the profile and not a copy.
struct HeroRow {
    bool* unlocked;
    int* life;
    int* attack;
    int* defence;
    // The move shown when the hero steps on stage, called on the current fighter by playDemoMove.
    void (RoleFighterObject::*demo)();
};

// Indices outside 2..3 show hero 1, however far the arrows move a damaged index.
HeroRow heroRow(int hero) {
    if (hero == 2)
        return {&DateSave::isRole2_unlock, &DateSave::role2_life, &DateSave::role2_attack,
                &DateSave::role2_defence, &RoleFighterObject::attackGroundSkill};
    if (hero == 3)
        return {&DateSave::isRole3_unlock, &DateSave::role3_life, &DateSave::role3_attack,
                &DateSave::role3_defence, &RoleFighterObject::attackSkill_7};
    return {&DateSave::isRole1_unlock, &DateSave::role1_life, &DateSave::role1_attack,
            &DateSave::role1_defence, &RoleFighterObject::attackPunchSkill};
}

// Sixteen bytes hold the longest 32-bit value, -2147483648, which takes 11 characters and the
// terminator.
std::string number(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

using roster::add;

eng::Label* addLabel(eng::Node* parent, const std::string& text, float size, eng::Vec2 at, eng::Vec2 anchor) {
    auto label = eng::Label::createWithTTF(text, kFont, size);
    label->setAlignment(eng::TextAlign::Left);
    label->setAnchor(anchor);
    label->setPosition(at);
    return add(parent, label);
}

void playEffect(const char* file) {
    if (DateSave::isPlayEffect) eng::audio().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

// Empties the fighter's effect node but leaves the node itself in place for the next move. Does
// nothing when there is no fighter or it has no such node.
void clearEffectBone() {
    if (chooseRoleFighter && chooseRoleFighter->roleEffectBone)
        chooseRoleFighter->roleEffectBone->removeAllChildren();
}

eng::Node* heroSkeleton() {
    return chooseRoleFighter ? chooseRoleFighter->roleFighterSkeletonNode : nullptr;
}

// Hero 1 has nothing to its left and hero 3 nothing to its right. The disabled right arrow is what
// ends the row at 3, because its callback tests no upper bound; the left arrow's callback also
// checks for itself.
void enableArrows() {
    btn_left->setEnabled(roleIndex != 1);
    btn_right->setEnabled(roleIndex != 3);
}

void setValueLabels(const HeroRow& row) {
    label_rolePower->setString(number(*row.life));
    label_roleAttack->setString(number(*row.attack));
    label_roleDefence->setString(number(*row.defence));
}

// Right panel, padlock and play button for the hero `roleIndex`.
void showHeroDisplay(RoleChoosePage* page) {
    // Everything here follows from roleIndex, so the same call serves the first build and both
    // steps of a move.
    const HeroRow row = heroRow(roleIndex);
    const bool unlocked = *row.unlocked;
    lockRole->setVisible(!unlocked);
    eng::Label* values[] = {label_rolePower.get(),   label_rolePower_titel.get(),
                            label_roleAttack.get(),  label_roleAttack_titel.get(),
                            label_roleDefence.get(), label_roleDefence_titel.get()};
    for (eng::Label* l : values)
        l->setVisible(unlocked);
    // A locked hero's value labels keep the previous hero's numbers, which do no harm because they
    // were just hidden.
    if (unlocked) setValueLabels(row);
    unLockHeroNeedMoney->setVisible(!unlocked);
    unLockHeroMoneyIcon->setVisible(!unlocked);
    if (!unlocked) unLockHeroNeedMoney->setString(number(roster::unlockPrice));
    roleChoosePlayBtn->setVisible(unlocked);
    btn_upgrade->setTitleText(unlocked ? "UPGRADE" : "UNLOCK");
    // The title and the handler must change together: one button either sells the hero or opens
    // the upgrades, depending on the unlock flag.
    page->bindButton(btn_upgrade.get(),
                     unlocked ? &RoleChoosePage::btnUpgradeCallback : &RoleChoosePage::btnUnlockCallback);
}

// The hero steps on stage and plays its demo move.
void createHero(RoleChoosePage* page, int z) {
    const float W = roleUiVisibleSize.width, H = roleUiVisibleSize.height;
    // The same fallback as heroRow, so model and numbers agree: an index of 7 gives hero 1 in
    // both.
    const int hero = roleIndex == 2 || roleIndex == 3 ? roleIndex : 1;
    auto fighter = std::make_shared<RoleFighterObject>();
    fighter->init();
    // The file-level reference is set before the page takes the fighter as a child; until addChild
    // below, the local shared pointer keeps it alive.
    chooseRoleFighter = fighter.get();
    fighter->InitRoleFighter(0.5f * W, 0.3f * H, hero, true);
    if (fighter->roleFighterSkeletonNode) fighter->roleFighterSkeletonNode->setScale(1.5f);
    page->addChild(fighter, z);
}

// Calls the row's demo through chooseRoleFighter, so createHero has to come first, as it does in
// both callers.
void playDemoMove() {
    const HeroRow row = heroRow(roleIndex);
    if (*row.unlocked) clearEffectBone();
    (chooseRoleFighter.get()->*row.demo)();
}

} // namespace

RoleChoosePage::~RoleChoosePage() = default;

// The page is added to the scene only if init succeeds; otherwise the caller gets an empty scene.
std::shared_ptr<eng::Scene> RoleChoosePage::createRoleChooseScene() {
    auto scene = std::make_shared<eng::Scene>();
    auto page = std::make_shared<RoleChoosePage>();
    if (page->init()) scene->addChild(page);
    return scene;
}

bool RoleChoosePage::init() {
    roleUiVisibleSize = eng::director().visibleSize();
    roleUiorigin = eng::director().visibleOrigin();
    initRoleChoosePage();
    return true;
}

// The handler holds a bare pointer to the page, so bind only buttons that live inside it. The
// callback receives every touch phase and has to pick out Ended itself. Binding again is how
// btn_upgrade switches between unlocking and upgrading.
void RoleChoosePage::bindButton(eng::Button* button, Callback callback) {
    button->setTouchHandler(
        [this, callback](eng::Node* s, eng::TouchPhase p, eng::Node* b) { (this->*callback)(s, p, b); },
        button);
}

// Reads the balance on every update, so a change to DateSave::money made elsewhere appears without
// anyone telling the page.
void RoleChoosePage::update(float) {
    if (label_moneyTotal) label_moneyTotal->setString(number(DateSave::money));
}

void RoleChoosePage::initRoleChoosePage() {
    roleUiVisibleSize = eng::director().visibleSize();
    roleUiorigin = eng::director().visibleOrigin();
    const float W = roleUiVisibleSize.width, H = roleUiVisibleSize.height;
    // Labels of an earlier visit died with its scene; the left panel must not look at them.
    label_roleName = label_roleIntro = nullptr;
    // Both stores are read before anything below uses them: the music flag, the balance and the
    // chosen hero all come from here.
    DateSave::getData();
    DataRole::getData();
    AdmobHelper::loadRewardAdsGame();
    if (DateSave::isPlayBMG) {
        eng::audio().playBackgroundMusic("sound/shop_bg.mp3", true);
        eng::audio().setBackgroundMusicVolume(0.5f);
    }
    isNowUpgradePage = false;
    isHasAddBuyCoinTip = false;
    // Reset on every build: a scene change in the middle of a move must not leave these arrows dead.
    isMoving = false;
    roleIndex = DataRole::role_choose_index;
    roleType = roleIndex;
    newRewardTip = nullptr;

    auto background = eng::Sprite::create("chooseRoleBg.png");
    background->setPosition(0.5f * W, 0.5f * H);
    addChild(background);

    top_bg = add(this, eng::Sprite::create("role_upgrade_top_banner.png"));
    top_bg->setPosition(0.5f * W, 0.92f * H);
    const eng::Size tb = top_bg->contentSize();
    moneyIconSprite = add(top_bg, eng::Sprite::create("money_icon_little.png"));
    moneyIconSprite->setPosition(0.1f * tb.width, 0.5f * tb.height);
    // Anchored on its right edge, so a longer number grows leftwards, towards the coin icon, and
    // its last digit stays put.
    label_moneyTotal = addLabel(top_bg.get(), number(DateSave::money), 36,
                                {0.3f * tb.width, 0.5f * tb.height}, {1.0f, 0.5f});
    label_moneyTotal->setTextColor(kWhite);

    left_bg = add(this, eng::Sprite::create("choose_leftbg.png"));
    left_bg->setPosition(0.35f * W, 0.56f * H);
    updateTheLeftBg();

    right_bg = add(this, eng::Sprite::create("choose_rightbg.png"));
    right_bg->setPosition(0.8f * W, 0.56f * H);
    const eng::Size rb = right_bg->contentSize();
    btn_upgrade = add(right_bg, eng::Button::create("btn_bg.png"));
    btn_upgrade->setTitleFontName(kFont);
    btn_upgrade->setTitleFontSize(32);
    btn_upgrade->setTitleText("UPGRADE");
    btn_upgrade->setPosition(0.5f * rb.width, 0.2f * rb.height);
    // A first binding only; showHeroDisplay below replaces title and handler if the hero is
    // locked.
    bindButton(btn_upgrade.get(), &RoleChoosePage::btnUpgradeCallback);

    // Points at the file-level references, so one loop can create the labels and fill those
    // references in.
    struct ValueRow {
        eng::NodeRef<eng::Label>* value;
        eng::NodeRef<eng::Label>* title;
        const char* titleText;
        float y;
    };
    const ValueRow rows[] = {{&label_rolePower, &label_rolePower_titel, "HP :", 0.8f},
                             {&label_roleAttack, &label_roleAttack_titel, "ATK:", 0.66f},
                             {&label_roleDefence, &label_roleDefence_titel, "DEF:", 0.52f}};
    // Titles end at half the panel's width and values start at 0.6 of it. On a panel 400 wide, "HP
    // :" ends at 200 and its number starts at 240, however long either gets.
    for (const ValueRow& r : rows) {
        *r.value = addLabel(right_bg.get(), "", 30, {0.6f * rb.width, r.y * rb.height}, {0.0f, 0.5f});
        (*r.value)->setTextColor(kGreen);
        *r.title =
            addLabel(right_bg.get(), r.titleText, 36, {0.5f * rb.width, r.y * rb.height}, {1.0f, 0.5f});
        (*r.title)->setTextColor(kWhite);
    }
    unLockHeroNeedMoney = addLabel(right_bg.get(), number(roster::unlockPrice), 36,
                                   {0.5f * rb.width, 0.5f * rb.height}, {1.0f, 0.5f});
    unLockHeroMoneyIcon = add(right_bg, eng::Sprite::create("money_icon_little.png"));
    unLockHeroMoneyIcon->setPosition(0.7f * rb.width, 0.5f * rb.height);

    role_roof = add(this, eng::Sprite::create("choose_role_under.png"));
    role_roof->setPosition(0.5f * W, 0.16f * H);
    // The arrows are named by where they sit; each starts the move that slides the stage its way.
    btn_left = add(this, eng::Button::create("choose_to_left.png"));
    btn_left->setPosition(0.25f * W, 0.16f * H);
    bindButton(btn_left.get(), &RoleChoosePage::btnRoleToRightCallback);
    btn_right = add(this, eng::Button::create("choose_to_right.png"));
    btn_right->setPosition(0.75f * W, 0.16f * H);
    bindButton(btn_right.get(), &RoleChoosePage::btnRoleToLeftCallback);
    // Order 9 puts the button above the fighter, which is added at 0 or 8; the padlock's 666 puts
    // it above both.
    roleChoosePlayBtn = add(this, eng::Button::create("btn_mission_play_2.png"), 9);
    roleChoosePlayBtn->setPosition(0.5f * W, 0.16f * H);
    bindButton(roleChoosePlayBtn.get(), &RoleChoosePage::btnStartCallback);
    lockRole = add(this, eng::Sprite::create("state_lock.png"), 666);
    lockRole->setPosition(0.5f * W, 0.3f * H);
    lockRole->setScale(1.8f);
    lockRole->setVisible(false);

    // The fighter must exist before its demo move, and the panel widgets before showHeroDisplay,
    // which touches nearly all of them.
    createHero(this, roleIndex == 1 ? 0 : 8);
    playDemoMove();
    showHeroDisplay(this);

    upgrade_banner_bg = add(this, eng::Sprite::create("role_upgrade_banner_bg.png"));
    upgrade_banner_bg->setPosition(0.5f * W, -0.5f * H);
    btn_upgrade_close = add(upgrade_banner_bg, eng::Button::create("select_mission_close.png"));
    btn_upgrade_close->setScale(1.0f);
    const eng::Size ub = upgrade_banner_bg->contentSize(), cb = btn_upgrade_close->contentSize();
    // Half the button's scaled size in from the top right corner, so its edges meet the panel's.
    // With a panel 800 wide and a button 60 wide at scale 1, the centre lies at x = 770.
    btn_upgrade_close->setPosition(ub.width - 0.5f * cb.width * btn_upgrade_close->scale(),
                                   ub.height - 0.5f * cb.height * btn_upgrade_close->scale());
    bindButton(btn_upgrade_close.get(), &RoleChoosePage::btnUpgradeCloseCallback);
    // The panel's items belong to an earlier page until the next opening builds them.
    topBannerBg = bottomBannerBg = detailIcon = detailMoneyIcon = nullptr;
    for (int k = 0; k < roster::upgradeItemCount; ++k)
        smallIcon_bg[k] = smallIcon[k] = nullptr;
    label_detailName = label_detailNeedMoney = nullptr;
    btn_confirmUpgrade = nullptr;

    btn_free_coin = add(this, eng::Button::create("btn_free_coin.png"));
    btn_free_coin->setPosition(W - 100, 80);
    btn_free_coin->setVisible(true);
    bindButton(btn_free_coin.get(), &RoleChoosePage::btnFreeCoinCallback);
    addMoveCoinEffect();

    enableArrows();
    // Starts the calls to update(), which keep the balance label current.
    scheduleUpdate();

    // A locked hero hides the play button; the focus then stands on UNLOCK, the first target.
    eng::menuFocus().addScope(*this, {.first = roleChoosePlayBtn.lock()});
    // The upgrade panel waits below the screen between openings: a scope only while open.
    eng::menuFocus().addScope(*upgrade_banner_bg,
                              {.back = btn_upgrade_close.lock(), .open = [] { return isNowUpgradePage; }});
}

// Writes the name, the intro and six item icons onto the left panel. It takes away just the two
// old labels, not the icons, so a caller refilling a used panel must empty it first, as
// bringNewHero does.
void RoleChoosePage::updateTheLeftBg() {
    // The parent test leaves alone a label that hangs on some other node. After removeAllChildren
    // both references are null and these lines do nothing.
    if (label_roleName && label_roleName->parent() == left_bg) label_roleName->removeFromParent();
    if (label_roleIntro && label_roleIntro->parent() == left_bg) label_roleIntro->removeFromParent();
    const eng::Size lb = left_bg->contentSize();

    label_roleName = addLabel(left_bg.get(), "", 56, {0.15f * lb.width, 0.76f * lb.height}, {0.0f, 0.5f});
    label_roleName->enableShadow({0, 0, 0}, {2, -2});
    label_roleName->enableOutline(kCyan, 2);
    label_roleIntro = addLabel(left_bg.get(), "", 30, {0.15f * lb.width, 0.56f * lb.height}, {0.0f, 0.5f});
    label_roleIntro->setTextColor(kCyan);
    label_roleName->setString(kHeroName);
    label_roleIntro->setString(kHeroIntro);

    eng::NodeRef<eng::Sprite>* icons[] = {&roleIntro_icon1, &roleIntro_icon2, &roleIntro_icon3,
                                          &roleIntro_icon4, &roleIntro_icon5, &roleIntro_icon6};
    const float xs[] = {0.15f, 0.27f, 0.39f, 0.51f, 0.63f, 0.75f};
    for (int k = 0; k < 6; ++k) {
        *icons[k] = add(left_bg, eng::Sprite::create(roster::itemPicture(1, k + 1)));
        (*icons[k])->setPosition(xs[k] * lb.width, 0.26f * lb.height);
    }
    // Heroes 2 and 3 have pictures of their own for items 3, 4 and 5 (k = 2 to 4); items 1, 2 and
    // 6 keep hero 1's.
    if (roleIndex == 2 || roleIndex == 3)
        for (int k = 2; k < 5; ++k)
            (*icons[k])->setTexture(roster::itemPicture(roleIndex, k + 1));
}

// Puts a looping coin animation on the free coin button. Twelve frames at 0.05 seconds make a turn
// of 0.6 seconds.
void RoleChoosePage::addMoveCoinEffect() {
    auto coin = eng::Sprite::create("emptySprite.png");
    const eng::Size b = btn_free_coin->contentSize();
    coin->setPosition(0.5f * b.width, 0.7f * b.height);
    eng::Sprite* sprite = add(btn_free_coin, coin);

    eng::SpriteFrameCache& cache = eng::frames();
    cache.addSpriteFramesWithFile("gold.plist");
    std::vector<eng::SpriteFramePtr> frames;
    for (int i = 1; i <= 12; ++i) {
        char name[32];
        // Frames 1 to 9 are looked up with a leading zero first and then without: for 3,
        // "gold_03.png", then "gold_3.png". From 10 on there is a single form.
        std::snprintf(name, sizeof name, i <= 9 ? "%s0%d.png" : "%s%d.png", "gold_", i);
        eng::SpriteFramePtr frame = i <= 9 ? cache.findFrame(name) : cache.frameByName(name);
        if (!frame && i <= 9) {
            std::snprintf(name, sizeof name, "%s%d.png", "gold_", i);
            frame = cache.frameByName(name);
        }
        // A missing frame becomes a 2 by 2 piece of the empty picture, so the animation still has
        // twelve frames and keeps its timing.
        if (!frame) frame = eng::SpriteFrame::create("emptySprite.png", eng::Rect{0, 0, 2, 2});
        frames.push_back(frame);
    }
    // The engine's endless loop count stands for the largest unsigned 32-bit one.
    auto animation = eng::Animation::create(std::move(frames), 0.05, -1);
    sprite->runAction(eng::Animate::create(animation));
}

// Goes to the next hero. From hero 1, roleIndex becomes 2 at once; the stage leaves to the left in
// 0.5 seconds, comes back from the right in 0.5, and the panels return in 0.2, so moveDone comes
// after about 1.2 seconds.
void RoleChoosePage::btnRoleToLeftCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || isHasAddBuyCoinTip || isMoving) return;
    const float W = roleUiVisibleSize.width, H = roleUiVisibleSize.height;
    playEffect("sound/jump.mp3");
    isMoving = true;
    ++roleIndex;
    roleType = roleIndex;
    // The choice in DataRole follows straight away, not at the end of the move; btnStartCallback
    // saves it.
    DataRole::role_choose_index = roleIndex;
    left_bg->runAction(eng::MoveTo::create(0.2, {-0.5f * W, 0.56f * H}));
    right_bg->runAction(eng::MoveTo::create(0.2, {1.5f * W, 0.56f * H}));
    role_roof->runAction(eng::MoveTo::create(0.5, {-0.5f * W, 0.16f * H}));
    eng::Node* skeleton = heroSkeleton();
    skeleton->stopAllActions();
    // The skeleton's sequence carries the whole chain. If its actions were stopped on the way, the
    // next step would not be called and isMoving would stay true, leaving the arrows dead.
    skeleton->runAction(
        eng::Sequence::create(eng::MoveTo::create(0.5, {-0.5f * W, skeleton->positionY()}),
                              eng::CallFuncN::create([this](eng::Node* n) { moveRoleStep2(n); })));
}

// The mirror of the move above: the stage leaves to the right and comes back from the left. The
// test for an index below 2 stops it from going under hero 1 even if the button is still enabled.
void RoleChoosePage::btnRoleToRightCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || isHasAddBuyCoinTip || isMoving || roleIndex < 2) return;
    const float W = roleUiVisibleSize.width, H = roleUiVisibleSize.height;
    playEffect("sound/jump.mp3");
    isMoving = true;
    --roleIndex;
    roleType = roleIndex;
    DataRole::role_choose_index = roleIndex;
    left_bg->runAction(eng::MoveTo::create(0.2, {-0.5f * W, 0.56f * H}));
    right_bg->runAction(eng::MoveTo::create(0.2, {1.5f * W, 0.56f * H}));
    role_roof->runAction(eng::MoveTo::create(0.5, {1.5f * W, 0.16f * H}));
    eng::Node* skeleton = heroSkeleton();
    skeleton->stopAllActions();
    skeleton->runAction(
        eng::Sequence::create(eng::MoveTo::create(0.5, {1.5f * W, skeleton->positionY()}),
                              eng::CallFuncN::create([this](eng::Node* n) { moveRoleStep2_To_Right(n); })));
}

namespace {

// Step 2 of either move: the stage comes back from `fromX` with the previous hero's model.
void slideBackIn(RoleChoosePage* page, float fromX, void (RoleChoosePage::*next)(eng::Node*)) {
    // Runs when the stage is out of sight, so it can jump to the opposite side unseen before
    // sliding to the middle.
    const float W = roleUiVisibleSize.width, H = roleUiVisibleSize.height;
    btn_upgrade->setVisible(true);
    left_bg->removeAllChildren();
    // Its labels went with it; nothing may look at them again.
    label_roleName = label_roleIntro = nullptr;
    clearEffectBone();
    eng::Node* skeleton = heroSkeleton();
    role_roof->setPosition(fromX, 0.16f * H);
    skeleton->setPosition(fromX, skeleton->positionY());
    // Clears what is left of the skeleton's actions before the next slide, so that no older
    // movement pulls against it.
    skeleton->stopAllActions();
    role_roof->runAction(eng::MoveTo::create(0.5, {0.5f * W, 0.16f * H}));
    skeleton->runAction(
        eng::Sequence::create(eng::MoveTo::create(0.5, {0.5f * W, skeleton->positionY()}),
                              eng::CallFuncN::create([page, next](eng::Node* n) { (page->*next)(n); })));
    // Already describes the new hero: the right panel is off screen at this point, while the
    // padlock and Play change on the stage as the old model slides in.
    showHeroDisplay(page);
}

// Step 3 of either move: the new hero, and the panels slide back.
void bringNewHero(RoleChoosePage* page, bool panelsFirst) {
    const float W = roleUiVisibleSize.width, H = roleUiVisibleSize.height;
    // The off-screen places the panels were sent to in the first step. Set exactly here, they give
    // the return slides a known start.
    auto placePanels = [&] {
        left_bg->setPosition(-0.5f * W, 0.56f * H);
        right_bg->setPosition(1.5f * W, 0.56f * H);
    };
    // The two directions place the panels at different moments, but both do it before the slides
    // below begin.
    if (panelsFirst) placePanels();
    playEffect("sound/jump.mp3");
    left_bg->removeAllChildren();
    // Its labels went with it; nothing may look at them again.
    label_roleName = label_roleIntro = nullptr;
    clearEffectBone();
    // The old fighter leaves the page before createHero adds the new one, so two are never on
    // stage together.
    chooseRoleFighter->removeFromParent();
    chooseRoleFighter = nullptr;
    // After a move every hero gets order 8, hero 1 included, which still lies under Play and the
    // padlock.
    createHero(page, 8);
    playDemoMove();
    showHeroDisplay(page);
    if (!panelsFirst) placePanels();
    left_bg->runAction(eng::MoveTo::create(0.2, {0.35f * W, 0.56f * H}));
    // The right panel's sequence ends the move: moveDone runs when it arrives, and until then the
    // arrows ignore taps.
    right_bg->runAction(
        eng::Sequence::create(eng::MoveTo::create(0.2, {0.8f * W, 0.56f * H}),
                              eng::CallFuncN::create([page](eng::Node* n) { page->moveDone(n); })));
    // Refills the panel emptied above. The new labels and icons are its children and travel in
    // with it.
    page->updateTheLeftBg();
}

} // namespace

void RoleChoosePage::moveRoleStep2(eng::Node*) {
    // The stage left over the left edge, so it returns from the right: on a screen 1000 wide it
    // starts at x = 1500 and stops at 500.
    slideBackIn(this, 1.5f * roleUiVisibleSize.width, &RoleChoosePage::moveRoleStep3);
}

void RoleChoosePage::moveRoleStep3(eng::Node*) {
    bringNewHero(this, true);
}

void RoleChoosePage::moveRoleStep2_To_Right(eng::Node*) {
    // The other way round: out over the right edge and back from the left, from x = -500 on a
    // screen 1000 wide.
    slideBackIn(this, -0.5f * roleUiVisibleSize.width, &RoleChoosePage::moveRoleStep3_To_Right);
}

void RoleChoosePage::moveRoleStep3_To_Right(eng::Node*) {
    bringNewHero(this, false);
}

// The arrows are updated only now, for the new index; during the move isMoving is what holds them
// back.
void RoleChoosePage::moveDone(eng::Node*) {
    isMoving = false;
    enableArrows();
}

void RoleChoosePage::btnStartCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    // Mid-move the button still shows the hero the carousel is leaving, and the choice already
    // names the next one, which may be locked.
    if (touchPhase != eng::TouchPhase::Ended || isHasAddBuyCoinTip || isMoving) return;
    // Saves the profile and the hero choice before leaving, because the page reads both stores
    // again each time it is built.
    DateSave::saveData();
    DataRole::saveData();
    playEffect("sound/star.mp3");
    eng::audio().stopBackgroundMusic(false);
    SceneFlow::goToMissionChoose(eng::Transition{eng::TransitionKind::CrossFade, 1.0});
}

// Buys the hero on show with coins and turns the panel to its unlocked state in place, without
// rebuilding the page.
void RoleChoosePage::btnUnlockCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || isHasAddBuyCoinTip) return;
    const int hero = roleIndex;
    // A balance equal to the price is enough and leaves 0. A refused tap changes neither balance
    // nor hero, but still saves.
    if (hero < 1 || hero > roster::heroCount || DateSave::money < roster::unlockPrice) {
        DateSave::saveData();
        return;
    }
    playEffect("sound/updatecall.mp3");
    DateSave::money -= roster::unlockPrice;
    label_moneyTotal->setString(number(DateSave::money));
    const HeroRow row = heroRow(hero);
    *row.unlocked = true;
    // The same changes showHeroDisplay makes for an unlocked hero, made here at the moment of
    // purchase.
    eng::Label* values[] = {label_rolePower.get(),   label_rolePower_titel.get(),
                            label_roleAttack.get(),  label_roleAttack_titel.get(),
                            label_roleDefence.get(), label_roleDefence_titel.get()};
    for (eng::Label* l : values)
        l->setVisible(true);
    setValueLabels(row);
    clearEffectBone();
    lockRole->setVisible(false);
    roleChoosePlayBtn->setVisible(true);
    btn_upgrade->setTitleText("UPGRADE");
    unLockHeroNeedMoney->setVisible(false);
    unLockHeroMoneyIcon->setVisible(false);
    // From here the button upgrades; left on the unlock handler, the next tap would charge the
    // price again.
    bindButton(btn_upgrade.get(), &RoleChoosePage::btnUpgradeCallback);
    // Saved once, after both the price and the unlock flag are in place, so the two are stored
    // together.
    DateSave::saveData();
}

void RoleChoosePage::btnFreeCoinCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || isHasAddBuyCoinTip) return;
    // Raised before the offer is built, so further taps on the button cannot stack a second one.
    isHasAddBuyCoinTip = true;
    DateSave::saveData();
    auto tip = std::make_shared<CareUserPage>();
    tip->init();
    newRewardTip = tip.get();
    tip->Add_Watch_Tips();
    addChild(tip, 888888);
    // Bound last, after init and Add_Watch_Tips have run on the tip. The handlers are the page's,
    // so it is the page that closes the tip and clears the flag.
    bindButton(newRewardTip->btn_close_tip, &RoleChoosePage::btnInShopCloseRewardAdsCallback);
    bindButton(newRewardTip->btn_ok, &RoleChoosePage::btnInShopWatchRewardAdsCallback);
}

void RoleChoosePage::btnInShopWatchRewardAdsCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    // The offer closes before the advert is asked for, so the page is usable again when the player
    // returns. No coins are added here; update() shows them once the balance changes.
    if (isHasAddBuyCoinTip) {
        isHasAddBuyCoinTip = false;
        if (newRewardTip) newRewardTip->removeFromParent();
        newRewardTip = nullptr;
    }
    AdmobHelper::showRewardAdsGame();
    // A host that pays without showing anything gets the overlay as a stand-in for its advert.
    if (HostActivity* host = hostActivity(); host && !host->showsAdverts())
        addChild(AdvertOverlay::create(), AdvertOverlay::zOrder);
}

// Declines the offer: the tip goes and the flag falls, with no advert. The flag test makes a
// second Ended do nothing.
void RoleChoosePage::btnInShopCloseRewardAdsCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || !isHasAddBuyCoinTip) return;
    isHasAddBuyCoinTip = false;
    if (newRewardTip) newRewardTip->removeFromParent();
    newRewardTip = nullptr;
}

// Reports the page's state as JSON. The plain values come first because they can be read at any
// time, with or without a page.
nlohmann::json rosterPageDump() {
    nlohmann::json j;
    j["roleIndex"] = roleIndex;
    j["roleType"] = roleType;
    j["isMoving"] = isMoving;
    j["isNowUpgradePage"] = isNowUpgradePage;
    j["isHasAddBuyCoinTip"] = isHasAddBuyCoinTip;
    j["detailIconIndex"] = detailIconIndex;
    j["role_choose_index"] = DataRole::role_choose_index;
    j["money"] = DateSave::money;
    // Widgets are read only while a roster page is the running scene; otherwise they may be gone.
    eng::Scene* scene = eng::Engine::exists() ? eng::director().runningScene() : nullptr;
    // Looks among the scene's direct children, which is where createRoleChooseScene puts the page.
    bool running = false;
    if (scene)
        for (const auto& child : scene->children())
            if (dynamic_cast<RoleChoosePage*>(child.get())) running = true;
    j["running"] = running;
    if (!running) return j;
    j["label_moneyTotal"] = label_moneyTotal->string();
    j["btn_upgrade"] = btn_upgrade->titleText();
    j["lockRole"] = lockRole->visible();
    j["roleChoosePlayBtn"] = roleChoosePlayBtn->visible();
    // The nested name and value pairs make a JSON object, whereas the three plain strings under
    // "values" make an array.
    j["btn_left"] = {{"visible", btn_left->visible()}, {"enabled", btn_left->isEnabled()}};
    j["btn_right"] = {{"visible", btn_right->visible()}, {"enabled", btn_right->isEnabled()}};
    // A hidden label counts as empty text, so a locked hero gives three empty strings and not the
    // numbers left from the previous hero.
    j["values"] = {label_rolePower->visible() ? label_rolePower->string() : "",
                   label_roleAttack->visible() ? label_roleAttack->string() : "",
                   label_roleDefence->visible() ? label_roleDefence->string() : ""};
    j["unLockHeroNeedMoney"] = unLockHeroNeedMoney->visible() ? unLockHeroNeedMoney->string() : "";
    j["newRewardTip"] = newRewardTip != nullptr;
    // The panel's widgets are null until it is first opened, so the flag alone is not enough and
    // each one is tested.
    if (isNowUpgradePage && label_detailName && label_detailNeedMoney && btn_confirmUpgrade) {
        j["label_detailName"] = label_detailName->string();
        j["label_detailNeedMoney"] = label_detailNeedMoney->string();
        j["btn_confirmUpgrade"] = btn_confirmUpgrade->visible();
    }
    if (chooseRoleFighter) j["chooseRoleFighter"] = chooseRoleFighter->roleTypeIndex;
    return j;
}
