// The upgrade panel of the roster page: six items of the shown hero with their level marks,
// a detail strip with the selected item's price and the confirm button.
#include <cstdio>
#include <span>
#include <string>

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/button.h>
#include <engine/engine.h>
#include <engine/label.h>
#include <engine/menu_focus.h>
#include <engine/skeleton_node.h>
#include <engine/sprite.h>
#include <engine/touch.h>

#include "fighters/RoleFighterObject.h"
#include "meta/RoleChoosePage.h"
#include "profile/DateSave.h"

// This handle must already be set when the panel opens: btnUpgradeCallback fills the node it
// points to but never creates it. The other handles in this group are assigned there on each
// opening.
eng::NodeRef<eng::Sprite> upgrade_banner_bg;
eng::NodeRef<eng::Button> btn_upgrade_close;
eng::NodeRef<eng::Sprite> topBannerBg;
eng::NodeRef<eng::Sprite> bottomBannerBg;
// In both arrays, slot k - 1 belongs to upgrade item k, so item 1 sits at index 0.
eng::NodeRef<eng::Sprite> smallIcon_bg[6];
eng::NodeRef<eng::Sprite> smallIcon[6];
eng::NodeRef<eng::Sprite> detailIcon;
eng::NodeRef<eng::Label> label_detailName;
eng::NodeRef<eng::Label> label_detailNeedMoney;
eng::NodeRef<eng::Sprite> detailMoneyIcon;
eng::NodeRef<eng::Button> btn_confirmUpgrade;

namespace roster {

namespace {

// One row per upgrade item, found by item number minus one; the same rows serve all heroes.
struct ItemRow {
    const char* name;
    // Level at which buying stops. An item with top 5 can be bought at levels 1 to 4, four
    // purchases in all.
    int top;
};
constexpr ItemRow kItems[upgradeItemCount] = {{"HP", 5},  {"ATK", 5}, {"SK1", 4},
                                              {"SK2", 4}, {"SK3", 4}, {"SK4", 4}};
// Indexed by the level held before the purchase, minus one: buying at level 1 gives 500 life,
// buying at level 4 gives 3000. The four entries match the four purchases a top level of 5 allows,
// so raising that top needs more entries here and in kAttack, and wider bounds in the two lookups.
constexpr int kLife[] = {500, 1200, 1800, 3000};
constexpr int kAttack[] = {80, 180, 350, 500};

// Links one hero's items to the profile. The level pointers aim at the live DateSave fields, so a
// write through them changes the profile directly, while each span carries the length of its price
// array for the bounds check in upgradePrice.
struct HeroTables {
    int* levels[upgradeItemCount];
    std::span<const int> prices[upgradeItemCount];
};

// Returns the tables of heroes 1 to 3, or null for another number. The lookups below test for that
// null, so a bad hero index ends as a null level or a price of -1 and not as a read outside the
// array.
const HeroTables* heroTables(int hero) {
    using D = DateSave;
    // Both lists in each row must follow the item order of kItems, because one index, item - 1,
    // selects the name, the level and the prices.
    static const HeroTables tables[heroCount] = {
        {{&D::role1_power_level, &D::role1_normorAttack_level, &D::role1_specialAttack_1_level,
          &D::role1_specialAttack_2_level, &D::role1_specialAttack_3_level, &D::role1_specialAttack_4_level},
         {D::role1_power_money, D::role1_normorAttack_money, D::role1_specialAttack_1_money,
          D::role1_specialAttack_2_money, D::role1_specialAttack_3_money, D::role1_specialAttack_4_money}},
        {{&D::role2_power_level, &D::role2_normorAttack_level, &D::role2_specialAttack_1_level,
          &D::role2_specialAttack_2_level, &D::role2_specialAttack_3_level, &D::role2_specialAttack_4_level},
         {D::role2_power_money, D::role2_normorAttack_money, D::role2_specialAttack_1_money,
          D::role2_specialAttack_2_money, D::role2_specialAttack_3_money, D::role2_specialAttack_4_money}},
        {{&D::role3_power_level, &D::role3_normorAttack_level, &D::role3_specialAttack_1_level,
          &D::role3_specialAttack_2_level, &D::role3_specialAttack_3_level, &D::role3_specialAttack_4_level},
         {D::role3_power_money, D::role3_normorAttack_money, D::role3_specialAttack_1_money,
          D::role3_specialAttack_2_money, D::role3_specialAttack_3_money, D::role3_specialAttack_4_money}},
    };
    if (hero < 1 || hero > heroCount) return nullptr;
    return &tables[hero - 1];
}

bool validItem(int item) {
    return item >= 1 && item <= upgradeItemCount;
}

} // namespace

int upgradeTopLevel(int item) {
    return validItem(item) ? kItems[item - 1].top : 0;
}

const char* upgradeItemName(int item) {
    return validItem(item) ? kItems[item - 1].name : "";
}

int* upgradeLevel(int hero, int item) {
    const HeroTables* t = heroTables(hero);
    return t && validItem(item) ? t->levels[item - 1] : nullptr;
}

// The level is the one held now, so the result is the cost of the next step: at level 2 the second
// entry, prices[1], is returned. The -1 for a missing entry must be tested before the value is
// used as a cost.
int upgradePrice(int hero, int item, int level) {
    const HeroTables* t = heroTables(hero);
    if (!t || !validItem(item)) return -1;
    const std::span<const int> prices = t->prices[item - 1];
    if (level < 1 || static_cast<std::size_t>(level) > prices.size()) return -1;
    return prices[static_cast<std::size_t>(level - 1)];
}

int lifeAfterPurchase(int level) {
    return level >= 1 && level <= 4 ? kLife[level - 1] : -1;
}

int attackAfterPurchase(int level) {
    return level >= 1 && level <= 4 ? kAttack[level - 1] : -1;
}

// Only items 3 to 5 have pictures of their own for heroes 2 and 3. Hero 2 with item 4 takes
// hero2[1], while items 1, 2 and 6, and a hero number outside the tables, fall through to the
// common set.
const char* itemPicture(int hero, int item) {
    static const char* const common[upgradeItemCount] = {
        "nobg_small_icon_1_1.png", "nobg_small_icon_1_2.png", "nobg_small_icon_1_3.png",
        "nobg_small_icon_1_4.png", "nobg_small_icon_1_5.png", "nobg_small_icon_1_6.png"};
    static const char* const hero2[3] = {"nobg_small_icon_1_3_role_2.png", "nobg_small_icon_1_4_role_2.png",
                                         "nobg_small_icon_1_5_role_2.png"};
    static const char* const hero3[3] = {"nobg_small_icon_1_3_role_3.png", "nobg_small_icon_1_4_role_3.png",
                                         "nobg_small_icon_1_5_role_3.png"};
    if (!validItem(item)) return "";
    if (item >= 3 && item <= 5 && hero == 2) return hero2[item - 3];
    if (item >= 3 && item <= 5 && hero == 3) return hero3[item - 3];
    return common[item - 1];
}

} // namespace roster

namespace {

constexpr const char* kFont = "font/Impact.ttf";

std::string number(int value) {
    // Room for the longest 32-bit value, "-2147483648", which needs 11 characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

void playEffect(const char* file) {
    if (DateSave::isPlayEffect) eng::audio().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

using roster::add;

// Jumps to one and a half times the size and shrinks back to 1.0, so it suits nodes whose resting
// scale is 1.0; another resting scale would be lost.
void popScale(eng::Node* node) {
    node->setScale(1.5f);
    node->runAction(eng::ScaleTo::create(0.2, 1.0f));
}

// The level of the item, or 0 when the hero or item lies outside the tables.
int levelOf(int hero, int item) {
    const int* level = roster::upgradeLevel(hero, item);
    return level ? *level : 0;
}

// Level 0, which levelOf gives for a hero or item outside the tables, is refused here, and so is
// the top level. Item 3 with top 4 can be bought at levels 1, 2 and 3. An item outside the table
// has top 0 and can never pass.
bool canBuy(int level, int item) {
    return level >= 1 && level < roster::upgradeTopLevel(item);
}

} // namespace

// Opens the panel in three stages: it rebuilds the widgets under upgrade_banner_bg, starts the
// slides that swap the roster panels for this one, then selects item 1 and registers the icons for
// menu focus. Tapping the icons is enabled later, by UpgradeShowStep2.
void RoleChoosePage::btnUpgradeCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || isHasAddBuyCoinTip) return;
    const float W = roleUiVisibleSize.width, H = roleUiVisibleSize.height;
    playEffect("sound/updatecall.mp3");
    btn_left->setVisible(false);
    btn_right->setVisible(false);
    roleChoosePlayBtn->setVisible(false);
    // Drops the widgets of the previous opening, including the level marks hung on the old icons,
    // before the handles are pointed at new ones.
    upgrade_banner_bg->removeAllChildren();

    const eng::Size b = upgrade_banner_bg->contentSize();
    btn_upgrade_close = add(upgrade_banner_bg, eng::Button::create("select_mission_close.png"));
    btn_upgrade_close->setScale(1.0f);
    const eng::Size cb = btn_upgrade_close->contentSize();
    // Half the scaled button size is taken off both sides, which puts the button flush in the top
    // right corner of the banner.
    btn_upgrade_close->setPosition(b.width - 0.5f * cb.width * btn_upgrade_close->scale(),
                                   b.height - 0.5f * cb.height * btn_upgrade_close->scale());
    bindButton(btn_upgrade_close.get(), &RoleChoosePage::btnUpgradeCloseCallback);

    topBannerBg = add(upgrade_banner_bg, eng::Sprite::create("upgrade_banner_top_bg.png"));
    topBannerBg->setPosition(0.5f * b.width, 0.6f * b.height);
    bottomBannerBg = add(upgrade_banner_bg, eng::Sprite::create("upgrade_banner_bottom_bg.png"));
    bottomBannerBg->setPosition(0.5f * b.width, 0.22f * b.height);
    const eng::Size t = topBannerBg->contentSize(), d = bottomBannerBg->contentSize();

    for (int k = 0; k < roster::upgradeItemCount; ++k) {
        smallIcon_bg[k] = add(topBannerBg, eng::Sprite::create("upgrade_small_icon_bg.png"));
        const float fw = smallIcon_bg[k]->contentSize().width;
        // Icons start 1% of the strip in and step by 1.02 frame widths. With a strip 700 wide and
        // frames of 100, the centres fall at 57, 159, 261 and so on up to 567, leaving a gap of 2
        // between frames.
        const eng::Vec2 at{0.01f * t.width + 0.5f * fw + 1.02f * fw * static_cast<float>(k), 0.5f * t.height};
        smallIcon_bg[k]->setPosition(at);
        // Starts with hero 1's pictures; the loop further down replaces items 3 to 5 when hero 2
        // or 3 is shown.
        smallIcon[k] = add(topBannerBg, eng::Sprite::create(roster::itemPicture(1, k + 1)));
        smallIcon[k]->setPosition(at);
    }

    detailIcon = add(bottomBannerBg, eng::Sprite::create());
    // Item 1 is selected first, and its picture is the same for all heroes, so it can be copied
    // before the hero-specific pictures are set.
    detailIcon->setTexture(smallIcon[0]->texture());
    // By the top strip's width, not the detail strip's; the pack sizes the two strips for it.
    detailIcon->setPosition(0.1f * t.width, 0.38f * d.height);
    btn_confirmUpgrade = add(bottomBannerBg, eng::Button::create("btn_bg.png"));
    btn_confirmUpgrade->setTitleFontName(kFont);
    btn_confirmUpgrade->setTitleText("UPGRADE");
    btn_confirmUpgrade->setTitleFontSize(26);
    btn_confirmUpgrade->setPosition(0.6f * t.width, 0.5f * d.height);
    bindButton(btn_confirmUpgrade.get(), &RoleChoosePage::btnConfirmUpgradeCallback);

    // This text is only a start value: changeDetailRelationPart, called below, sets the price
    // again or replaces it with "MAX".
    auto price = eng::Label::createWithTTF(number(roster::upgradePrice(roleIndex, 1, levelOf(roleIndex, 1))),
                                           kFont, 36);
    price->setAlignment(eng::TextAlign::Left);
    // Anchored at its right edge, so a longer price grows to the left, away from the coin icon at
    // 0.55 of the width.
    price->setAnchor({1.0f, 0.5f});
    price->setColor({255, 255, 255});
    price->setPosition(0.5f * d.width, 0.5f * d.height);
    label_detailNeedMoney = add(bottomBannerBg, price);
    detailMoneyIcon = add(bottomBannerBg, eng::Sprite::create("money_icon_little.png"));
    detailMoneyIcon->setPosition(0.55f * d.width, 0.5f * d.height);

    // Indices 2 to 4 are items 3 to 5, the ones with their own pictures for these heroes.
    if (roleIndex == 2 || roleIndex == 3)
        for (int k = 2; k < 5; ++k)
            smallIcon[k]->setTexture(roster::itemPicture(roleIndex, k + 1));

    left_bg->runAction(eng::MoveTo::create(0.2, {-0.5f * W, 0.56f * H}));
    right_bg->runAction(eng::MoveTo::create(0.2, {1.5f * W, 0.56f * H}));
    role_roof->runAction(eng::MoveTo::create(0.5, {0.5f * W, 0.56f * H}));
    eng::Node* skeleton = chooseRoleFighter->roleFighterSkeletonNode;
    // Ends any move still running on the skeleton, which would otherwise compete with the one
    // started next.
    skeleton->stopAllActions();
    skeleton->runAction(
        eng::Sequence::create(eng::MoveTo::create(0.5, {0.5f * W, 0.66f * H}),
                              eng::CallFuncN::create([this](eng::Node* n) { UpgradeShowStep2(n); })));
    upgrade_banner_bg->runAction(eng::MoveTo::create(0.5, {0.5f * W, 0.3f * H}));

    isNowUpgradePage = true;
    // Must be set before changeDetailRelationPart runs, since that method reads it to choose which
    // item the detail strip describes.
    detailIconIndex = 1;

    auto name = eng::Label::createWithTTF(roster::upgradeItemName(1), kFont, 32);
    name->setAlignment(eng::TextAlign::Left);
    name->setAnchor({0.0f, 0.5f});
    name->setColor({255, 255, 255});
    name->setPosition(0.25f * d.width, 0.5f * d.height);
    label_detailName = add(bottomBannerBg, name);

    changeDetailRelationPart();

    for (int k = 0; k < roster::upgradeItemCount; ++k)
        eng::menuFocus().addTarget(*smallIcon[k]);
    // The open test reads isNowUpgradePage each time it is called, so the scope reports closed as
    // soon as the close button clears the flag.
    eng::menuFocus().addScope(*upgrade_banner_bg, {.first = btn_confirmUpgrade.lock(),
                                                   .back = btn_upgrade_close.lock(),
                                                   .open = [] { return isNowUpgradePage; }});
}

void RoleChoosePage::UpgradeShowStep2(eng::Node*) {
    addUpgradeTouchListener();
}

// Lets a tap on an icon select that item. The listener hangs on topBannerBg, which is made anew on
// each opening, so it has to be added again each time.
void RoleChoosePage::addUpgradeTouchListener() {
    auto listener = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
    listener->onTouchesBegan = [this](const std::vector<eng::Touch>& touches) {
        for (const eng::Touch& touch : touches) {
            if (!topBannerBg) return;
            // The icons are children of topBannerBg and their bounding boxes are in its
            // coordinates, so the touch has to be converted before the hit test.
            const eng::Vec2 at = topBannerBg->convertToNodeSpace(touch.location);
            // The banner keeps its widgets after closing, so the flag is what makes a late touch
            // count for nothing.
            if (!isNowUpgradePage || isHasAddBuyCoinTip) continue;
            for (int k = 1; k <= roster::upgradeItemCount; ++k) {
                if (!smallIcon[k - 1]->boundingBox().containsPoint(at)) continue;
                playEffect("sound/btn_click.mp3");
                label_detailName->setString(roster::upgradeItemName(k));
                popScale(smallIcon_bg[k - 1].get());
                popScale(smallIcon[k - 1].get());
                popScale(detailIcon.get());
                // The selection that changeDetailRelationPart and the confirm button work from.
                detailIconIndex = k;
                const int level = levelOf(roleType, k);
                if (canBuy(level, k))
                    label_detailNeedMoney->setString(number(roster::upgradePrice(roleType, k, level)));
                detailIcon->setTexture(smallIcon[k - 1]->texture());
            }
            // Settles the price text, the coin icon and the confirm button for the item now
            // selected.
            changeDetailRelationPart();
        }
    };
    // Moves and ends only read where the touches are.
    listener->onTouchesMoved = [](const std::vector<eng::Touch>& touches) {
        for (const eng::Touch& touch : touches)
            (void)touch.location;
    };
    listener->onTouchesEnded = listener->onTouchesMoved;
    listener->onTouchesCancelled = [](const std::vector<eng::Touch>&) {};
    topBannerBg->addTouchListener(listener);
}

// Redraws the level marks on all six icons, then brings the detail strip in line with
// detailIconIndex. It runs on opening, after taps and after a confirm press, and needs the detail
// widgets to exist already.
void RoleChoosePage::changeDetailRelationPart() {
    const int hero = roleIndex;
    for (int k = 1; k <= roster::upgradeItemCount; ++k) {
        eng::Sprite* icon = smallIcon[k - 1].get();
        if (!icon) continue;
        const eng::Size i = icon->contentSize();
        const int level = levelOf(hero, k);
        const bool wide = k <= 2;
        // These counts must equal the top levels in kItems, 5 for items 1 and 2 and 4 for the
        // rest, or a full item would not show a full row.
        const int marks = wide ? 5 : 4;
        const float y = (hero == 2 || hero == 3 ? 0.15f : 0.09f) * i.height;
        // Rows pile up; the newest, drawn last, is the one seen.
        for (int u = 1; u <= marks; ++u) {
            // On an icon 100 wide, the five marks sit at 12, 30, 48, 66 and 84, and the four marks
            // at 14, 36, 58 and 80.
            const float x = wide ? 0.18f * i.width * static_cast<float>(u) - 0.06f * i.width
                                 : 0.22f * i.width * static_cast<float>(u) - 0.08f * i.width;
            // Marks up to the current level are filled: level 3 of 5 gives three filled and two
            // empty. As children of the icon, they move and scale with it.
            auto mark =
                eng::Sprite::create(u <= level ? "skill_upgrade_fill.png" : "skill_upgrade_empty.png");
            mark->setPosition(x, y);
            icon->addChild(mark);
        }
    }
    const int item = detailIconIndex;
    const int level = levelOf(hero, item);
    // This branch also covers a hero or item outside the tables, because levelOf then gives 0.
    if (!canBuy(level, item)) {
        label_detailNeedMoney->setString("MAX");
        detailMoneyIcon->setVisible(false);
        btn_confirmUpgrade->setVisible(false);
    } else {
        label_detailNeedMoney->setString(number(roster::upgradePrice(hero, item, level)));
        // Shown again explicitly, because an item selected earlier may have been at its top level
        // and hidden both.
        btn_confirmUpgrade->setVisible(true);
        detailMoneyIcon->setVisible(true);
    }
}

// Buys one level of the selected item if the money covers it, then refreshes the value labels and
// the strip and saves, whether or not anything was bought.
void RoleChoosePage::btnConfirmUpgradeCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || isHasAddBuyCoinTip) return;
    const int hero = roleIndex, item = detailIconIndex;
    int* level = roster::upgradeLevel(hero, item);
    if (level && canBuy(*level, item)) {
        // Copied first, because the price, life and attack lookups all use the level before the
        // purchase. For hero 1's HP at level 2, the second price is paid, the level becomes 3 and
        // life becomes 1200.
        const int L = *level;
        const int price = roster::upgradePrice(hero, item, L);
        // A missing price is -1; without the first test it would pass the money check and add a
        // coin. A balance equal to the price is enough.
        if (price >= 0 && DateSave::money >= price) {
            playEffect("sound/skillup.mp3");
            DateSave::money -= price;
            *level = L + 1;
            // The last case can only mean hero 3 here, since upgradeLevel has already returned
            // null for numbers outside 1 to 3.
            int* lifeField = hero == 1   ? &DateSave::role1_life
                             : hero == 2 ? &DateSave::role2_life
                                         : &DateSave::role3_life;
            int* attackField = hero == 1   ? &DateSave::role1_attack
                               : hero == 2 ? &DateSave::role2_attack
                                           : &DateSave::role3_attack;
            // Only items 1 and 2 change a stored value besides the level; for items 3 to 6 the
            // raised level is the whole effect.
            if (item == 1) *lifeField = roster::lifeAfterPurchase(L);
            if (item == 2) *attackField = roster::attackAfterPurchase(L);
            label_moneyTotal->setString(number(DateSave::money));
            popScale(detailIcon.get());
        }
    }
    // An index outside the tables shows hero 1's values, as the roster does.
    const int shown = hero == 2 || hero == 3 ? hero : 1;
    const int life = shown == 1   ? DateSave::role1_life
                     : shown == 2 ? DateSave::role2_life
                                  : DateSave::role3_life;
    const int attack = shown == 1   ? DateSave::role1_attack
                       : shown == 2 ? DateSave::role2_attack
                                    : DateSave::role3_attack;
    const int defence = shown == 1   ? DateSave::role1_defence
                        : shown == 2 ? DateSave::role2_defence
                                     : DateSave::role3_defence;
    label_rolePower->setString(number(life));
    label_roleAttack->setString(number(attack));
    label_roleDefence->setString(number(defence));
    changeDetailRelationPart();
    DateSave::saveData();
}

// Reverses the opening: the roster panels, stage and hero slide back and the banner drops below
// the screen. The panel's widgets stay in place until the next opening removes them.
void RoleChoosePage::btnUpgradeCloseCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || isHasAddBuyCoinTip) return;
    const float W = roleUiVisibleSize.width, H = roleUiVisibleSize.height;
    playEffect("sound/updateclose.mp3");
    // Both side panels are put at their off-screen start points first, so the slide in covers the
    // same path each time.
    left_bg->setPosition(-0.5f * W, 0.56f * H);
    right_bg->setPosition(1.5f * W, 0.56f * H);
    left_bg->runAction(eng::MoveTo::create(0.2, {0.35f * W, 0.56f * H}));
    // moveDone is chained to the right panel, so it runs only after that panel has arrived.
    right_bg->runAction(eng::Sequence::create(eng::MoveTo::create(0.2, {0.8f * W, 0.56f * H}),
                                              eng::CallFuncN::create([this](eng::Node* n) { moveDone(n); })));
    role_roof->runAction(eng::MoveTo::create(0.5, {0.5f * W, 0.16f * H}));
    eng::Node* skeleton = chooseRoleFighter->roleFighterSkeletonNode;
    // If the panel is closed while still opening, this also cancels the pending UpgradeShowStep2,
    // so no touch listener is added for a closed panel.
    skeleton->stopAllActions();
    skeleton->runAction(eng::MoveTo::create(0.5, {0.5f * W, 0.3f * H}));
    upgrade_banner_bg->runAction(eng::MoveTo::create(0.5, {0.5f * W, -0.5f * H}));
    isNowUpgradePage = false;
    btn_left->setVisible(true);
    btn_right->setVisible(true);
    roleChoosePlayBtn->setVisible(true);
}
