/*
 * Drives the hero roster page through real taps and stepped frames, then checks the page's global
 * widgets and flags, the saved profile, the recorded sounds and the calls made to the host. A test
 * usually seeds the engine's store first, because open() builds the page from what is stored
 * there; values changed in memory later reach the store only when a handler saves. Carousel moves,
 * advert overlays and scene fades take many frames, so tests either finish them or stop at a
 * chosen frame to look at the state in between. Several tests open the page repeatedly in one
 * engine, so they reset the store keys and recorded calls that an earlier pass left behind.
 */
#include "roster_fixture.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include <engine/texture.h>

#include "app/FirstPage.h"
#include "app/SceneFlow.h"
#include "fighters/RoleFighterObject.h"
#include "host/DesktopHost.h"
#include "meta/AdvertOverlay.h"
#include "meta/CareUserPage.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"

namespace {

// Counts matches in the whole recording, so a caller that wants the sounds of one action clears
// the calls beforehand.
int countEffects(const eng::RecordingAudio& audio, const std::string& file) {
    return static_cast<int>(
        std::count_if(audio.calls().begin(), audio.calls().end(),
                      [&](const eng::AudioCall& c) { return c.op == "playEffect" && c.file == file; }));
}

// Runs the layout test once per screen size; the size goes to the base constructor, so the engine
// starts with it.
class RosterLayout : public RosterFixture, public ::testing::WithParamInterface<eng::Size> {
protected:
    RosterLayout() : RosterFixture(GetParam()) {}
};

TEST_P(RosterLayout, AFreshProfileShowsHeroOneLockedAtItsPlaces) {
    RoleChoosePage* page = open();
    // The height is always 640 points and the width follows the screen's shape: 2436 x 1125 gives
    // 2436 * 640 / 1125, about 1385.8.
    const float w = GetParam().width * 640 / GetParam().height;
    EXPECT_FLOAT_EQ(W(), w);
    EXPECT_FLOAT_EQ(H(), 640);

    struct Place {
        const char* what;
        const eng::Node* node;
        eng::Vec2 at;
    };
    // Widgets inside the two panels are placed by fractions of the panel's own size, not of the
    // screen, so their expected points use these sizes.
    const eng::Size rb = right_bg->contentSize(), tb = top_bg->contentSize();
    // The upgrade banner is expected at -320, half a screen below the bottom edge, where it stays
    // out of sight until needed. The free coin button keeps a fixed distance from the right edge,
    // for example x = 860 on a 960 wide screen.
    const Place places[] = {
        {"top_bg", top_bg.get(), {0.5f * w, 0.92f * 640}},
        {"moneyIconSprite", moneyIconSprite.get(), {0.1f * tb.width, 0.5f * tb.height}},
        {"label_moneyTotal", label_moneyTotal.get(), {0.3f * tb.width, 0.5f * tb.height}},
        {"left_bg", left_bg.get(), {0.35f * w, 0.56f * 640}},
        {"right_bg", right_bg.get(), {0.8f * w, 0.56f * 640}},
        {"btn_upgrade", btn_upgrade.get(), {0.5f * rb.width, 0.2f * rb.height}},
        {"unLockHeroNeedMoney", unLockHeroNeedMoney.get(), {0.5f * rb.width, 0.5f * rb.height}},
        {"unLockHeroMoneyIcon", unLockHeroMoneyIcon.get(), {0.7f * rb.width, 0.5f * rb.height}},
        {"role_roof", role_roof.get(), {0.5f * w, 0.16f * 640}},
        {"btn_left", btn_left.get(), {0.25f * w, 0.16f * 640}},
        {"btn_right", btn_right.get(), {0.75f * w, 0.16f * 640}},
        {"roleChoosePlayBtn", roleChoosePlayBtn.get(), {0.5f * w, 0.16f * 640}},
        {"lockRole", lockRole.get(), {0.5f * w, 0.3f * 640}},
        {"upgrade_banner_bg", upgrade_banner_bg.get(), {0.5f * w, -0.5f * 640}},
        {"btn_free_coin", btn_free_coin.get(), {w - 100, 80}},
        {"hero", chooseRoleFighter->roleFighterSkeletonNode, {0.5f * w, 0.3f * 640}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        // The hero stands on whole points.
        const bool hero = p.node == chooseRoleFighter->roleFighterSkeletonNode;
        // On the widest screen the centre is about 692.9, which is no whole point, so the hero may
        // be off by up to one point while the others must match closely.
        EXPECT_NEAR(p.node->positionX(), p.at.x, hero ? 1.0f : 0.01f);
        EXPECT_NEAR(p.node->positionY(), p.at.y, hero ? 1.0f : 0.01f);
        if (!hero) {
            EXPECT_GT(p.node->contentSize().width, 0); // a real picture or text
        }
    }
    EXPECT_EQ(roleChoosePlayBtn->localZ(), 9);
    EXPECT_EQ(lockRole->localZ(), 666);
    EXPECT_FLOAT_EQ(lockRole->scale(), 1.8f);
    EXPECT_FLOAT_EQ(chooseRoleFighter->roleFighterSkeletonNode->scale(), 1.5f);
    EXPECT_EQ(chooseRoleFighter->parent(), page);

    // Hero 1, locked, on 5000 coins.
    EXPECT_EQ(roleIndex, 1);
    EXPECT_EQ(roleType, 1);
    EXPECT_TRUE(lockRole->visible());
    EXPECT_TRUE(unLockHeroNeedMoney->visible());
    EXPECT_EQ(unLockHeroNeedMoney->string(), "5000");
    EXPECT_TRUE(unLockHeroMoneyIcon->visible());
    EXPECT_FALSE(label_rolePower->visible());
    EXPECT_FALSE(label_roleDefence_titel->visible());
    EXPECT_EQ(btn_upgrade->titleText(), "UNLOCK");
    EXPECT_FALSE(roleChoosePlayBtn->visible());
    EXPECT_EQ(label_moneyTotal->string(), "5000");
    // Hero 1 is the first of the row, so there is nothing to browse to on the left.
    EXPECT_FALSE(btn_left->isEnabled());
    EXPECT_TRUE(btn_right->isEnabled());
    EXPECT_TRUE(page->isUpdateScheduled());

    // The left panel: one name, one intro and six icons.
    ASSERT_EQ(left_bg->childCount(), 8u);
    EXPECT_EQ(label_roleName->string(), "Fighter");
    EXPECT_EQ(label_roleIntro->string(), "Opponent cannot withstand a single blow");
    EXPECT_EQ(roleIntro_icon1->shownName(), "nobg_small_icon_1_1.png");
    EXPECT_EQ(roleIntro_icon6->shownName(), "nobg_small_icon_1_6.png");

    EXPECT_EQ(audio().music(), "sound/shop_bg.mp3");
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.5f);
    // The whole list is compared, so any further host call made while the page is built fails here
    // too.
    EXPECT_EQ(host.callNames(), std::vector<std::string>{"loadRewardAds_Jni"});
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(engine.files().missing().empty()) << engine.files().missing().front();
}

// The three sizes give widths of 960, 1136 and about 1385.8 points at the same height.
INSTANTIATE_TEST_SUITE_P(Screens, RosterLayout,
                         ::testing::Values(eng::Size{960, 640}, eng::Size{1136, 640}, eng::Size{2436, 1125}));

// Gives the remaining tests their own suite name, on the fixture's default screen size.
class RosterPage : public RosterFixture {};

TEST_F(RosterPage, HeroTwoAndThreeShowTheirOwnIconsAndValues) {
    // Here hero is the index written to the store, which can lie outside 1 to 3, and z is the
    // hero's expected drawing order on the page.
    struct Case {
        int hero;
        const char* icon3;
        const char* icon5;
        int z;
    };
    const Case cases[] = {{2, "nobg_small_icon_1_3_role_2.png", "nobg_small_icon_1_5_role_2.png", 8},
                          {3, "nobg_small_icon_1_3_role_3.png", "nobg_small_icon_1_5_role_3.png", 8},
                          // A damaged index shows hero 1, above the stage.
                          {7, "nobg_small_icon_1_3.png", "nobg_small_icon_1_5.png", 8},
                          {1, "nobg_small_icon_1_3.png", "nobg_small_icon_1_5.png", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hero);
        engine.store().setInt("role_choose_index", c.hero);
        const int shown = c.hero == 7 ? 1 : c.hero;
        unlockInStore(shown);
        // The life value differs in each row, for example 1236 for hero 2 and 1241 for the damaged
        // index 7. A label left over from an earlier row therefore cannot pass.
        engine.store().setInt("role" + std::to_string(shown) + "_life", 1234 + c.hero);
        open();
        EXPECT_EQ(roleIntro_icon3->shownName(), c.icon3);
        EXPECT_EQ(roleIntro_icon5->shownName(), c.icon5);
        EXPECT_EQ(chooseRoleFighter->roleTypeIndex, shown);
        EXPECT_EQ(chooseRoleFighter->localZ(), c.z);
        EXPECT_EQ(label_rolePower->string(), std::to_string(1234 + c.hero));
        EXPECT_TRUE(roleChoosePlayBtn->visible());
        EXPECT_EQ(btn_upgrade->titleText(), "UPGRADE");
        // The arrows go by the stored index: 1 turns off the left one and 3 the right one. Index 7
        // matches neither, so both stay enabled although hero 1 is shown.
        EXPECT_EQ(btn_left->isEnabled(), c.hero != 1);
        EXPECT_EQ(btn_right->isEnabled(), c.hero != 3);
    }
}

TEST_F(RosterPage, CarouselBrowsesBothWaysOneHeroPerMove) {
    unlockInStore(2);
    engine.store().setInt("role2_attack", 77);
    open();
    // Drops the sounds of building the page, so the jump count at the end covers the four moves
    // only.
    audio().clearCalls();

    struct Step {
        const char* press; // "right" shows the next hero, "left" the previous one
        int hero;
        bool leftEnabled, rightEnabled, unlocked;
    };
    // Walks 1, 2, 3, 2, 1 with only hero 2 unlocked, so each arrival flips the widgets between the
    // locked and the unlocked look.
    const Step steps[] = {{"right", 2, true, true, true},
                          {"right", 3, true, false, false},
                          {"left", 2, true, true, true},
                          {"left", 1, false, true, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.press) + " to " + std::to_string(s.hero));
        eng::Button* arrow = std::string(s.press) == "right" ? btn_right.get() : btn_left.get();
        tap(arrow);
        EXPECT_TRUE(isMoving);
        EXPECT_EQ(roleIndex, s.hero); // changes at the press
        EXPECT_EQ(roleType, s.hero);
        EXPECT_EQ(DataRole::role_choose_index, s.hero);
        // A second press during the move does nothing.
        tap(btn_right.get());
        tap(btn_left.get());
        EXPECT_EQ(roleIndex, s.hero);
        finishMove();
        EXPECT_FALSE(isMoving);
        EXPECT_EQ(roleIndex, s.hero);
        EXPECT_EQ(chooseRoleFighter->roleTypeIndex, s.hero);
        // After a move the hero is at order 8, hero 1 included, although hero 1 starts at 0 when
        // the page opens on it.
        EXPECT_EQ(chooseRoleFighter->localZ(), 8);
        EXPECT_EQ(btn_left->isEnabled(), s.leftEnabled);
        EXPECT_EQ(btn_right->isEnabled(), s.rightEnabled);
        EXPECT_EQ(roleChoosePlayBtn->visible(), s.unlocked);
        EXPECT_EQ(label_roleAttack->visible(), s.unlocked);
        EXPECT_EQ(unLockHeroNeedMoney->visible(), !s.unlocked);
        EXPECT_EQ(lockRole->visible(), !s.unlocked);
        if (s.unlocked) {
            EXPECT_EQ(label_roleAttack->string(), "77");
        }
        // Eight children again means the old name, intro and icons were removed when the new
        // hero's were added, so nothing piles up over the moves.
        EXPECT_EQ(left_bg->childCount(), 8u);
        EXPECT_EQ(left_bg->position(), (eng::Vec2{0.35f * W(), 0.56f * H()}));
        EXPECT_EQ(right_bg->position(), (eng::Vec2{0.8f * W(), 0.56f * H()}));
        EXPECT_EQ(role_roof->position(), (eng::Vec2{0.5f * W(), 0.16f * H()}));
        EXPECT_FLOAT_EQ(chooseRoleFighter->roleFighterSkeletonNode->positionX(), 0.5f * W());
    }
    // Two jumps per move; the memory choice reaches the store only with a save.
    EXPECT_EQ(countEffects(audio(), "sound/jump.mp3"), 8);
    // The default of -1 comes back because the key was never written to the store.
    EXPECT_EQ(engine.store().getInt("role_choose_index", -1), -1);
}

TEST_F(RosterPage, PanelsAndStageLeaveTheWayOfTheMove) {
    struct Case {
        int from;
        bool next;
        float stageOut; // where stage and hero are at the end of the first half, in W
    };
    // Going to the next hero sends the stage out to the left, going back sends it out to the
    // right. Starting at 1 and 3 makes sure the tapped arrow is enabled.
    const Case cases[] = {{1, true, -0.5f}, {3, false, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        engine.store().setInt("role_choose_index", c.from);
        open();
        tap(c.next ? btn_right.get() : btn_left.get()); // the moves take their first step in the tap's frame
        engine.runFrames(9);
        EXPECT_EQ(left_bg->position(), (eng::Vec2{-0.5f * W(), 0.56f * H()}));
        EXPECT_EQ(right_bg->position(), (eng::Vec2{1.5f * W(), 0.56f * H()}));
        engine.runFrames(9); // one step short of 0.5 s
        // The stage crosses one screen width in 20 steps, about 0.05 W each. With 19 steps done it
        // is one step short, which the tolerance of 0.06 W allows.
        EXPECT_NEAR(role_roof->positionX(), c.stageOut * W(), 0.06f * W());
        EXPECT_NEAR(chooseRoleFighter->roleFighterSkeletonNode->positionX(), c.stageOut * W(), 0.06f * W());
        engine.stepFrame(); // step 2 places them on the other side
        // The far side mirrors the exit: leaving at -0.5 W puts the stage at 1.5 W, and leaving at
        // 1.5 W puts it at -0.5 W, so the new hero slides in from the opposite edge.
        EXPECT_FLOAT_EQ(role_roof->positionX(), (1.0f - c.stageOut) * W());
        EXPECT_FLOAT_EQ(chooseRoleFighter->roleFighterSkeletonNode->positionX(), (1.0f - c.stageOut) * W());
        finishMove();
    }
}

TEST_F(RosterPage, BuildingThePageResetsAMoveCutShortByASceneChange) {
    open();
    tap(btn_right.get());
    ASSERT_TRUE(isMoving);
    // The next roster page is built before this move ends.
    open();
    // The flag is global and outlives the page. If it stayed true, the press below would be
    // ignored like any press during a move, and the arrows would be dead for good.
    EXPECT_FALSE(isMoving);
    tap(btn_right.get());
    // The first press changed the index in memory only, so the new page starts again from hero 1
    // and this press reaches 2.
    EXPECT_EQ(roleIndex, 2);
}

TEST_F(RosterPage, UnlockPaysFiveThousandOnlyWhenTheCoinsAreThere) {
    struct Case {
        int hero;
        int money;
        bool unlocks;
    };
    // 5000 and 4999 sit on either side of the price, which shows that exactly enough coins will
    // do.
    const Case cases[] = {
        {1, 5000, true}, {2, 5001, true}, {3, 12000, true}, {1, 4999, false}, {3, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hero) + " with " + std::to_string(c.money));
        engine.store().setInt("role_choose_index", c.hero);
        engine.store().setInt("money", c.money);
        const std::string flag = "isRole" + std::to_string(c.hero) + "_unlock";
        // Hero 1 appears in two rows, so the flag saved by the earlier unlock has to be cleared
        // first.
        engine.store().setBool(flag, false);
        open();
        engine.store().setInt("money", -1); // the handler saves in both cases
        tap(btn_upgrade.get());
        const int left = c.unlocks ? c.money - 5000 : c.money;
        EXPECT_EQ(DateSave::money, left);
        // A result of -1 would mean that the handler did not save, and -2 that the key is gone, so
        // both differ from a real balance.
        EXPECT_EQ(engine.store().getInt("money", -2), left);
        // The default is the opposite of the expected value, so a missing key fails instead of
        // passing by chance.
        EXPECT_EQ(engine.store().getBool(flag, !c.unlocks), c.unlocks);
        EXPECT_EQ(label_moneyTotal->string(), std::to_string(left));
        EXPECT_EQ(lockRole->visible(), !c.unlocks);
        EXPECT_EQ(roleChoosePlayBtn->visible(), c.unlocks);
        EXPECT_EQ(label_rolePower->visible(), c.unlocks);
        EXPECT_EQ(unLockHeroNeedMoney->visible(), !c.unlocks);
        EXPECT_EQ(btn_upgrade->titleText(), c.unlocks ? "UPGRADE" : "UNLOCK");
        EXPECT_EQ(countEffects(audio(), "sound/updatecall.mp3"), c.unlocks ? 1 : 0);
        // The press that unlocks must not also open the upgrade panel; that takes a second press,
        // tested next.
        EXPECT_FALSE(isNowUpgradePage);
        // The same button now opens the upgrade panel, or still only tries to unlock.
        tap(btn_upgrade.get());
        EXPECT_EQ(isNowUpgradePage, c.unlocks);
        // The recording carries over to the next row, where an old unlock sound would spoil the
        // count.
        audio().clearCalls();
    }
}

TEST_F(RosterPage, AFreshPlayerCanUnlockExactlyOneHero) {
    open();
    tap(btn_upgrade.get());
    EXPECT_TRUE(DateSave::isRole1_unlock);
    // The starting 5000 coins equal the price of one hero, so nothing is left for hero 2.
    EXPECT_EQ(DateSave::money, 0);
    tap(btn_right.get());
    finishMove();
    tap(btn_upgrade.get());
    EXPECT_FALSE(DateSave::isRole2_unlock);
    EXPECT_EQ(btn_upgrade->titleText(), "UNLOCK");
}

TEST_F(RosterPage, TheFreeCoinTipBlocksEveryOtherButton) {
    // Hero 2 has both arrows enabled and, once unlocked, a visible play button, so only the tip
    // can be what stops the presses.
    engine.store().setInt("role_choose_index", 2);
    unlockInStore(2);
    RoleChoosePage* page = open();
    tap(btn_free_coin.get());
    ASSERT_TRUE(isHasAddBuyCoinTip);
    ASSERT_NE(newRewardTip, nullptr);
    EXPECT_EQ(newRewardTip->parent(), page);
    EXPECT_EQ(newRewardTip->localZ(), 888888);
    // Taken with the tip already on the page, so it serves both checks: an equal count means no
    // second tip, and one less means the tip was removed.
    const std::size_t children = page->childCount();

    eng::Button* blocked[] = {btn_left.get(), btn_right.get(), roleChoosePlayBtn.get(), btn_upgrade.get(),
                              btn_free_coin.get()};
    for (eng::Button* b : blocked) {
        tap(b);
        // A few frames let an accepted press show its effect before the next button is tried.
        engine.runFrames(5);
    }
    EXPECT_EQ(roleIndex, 2);
    EXPECT_FALSE(isMoving);
    EXPECT_FALSE(isNowUpgradePage);
    EXPECT_FALSE(engine.director().isInTransition());
    EXPECT_EQ(page->childCount(), children); // no second tip

    tap(newRewardTip->btn_close_tip);
    EXPECT_FALSE(isHasAddBuyCoinTip);
    EXPECT_EQ(newRewardTip, nullptr);
    EXPECT_EQ(page->childCount(), children - 1);
    // The arrow works again once the tip is closed, so the block ends with the flag.
    tap(btn_right.get());
    EXPECT_EQ(roleIndex, 3);
}

TEST_F(RosterPage, WatchingTheAdvertClosesTheTipAndTheRewardShowsWithinAFrame) {
    open();
    tap(btn_free_coin.get());
    EXPECT_EQ(engine.store().getInt("money", -1), 5000); // saved before the host may reload
    // Forgets the advert loading call made while the page was built, so the list below holds just
    // the request to show one.
    host.clear();
    tap(newRewardTip->btn_ok);
    EXPECT_FALSE(isHasAddBuyCoinTip);
    EXPECT_EQ(newRewardTip, nullptr);
    EXPECT_EQ(host.callNames(), std::vector<std::string>{"showRewardAdsGameJni"});

    admobRewardFinish(); // as the host reports a watched advert
    engine.stepFrame();
    // The reward is 50 coins: 5000 becomes 5050, and the label follows within the single frame
    // stepped above.
    EXPECT_EQ(label_moneyTotal->string(), "5050");
    // Nothing else changes; the recording host shows no advert of its own.
    for (const auto& child : engine.director().runningScene()->children()[0]->children())
        EXPECT_EQ(dynamic_cast<AdvertOverlay*>(child.get()), nullptr);
}

TEST_F(RosterPage, OnTheDesktopAnAdvertOverlayStandsInUntilTheRewardArrives) {
    // With no delay the advert ends at once, so the test does not wait on real time; the overlay's
    // countdown still runs in engine frames.
    DesktopHost desktop(std::chrono::milliseconds(0));
    setHostActivity(&desktop);
    RoleChoosePage* page = open();
    tap(btn_free_coin.get());
    tap(newRewardTip->btn_ok);
    // Searches the page's children by type and gives null when there is none, so it can be asked
    // again after the overlay has gone.
    auto findOverlay = [page]() -> AdvertOverlay* {
        for (const auto& child : page->children())
            if (auto* o = dynamic_cast<AdvertOverlay*>(child.get())) return o;
        return nullptr;
    };
    ASSERT_NE(findOverlay(), nullptr);
    desktop.waitForAdverts(); // the reward is posted; it lands at the next frame
    engine.runFrames(20);
    // The reward and the overlay are independent: after 20 frames the coins are credited, but the
    // overlay still covers the page.
    ASSERT_NE(findOverlay(), nullptr); // the countdown still runs
    EXPECT_EQ(DateSave::money, 5050);
    tapAt(centre(btn_right.get())); // swallowed by the advert
    EXPECT_EQ(roleIndex, 1);
    engine.runFrames(25);
    EXPECT_EQ(findOverlay(), nullptr);
    EXPECT_EQ(label_moneyTotal->string(), "5050");
    // The host is set by pointer and desktop is a local, so the recording host has to be back in
    // place before this function ends.
    setHostActivity(&host);
}

TEST_F(RosterPage, ASilentHostStandingForTheDesktopLaysTheSameOverlay) {
    // With this switched off the page lays its own overlay, although the host still only records
    // calls.
    host.setShowsAdverts(false); // as a replay of a desktop run sets it
    RoleChoosePage* page = open();
    tap(btn_free_coin.get());
    tap(newRewardTip->btn_ok);
    const auto overlays = [page] {
        return std::count_if(page->children().begin(), page->children().end(),
                             [](const auto& c) { return dynamic_cast<AdvertOverlay*>(c.get()) != nullptr; });
    };
    EXPECT_EQ(overlays(), 1);
    creditReward(); // the recorded reward, in its frame
    // Since 20 frames make half a second, 45 run a little past one second, enough for the overlay
    // to go once the reward is in.
    engine.runFrames(45);
    EXPECT_EQ(overlays(), 0);
    EXPECT_EQ(label_moneyTotal->string(), "5050");
    host.setShowsAdverts(true);
}

TEST_F(RosterPage, TheAdvertOverlayGoesAfterTwoSecondsWithoutAReward) {
    open();
    auto overlay = AdvertOverlay::create();
    AdvertOverlay* raw = overlay.get();
    // The overlay is added directly, with no advert asked for, so no reward can shorten its stay.
    // The local handle also keeps the node alive after the page drops it, which is why its parent
    // can still be read at the end.
    engine.director().runningScene()->children()[0]->addChild(overlay, AdvertOverlay::zOrder);
    // 60 frames are 1.5 seconds, and the 21 after them bring it to 81, one more than the 80 that
    // make two seconds.
    engine.runFrames(60);
    EXPECT_NE(raw->parent(), nullptr);
    engine.runFrames(21);
    EXPECT_EQ(raw->parent(), nullptr);
}

TEST_F(RosterPage, SpinningCoinCyclesTwelveFramesOfTheGoldSheet) {
    open();
    ASSERT_EQ(btn_free_coin->childCount(), 1u);
    eng::Sprite* coin = nullptr;
    for (const auto& child : btn_free_coin->children())
        if (auto* s = dynamic_cast<eng::Sprite*>(child.get())) coin = s;
    ASSERT_NE(coin, nullptr);
    const eng::Size b = btn_free_coin->contentSize();
    EXPECT_EQ(coin->position(), (eng::Vec2{0.5f * b.width, 0.7f * b.height}));
    std::vector<std::string> seen;
    for (int i = 0; i < 48; ++i) {
        engine.stepFrame();
        // Records a name only when the picture changes, so the list does not depend on how many
        // frames each picture lasts. The empty check comes first because back() needs an element.
        if (seen.empty() || seen.back() != coin->shownName()) seen.push_back(coin->shownName());
    }
    // Thirteen changes are one full round of twelve pictures plus the first of the next round.
    ASSERT_GE(seen.size(), 13u);
    EXPECT_EQ(seen[0], "gold_02.png");
    // The round starts at gold_02.png at position 0, so gold_12.png falls at 10 and gold_01.png
    // closes the round at 11.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "gold_12.png") - seen.begin(), 10);
    EXPECT_EQ(seen[11], "gold_01.png"); // and round again
    EXPECT_TRUE(engine.files().missing().empty());
}

TEST_F(RosterPage, StartSavesBothHoldersAndCrossFadesToTheMap) {
    struct Case {
        bool effects;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.effects);
        engine.store().setBool("isPlayEffect", c.effects);
        unlockInStore(1);
        unlockInStore(2);
        open();
        tap(btn_right.get());
        // The play button is ignored during a move, so the carousel has to come to rest before it
        // is pressed.
        finishMove();
        DateSave::money = 4321; // an unsaved change the play button must keep
        audio().clearCalls();
        tap(roleChoosePlayBtn.get());
        EXPECT_EQ(engine.store().getInt("role_choose_index", -1), 2);
        EXPECT_EQ(engine.store().getInt("money", -1), 4321);
        EXPECT_EQ(countEffects(audio(), "sound/star.mp3"), c.effects ? 1 : 0);
        ASSERT_FALSE(audio().calls().empty());
        EXPECT_TRUE(std::any_of(audio().calls().begin(), audio().calls().end(),
                                [](const eng::AudioCall& a) { return a.op == "stopMusic"; }));
        ASSERT_TRUE(engine.director().isInTransition());
        EXPECT_EQ(engine.director().transition().kind, eng::TransitionKind::CrossFade);
        EXPECT_DOUBLE_EQ(engine.director().transition().duration, 1.0);
        // The fade lasts one second, or 40 frames; one more makes sure that the map is the running
        // scene.
        engine.runFrames(41);
        eng::Node* map = engine.director().runningScene()->children()[0].get();
        EXPECT_EQ(std::string(map->typeName()), "MissionChoosePage");
        // Start saved hero 2. Without this the second pass would open on 2, and the right arrow
        // would lead to the locked hero 3.
        engine.store().setInt("role_choose_index", 1);
    }
}

// The play button is still on screen while the carousel moves toward a locked hero.
TEST_F(RosterPage, PlayDoesNothingWhileTheCarouselMoves) {
    // Samples the press itself and both halves of the move: 5 and 15 frames fall before the stage
    // changes sides at about 20, and 25 falls after it.
    for (int framesIntoMove : {0, 5, 15, 25}) {
        SCOPED_TRACE(framesIntoMove);
        // Only the hero the move leaves is unlocked, so the play button is showing at the press
        // and its target is locked.
        unlockInStore(1);
        engine.store().setInt("role_choose_index", 1);
        open();
        tap(btn_right.get());
        engine.runFrames(framesIntoMove);
        tap(roleChoosePlayBtn.get());
        EXPECT_FALSE(engine.director().isInTransition());
        finishMove();
        // Longer than the one second fade, so a scene change that was merely delayed would have
        // replaced the roster page by now.
        engine.runFrames(45);
        EXPECT_EQ(std::string(engine.director().runningScene()->children()[0]->typeName()), "RoleChoosePage");
        EXPECT_FALSE(roleChoosePlayBtn->visible()); // the hero it stopped at is locked
    }
}

TEST_F(RosterPage, TheSceneFlowEdgeBuildsTheRealPage) {
    engine.director().runWithScene(FirstPage::createFirstPageScene());
    SceneFlow::goToRoleChoose(eng::Transition{eng::TransitionKind::MoveInLeft, 0.2});
    // No frame is stepped after the call, so the new scene must already be the running one, even
    // with a transition.
    ASSERT_EQ(engine.director().runningScene()->childCount(), 1u);
    EXPECT_NE(dynamic_cast<RoleChoosePage*>(engine.director().runningScene()->children()[0].get()), nullptr);
    // The test never loads the profile itself, so this way into the page has to do it.
    EXPECT_TRUE(DateSave::isLoaded);
}

TEST_F(RosterPage, DumpNamesTheStateGlobals) {
    open();
    tap(btn_right.get());
    // Taken right after the tap, while the carousel still moves, so the dump shows the new index
    // together with isMoving.
    const nlohmann::json j = rosterPageDump();
    EXPECT_EQ(j["roleIndex"], 2);
    EXPECT_EQ(j["roleType"], 2);
    EXPECT_EQ(j["isMoving"], true);
    EXPECT_EQ(j["isNowUpgradePage"], false);
    EXPECT_EQ(j["isHasAddBuyCoinTip"], false);
    // Compared with the live global instead of a fixed number, since the point is that the dump
    // reports the current value.
    EXPECT_EQ(j["detailIconIndex"], detailIconIndex);
    EXPECT_EQ(j["running"], true);
    EXPECT_EQ(j["btn_upgrade"], "UNLOCK");
}

} // namespace
