/*
 * Drives the upgrade panel of the roster page through taps and checks its icons, prices, coins,
 * saved levels and sound. A test first writes levels and coins to the key-value store and then
 * builds the page, which brings them into DateSave's static fields. Taps act on those fields, and
 * the outcome is read back from the fields, the labels and the store. Items are numbered from 1
 * while smallIcon and levelKeys are indexed from 0, hence the many "- 1" offsets. The table-driven
 * tests reuse one engine for all their cases, so each case sets the state it depends on.
 */
#include "roster_fixture.h"

#include <algorithm>

#include "fighters/RoleFighterObject.h"
#include "profile/DateSave.h"

namespace {

// The widgets used here belong to the page that open() builds, so openPanel must run before
// selectItem or shownFills.
class RosterUpgrade : public RosterFixture {
protected:
    // Opens the panel for an unlocked hero and waits for the item row to take taps.
    void openPanel(int hero) {
        // The hero and the unlock flag have to be in the store before open(), because the page is
        // built from what the store holds at that moment.
        engine.store().setInt("role_choose_index", hero);
        unlockInStore(hero);
        open();
        tap(btn_upgrade.get());
        ASSERT_TRUE(isNowUpgradePage);
        // 25 frames outlast the slide. A tap on an icon before that is ignored, as the test of
        // taps during the opening shows.
        engine.runFrames(25);
    }
    void selectItem(int k) { tap(smallIcon[k - 1].get()); }
    // Fill marks in the newest row of item k's icon.
    static int shownFills(int k) {
        // Items 1 and 2 have five levels and so five marks; items 3 to 6 have four.
        const int marks = k <= 2 ? 5 : 4;
        const auto& c = smallIcon[k - 1]->children();
        int fills = 0;
        // The newest row is the tail of the child list, so counting starts that many children from
        // the end. The icon must already hold a full row, or the unsigned subtraction would wrap
        // around.
        for (std::size_t i = c.size() - static_cast<std::size_t>(marks); i < c.size(); ++i)
            fills += static_cast<eng::Sprite*>(c[i].get())->shownName() == "skill_upgrade_fill.png";
        return fills;
    }
};

// The order is the item order of the panel: entry 0 belongs to item 1 (HP) and entry 5 to item 6.
const char* const levelKeys[] = {"power_level",           "normorAttack_level",    "specialAttack_1_level",
                                 "specialAttack_2_level", "specialAttack_3_level", "specialAttack_4_level"};

// For example, levelKey(2, 4) gives "role2_specialAttack_2_level". The item must be 1 to 6.
std::string levelKey(int hero, int item) {
    return "role" + std::to_string(hero) + "_" + levelKeys[item - 1];
}

TEST_F(RosterUpgrade, OpeningSlidesThePanelUpAndShowsItemOneAtLevelOne) {
    openPanel(1);
    EXPECT_FALSE(btn_left->visible());
    EXPECT_FALSE(btn_right->visible());
    EXPECT_FALSE(roleChoosePlayBtn->visible());
    EXPECT_EQ(upgrade_banner_bg->position(), (eng::Vec2{0.5f * W(), 0.3f * H()}));
    EXPECT_EQ(role_roof->position(), (eng::Vec2{0.5f * W(), 0.56f * H()}));
    EXPECT_EQ(chooseRoleFighter->roleFighterSkeletonNode->position(), (eng::Vec2{0.5f * W(), 0.66f * H()}));
    EXPECT_EQ(left_bg->position(), (eng::Vec2{-0.5f * W(), 0.56f * H()}));
    EXPECT_EQ(label_detailName->string(), "HP");
    EXPECT_EQ(label_detailNeedMoney->string(), "100");
    EXPECT_TRUE(btn_confirmUpgrade->visible());
    EXPECT_TRUE(detailMoneyIcon->visible());
    EXPECT_EQ(detailIcon->texture(), smallIcon[0]->texture());
    const eng::Size t = topBannerBg->contentSize();
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const float fw = smallIcon_bg[k - 1]->contentSize().width;
        // The first frame starts 1% of the banner's width from the left edge and the others follow
        // at 1.02 frame widths. Item 3 is therefore centred 0.5 + 2 * 1.02 = 2.54 frame widths
        // after that margin.
        EXPECT_NEAR(smallIcon[k - 1]->positionX(), 0.01f * t.width + 0.5f * fw + 1.02f * fw * (k - 1), 0.01f);
        EXPECT_EQ(shownFills(k), 1);
    }
    EXPECT_TRUE(engine.files().missing().empty());
}

TEST_F(RosterUpgrade, ItemIconsAndMarkRowsFollowTheHero) {
    struct Case {
        int hero;
        const char* icon4;
        float markY; // of the icon's height
    };
    const Case cases[] = {{1, "nobg_small_icon_1_4.png", 0.09f},
                          {2, "nobg_small_icon_1_4_role_2.png", 0.15f},
                          {3, "nobg_small_icon_1_4_role_3.png", 0.15f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hero);
        // Level 3 is stored before the page is built, so the row of item 3 must open with three
        // fills; the level key differs per hero.
        engine.store().setInt(levelKey(c.hero, 3), 3);
        openPanel(c.hero);
        EXPECT_EQ(smallIcon[3]->shownName(), c.icon4);
        EXPECT_EQ(smallIcon[5]->shownName(), "nobg_small_icon_1_6.png");
        EXPECT_EQ(shownFills(3), 3);
        const eng::Size i = smallIcon[2]->contentSize();
        const eng::Node& lastMark = *smallIcon[2]->children().back();
        EXPECT_NEAR(lastMark.positionY(), c.markY * i.height, 0.01f);
        // Item 3 has four marks, so its last one sits at 0.22 * 4 - 0.08 = 0.80 of the icon's
        // width.
        EXPECT_NEAR(lastMark.positionX(), 0.22f * i.width * 4 - 0.08f * i.width, 0.01f);
        const eng::Node& hpMark = *smallIcon[0]->children().back();
        // The five marks of item 1 are closer together: the last one sits at 0.18 * 5 - 0.06 =
        // 0.84 of the width.
        EXPECT_NEAR(hpMark.positionX(), 0.18f * i.width * 5 - 0.06f * i.width, 0.01f);
    }
}

TEST_F(RosterUpgrade, PurchaseChargesEntryLAndRaisesTheLevel) {
    struct Case {
        int hero, item, level, money;
        int price;  // what the press costs, 0 when nothing is bought
        int life;   // the hero's life afterwards, 0 when unchanged
        int attack; // the hero's attack afterwards, 0 when unchanged
        const char* shownAfter;
    };
    // Leaving level L costs entry L of the item's price table, counted from 1, and the label then
    // shows the next entry. HP at level 1 costs 100 and shows 500; at level 4 it costs 2000,
    // reaches level 5 and shows MAX. Items 3 to 6 reach MAX at level 4. Only item 1 changes life
    // and only item 2 changes attack. A balance equal to the price is enough: 3500 coins buy the
    // 3500 upgrade, 3499 do not.
    const Case cases[] = {
        {1, 1, 1, 5000, 100, 500, 0, "500"},
        {1, 1, 2, 5000, 500, 1200, 0, "1000"},
        {3, 1, 3, 5000, 1000, 1800, 0, "2000"},
        {1, 1, 4, 5000, 2000, 3000, 0, "MAX"},
        {1, 2, 1, 100, 100, 0, 80, "500"},
        {2, 2, 3, 5000, 1000, 0, 350, "2000"},
        {2, 2, 4, 5000, 2000, 0, 500, "MAX"},
        {1, 3, 3, 5000, 3160, 0, 0, "MAX"},
        {2, 4, 2, 3500, 3500, 0, 0, "3860"},
        {3, 5, 3, 5000, 2850, 0, 0, "MAX"},
        {3, 6, 1, 1500, 1500, 0, 0, "3000"},
        // not enough coins: nothing changes
        {2, 4, 2, 3499, 0, 0, 0, "3500"},
        {1, 1, 1, 99, 0, 0, 0, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hero) + "/" + std::to_string(c.item) + "/" + std::to_string(c.level));
        const std::string r = "role" + std::to_string(c.hero) + "_";
        engine.store().setInt(levelKey(c.hero, c.item), c.level);
        engine.store().setInt("money", c.money);
        engine.store().setInt(r + "life", 200);
        engine.store().setInt(r + "attack", 50);
        openPanel(c.hero);
        selectItem(c.item);
        EXPECT_EQ(detailIconIndex, c.item);
        EXPECT_EQ(label_detailName->string(), roster::upgradeItemName(c.item));
        EXPECT_EQ(detailIcon->texture(), smallIcon[c.item - 1]->texture());
        // The page has already loaded the coins, so this marker shows whether the press writes
        // them back. It must do so even for a refused purchase, where the balance itself is
        // unchanged.
        engine.store().setInt("money", -1);
        // Clearing the log leaves only sounds from the confirm press, not those of opening the
        // panel or choosing an item.
        audio().clearCalls();
        tap(btn_confirmUpgrade.get());

        const bool bought = c.price > 0;
        EXPECT_EQ(DateSave::money, c.money - c.price);
        EXPECT_EQ(engine.store().getInt("money", -2), c.money - c.price); // saved either way
        EXPECT_EQ(engine.store().getInt(levelKey(c.hero, c.item), 0), c.level + (bought ? 1 : 0));
        EXPECT_EQ(label_moneyTotal->string(), std::to_string(c.money - c.price));
        EXPECT_EQ(engine.store().getInt(r + "life", 0), c.life ? c.life : 200);
        EXPECT_EQ(engine.store().getInt(r + "attack", 0), c.attack ? c.attack : 50);
        EXPECT_EQ(label_rolePower->string(), std::to_string(c.life ? c.life : 200));
        EXPECT_EQ(label_roleAttack->string(), std::to_string(c.attack ? c.attack : 50));
        EXPECT_EQ(label_detailNeedMoney->string(), c.shownAfter);
        const bool atTop = std::string(c.shownAfter) == "MAX";
        EXPECT_EQ(btn_confirmUpgrade->visible(), !atTop);
        EXPECT_EQ(detailMoneyIcon->visible(), !atTop);
        EXPECT_EQ(shownFills(c.item), c.level + (bought ? 1 : 0));
        const bool chimed =
            std::any_of(audio().calls().begin(), audio().calls().end(),
                        [](const eng::AudioCall& a) { return a.file == "sound/skillup.mp3"; });
        EXPECT_EQ(chimed, bought);
        // The store outlives the case, so the level that was raised goes back to its default of 1.
        engine.store().setInt(levelKey(c.hero, c.item), 1);
    }
}

TEST_F(RosterUpgrade, TopLevelBuysNothingEvenWhenConfirmIsInvokedDirectly) {
    struct Case {
        int item, level;
    };
    // 5 is the top for items 1 and 2, and 4 for the others. Levels outside the range, such as 9
    // and 0, must behave like the top: MAX is shown and nothing is sold.
    for (const Case c : {Case{1, 5}, Case{2, 5}, Case{4, 4}, Case{6, 4}, Case{3, 9}, Case{1, 0}}) {
        SCOPED_TRACE(std::to_string(c.item) + "@" + std::to_string(c.level));
        engine.store().setInt(levelKey(1, c.item), c.level);
        openPanel(1);
        selectItem(c.item);
        EXPECT_EQ(label_detailNeedMoney->string(), "MAX");
        EXPECT_FALSE(btn_confirmUpgrade->visible());
        // The confirm button is hidden at these levels, so the handler is called directly to prove
        // that it checks the level itself. The page is the first child of the running scene.
        auto* page = static_cast<RoleChoosePage*>(engine.director().runningScene()->children()[0].get());
        page->btnConfirmUpgradeCallback(btn_confirmUpgrade.get(), eng::TouchPhase::Ended, nullptr);
        EXPECT_EQ(DateSave::money, 5000);
        // An out-of-range level stays as stored; it is not pulled back into range.
        EXPECT_EQ(*roster::upgradeLevel(1, c.item), c.level);
        engine.store().setInt(levelKey(1, c.item), 1);
    }
}

TEST_F(RosterUpgrade, BuyingHpFourTimesWalksTheLifeTable) {
    engine.store().setInt("money", 100000);
    openPanel(2);
    // The panel stays open throughout, so each press must pick up the level and price left by the
    // one before. Starting at level 1, four presses reach level 5 and cost 100 + 500 + 1000 + 2000
    // = 3600.
    for (int expected : {500, 1200, 1800, 3000}) {
        tap(btn_confirmUpgrade.get());
        EXPECT_EQ(DateSave::role2_life, expected);
    }
    EXPECT_EQ(DateSave::role2_power_level, 5);
    EXPECT_EQ(label_detailNeedMoney->string(), "MAX");
    EXPECT_FALSE(btn_confirmUpgrade->visible());
    EXPECT_EQ(DateSave::money, 100000 - 100 - 500 - 1000 - 2000);
}

TEST_F(RosterUpgrade, TapsDuringTheOpeningSelectNothingAndReopeningStartsAtItemOne) {
    engine.store().setInt("role_choose_index", 1);
    unlockInStore(1);
    open();
    tap(btn_upgrade.get());
    tap(smallIcon[3].get()); // still sliding in
    EXPECT_EQ(detailIconIndex, 1);
    engine.runFrames(25);
    selectItem(4);
    EXPECT_EQ(detailIconIndex, 4);
    EXPECT_EQ(label_detailName->string(), "SK2");
    EXPECT_EQ(label_detailNeedMoney->string(), "350");

    tap(btn_upgrade_close.get());
    EXPECT_FALSE(isNowUpgradePage);
    EXPECT_TRUE(btn_left->visible());
    EXPECT_TRUE(btn_right->visible());
    EXPECT_TRUE(roleChoosePlayBtn->visible());
    engine.runFrames(25);
    // When closed, the banner rests half a screen height below the bottom edge, and the hero
    // returns to 0.3 of the height.
    EXPECT_EQ(upgrade_banner_bg->position(), (eng::Vec2{0.5f * W(), -0.5f * H()}));
    EXPECT_EQ(right_bg->position(), (eng::Vec2{0.8f * W(), 0.56f * H()}));
    EXPECT_EQ(chooseRoleFighter->roleFighterSkeletonNode->position(), (eng::Vec2{0.5f * W(), 0.3f * H()}));
    // Closing shows both arrows again, but hero 1 has no left neighbour, so that arrow is visible
    // yet disabled.
    EXPECT_FALSE(btn_left->isEnabled());
    EXPECT_TRUE(btn_right->isEnabled());

    tap(btn_upgrade.get());
    engine.runFrames(25);
    EXPECT_EQ(detailIconIndex, 1);
    EXPECT_EQ(label_detailName->string(), "HP");
    EXPECT_EQ(label_detailNeedMoney->string(), "100");
    // Buying after reopening proves that the selection was really reset, not just the labels: HP
    // rises to 2 while item 4, chosen earlier, stays at 1.
    tap(btn_confirmUpgrade.get());
    EXPECT_EQ(DateSave::role1_power_level, 2);
    EXPECT_EQ(DateSave::role1_specialAttack_2_level, 1);
}

TEST_F(RosterUpgrade, TheFreeCoinTipBlocksThePanel) {
    openPanel(1);
    tap(btn_free_coin.get());
    // While this flag is set, item taps, confirm and close must all be ignored.
    ASSERT_TRUE(isHasAddBuyCoinTip);
    selectItem(2);
    EXPECT_EQ(detailIconIndex, 1);
    tap(btn_confirmUpgrade.get());
    EXPECT_EQ(DateSave::role1_power_level, 1);
    tap(btn_upgrade_close.get());
    EXPECT_TRUE(isNowUpgradePage);
}

} // namespace
