// Coins and props in a running battle.
#include "battle_fixture.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <engine/button.h>
#include <engine/file_system.h>
#include <engine/label.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include "profile/DateSave.h"
#include "props/BoxObject.h"
#include "props/Coin.h"

namespace {

class BattleCoins : public BattleFixture {
protected:
    void SetUp() override {
        // Emptied before start, so that the record holds just what this stage's set-up asks for;
        // StageSetUpPlacesItsPropsFromTheWorldEachFrame compares its size with boxList.
        clearRequestedBoxes();
        start(1, 1);
        clearEnemies();
        DateSave::isPlayEffect = true;
        // Comes last, so that sounds made during the set-up are not counted by played().
        audio().clearCalls();
    }
    // Counts the playEffect calls for exactly this file since the last clearCalls(), so a test
    // clears the record first when it wants the sounds of one step alone.
    int played(const std::string& file) {
        return static_cast<int>(
            std::count_if(audio().calls().begin(), audio().calls().end(),
                          [&](const auto& c) { return c.op == "playEffect" && c.file == file; }));
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            engine.stepFrame();
    }
    // Lays a landed coin's picture dx, dy off the centre of the hero's pick-up box.
    void layAtHero(Coin& coin, float dx, float dy) {
        // The picture's x is worked out again from the world x less the camera offset, so the
        // world x is what has to be set. The y is set on the picture itself.
        coin.coinWorld_X = hero().positionX() + dx + battle().offSet_NewGame_X;
        // The pick-up box is centred 80 below the hero's position, hence the 80 taken off before
        // dy is added.
        coin.coinSprite->setPositionY(hero().positionY() - 80 + dy);
    }
    // Puts the hero back on one fixed screen point. Called again after frames have run, since they
    // may have moved it away from where the coins are laid.
    void keepHeroStill() { hero().setPosition(0.3f * W(), 0.25f * H()); }
    // Drops coins on the hero and runs until every one has flown to the counter.
    void pickUpCoins(int count) {
        page->addCoin(300, 300, 300 + battle().offSet_NewGame_X, 300, count, 0);
        // A throw takes eight frames, and a coin cannot be picked up before it has landed.
        steps(8);
        keepHeroStill();
        // All lying on the hero: picked up together, counted one by one as they arrive.
        for (const auto& coin : battle().coinNewGameList)
            layAtHero(*coin, 0, 0);
        // The flight to the counter takes 40 frames, so 100 leave ample time for the whole heap to
        // arrive and be counted.
        steps(100);
    }
    // Finds the flash among the page's children by its z-order, 6666, and by being a sprite. Gives
    // nullptr once it has been removed, which is how the tests notice its end.
    eng::Sprite* counterFlash() {
        for (const auto& child : page->children())
            if (child->localZ() == 6666)
                if (auto* s = dynamic_cast<eng::Sprite*>(child.get())) return s;
        return nullptr;
    }
};

TEST_F(BattleCoins, ThrowSoundsOncePerThreeCoins) {
    struct Case {
        int count;
        std::size_t coins;
        int sounds;
    };
    // One sound for each started group of three: 3 coins make one, 4 make two and 7 make three. A
    // count of zero or less throws nothing and stays silent.
    for (const Case& c :
         {Case{-1, 0, 0}, Case{0, 0, 0}, Case{1, 1, 1}, Case{3, 3, 1}, Case{4, 4, 2}, Case{7, 7, 3}}) {
        // Coins of the previous case would otherwise be added to this one's size.
        battle().coinNewGameList.clear();
        audio().clearCalls();
        page->addCoin(400, 300, 400 + battle().offSet_NewGame_X, 300, c.count, 0);
        EXPECT_EQ(battle().coinNewGameList.size(), c.coins) << "count " << c.count;
        EXPECT_EQ(played("sound/gold.mp3"), c.sounds) << "count " << c.count;
    }
}

TEST_F(BattleCoins, NoThrowSoundWithEffectsOff) {
    DateSave::isPlayEffect = false;
    page->addCoin(400, 300, 400, 300, 4, 0);
    EXPECT_EQ(battle().coinNewGameList.size(), 4u);
    EXPECT_EQ(played("sound/gold.mp3"), 0);
}

TEST_F(BattleCoins, ThrownFromBelowThePointAndLandedNearIt) {
    // Thirty coins, because each lands at a random distance aside and one alone would say little
    // about the range. Screen x 400 and world x 1400 differ so that a mix-up of the two shows.
    page->addCoin(400, 400, 1400, 400, 30, 0);
    for (const auto& coin : battle().coinNewGameList) {
        const float dx = coin->coinWorld_X - 1400;
        EXPECT_GE(dx, -0.1f * W());
        EXPECT_LT(dx, 0.1f * W());
        // The picture and the world point are shifted by the same random amount: a coin with world
        // x 1420 must show at 420.
        EXPECT_FLOAT_EQ(coin->coinSprite->positionX(), 400 + dx);
        EXPECT_FLOAT_EQ(coin->coinSprite->positionY(), 400 - 0.18f * H());
        EXPECT_FLOAT_EQ(coin->coinWorld_Y, 400 - 0.16f * H());
        EXPECT_EQ(coin->parent(), page);
    }
    steps(8);
    for (const auto& coin : battle().coinNewGameList) {
        ASSERT_TRUE(coin->isCanAdd);
        const float sy = 400 - 0.18f * H();
        // Where the throw ended: up to 0.05 W aside and 0.025 H up or down; the z-order follows.
        EXPECT_NEAR(coin->coinSprite->positionY(), sy, 0.025f * H() + 1e-3f);
        // The start height cancels out, leaving 490 less the picture's y: at y 290 the z-order is
        // 200. Lower coins thus get a higher value and are drawn in front. The check allows 1
        // either way for the cut to a whole number.
        const int z = static_cast<int>(640 - sy - (coin->coinSprite->positionY() - sy) - 150);
        EXPECT_NEAR(coin->localZ(), z, 1);
    }
}

TEST_F(BattleCoins, DroppedCoinsKeepTheWorldPointOfTheSpriteAndFollowTheCamera) {
    // With both camera offsets at 0 the drop point is the same on the screen and in the world. The
    // check below reads the offset afresh, so it holds even if the camera has moved during the
    // throw.
    battle().offSet_NewGame_X = battle().offSet_NewGame_ShoudBe_X = 0;
    page->dropCoins(500, 300, 5);
    ASSERT_EQ(battle().coinNewGameList.size(), 5u);
    steps(8);
    for (const auto& coin : battle().coinNewGameList) {
        ASSERT_TRUE(coin->isCanAdd);
        EXPECT_FLOAT_EQ(coin->coinSprite->positionX(), coin->coinWorld_X - battle().offSet_NewGame_X);
    }
}

TEST_F(BattleCoins, CannotBePickedUpDuringItsThrow) {
    keepHeroStill();
    page->addCoin(hero().positionX(), hero().positionY(), hero().positionX() + battle().offSet_NewGame_X,
                  hero().positionY(), 1, 0);
    Coin& coin = *battle().coinNewGameList[0];
    // Seven frames of flight are checked one by one; the eighth, after the loop, is the one that
    // lands the coin.
    for (int step = 1; step < 8; ++step) {
        engine.stepFrame();
        ASSERT_FALSE(coin.isCanAdd) << "step " << step;
        // Even lying right on the hero's box, a flying coin is left alone.
        keepHeroStill();
        // Laid on the box again in each round, because the throw goes on moving the picture.
        coin.coinSprite->setPosition(hero().positionX(), hero().positionY() - 80);
        page->updateCoins();
        // The shadow is the picture's one child, and a pick-up removes it. Together with the
        // silent sound_coin3 this shows that no pick-up took place, which isCanAdd alone could
        // not, being false in flight as well.
        EXPECT_EQ(coin.coinSprite->childCount(), 1u) << "the shadow stays, step " << step;
    }
    EXPECT_EQ(played("sound/sound_coin3.mp3"), 0);
    engine.stepFrame();
    EXPECT_TRUE(coin.isCanAdd);
}

TEST_F(BattleCoins, PickedUpWhenThePictureTouchesTheBoxBelowTheHero) {
    struct Case {
        float dx, dy;
        bool picked;
    };
    page->addCoin(100, 300, 100, 300, 1, 0);
    steps(8);
    ASSERT_TRUE(battle().coinNewGameList[0]->isCanAdd);
    // The reach depends on how large the coin's picture is, so it is measured on a real coin
    // instead of being written down.
    const eng::Size size = battle().coinNewGameList[0]->coinSprite->contentSize();
    // The box reaches 60 to either side and 40 up and down, and the coin adds half its own size. A
    // picture 30 wide would be picked up at 75 from the centre but not at 76: touching edges
    // count.
    const float edgeX = 60 + size.width / 2;
    const float edgeY = 40 + size.height / 2;
    const Case cases[] = {{0, 0, true},          {edgeX, 0, true},       {edgeX + 1, 0, false},
                          {-edgeX, 0, true},     {-edgeX - 1, 0, false}, {0, edgeY, true},
                          {0, edgeY + 1, false}, {0, -edgeY, true},      {0, -edgeY - 1, false}};
    for (const Case& c : cases) {
        // A fresh coin for each case, since a picked one has lost its shadow and can no longer be
        // added.
        battle().coinNewGameList.clear();
        page->addCoin(100, 300, 100, 300, 1, 0);
        steps(8);
        auto coin = battle().coinNewGameList.at(0);
        ASSERT_TRUE(coin->isCanAdd);
        audio().clearCalls();
        keepHeroStill();
        layAtHero(*coin, c.dx, c.dy);
        // Called directly instead of through a frame, so that the hero and the coin are still
        // exactly where they were laid.
        page->updateCoins();
        EXPECT_EQ(!coin->isCanAdd, c.picked) << c.dx << ", " << c.dy;
        EXPECT_EQ(coin->coinSprite->childCount(), c.picked ? 0u : 1u) << c.dx << ", " << c.dy;
        EXPECT_EQ(played("sound/sound_coin3.mp3"), c.picked ? 1 : 0) << c.dx << ", " << c.dy;
    }
}

TEST_F(BattleCoins, APickedUpCoinFliesToTheCounterAndCountsOne) {
    page->addCoin(300, 300, 300 + battle().offSet_NewGame_X, 300, 2, 0);
    steps(8);
    const int before = DateSave::money;
    keepHeroStill();
    layAtHero(*battle().coinNewGameList[0], 0, 0);
    // Holds the coin itself and not its place in the list, so it can still be looked at after it
    // has left both the list and the page.
    auto flying = battle().coinNewGameList[0];
    page->updateCoins();
    ASSERT_FALSE(flying->isCanAdd);
    int stepsTaken = 0;
    // The limit of 60 makes a coin that never arrives fail the test instead of hanging it.
    while (!flying->isAddToLabel && stepsTaken < 60) {
        // The money must not change while the coin is still on its way; it is counted on arrival,
        // not on pick-up.
        ASSERT_EQ(DateSave::money, before);
        keepHeroStill();
        engine.stepFrame();
        ++stepsTaken;
    }
    // Arrived and counted in the same frame loop, which runs after the actions.
    EXPECT_EQ(stepsTaken, 40);
    EXPECT_FLOAT_EQ(flying->coinSprite->positionX(), 0.88f * W());
    EXPECT_FLOAT_EQ(flying->coinSprite->positionY(), 0.95f * H());
    EXPECT_EQ(DateSave::money, before + 1);
    EXPECT_EQ(battle().newGamePage_Label_MoneyTotal->string(), std::to_string(before + 1));
    EXPECT_EQ(played("sound/coin2.mp3"), 1);
    // Two coins were thrown and only the first was laid on the hero, so the other one must remain.
    EXPECT_EQ(battle().coinNewGameList.size(), 1u);
    EXPECT_EQ(flying->parent(), nullptr);
    EXPECT_EQ(DateSave::money, before + 1) << "counted once";
    // The counter pops and always settles at scale 1.
    steps(1);
    // One frame after the arrival the label is enlarged; ten more bring it back to its normal
    // size.
    EXPECT_GT(battle().newGamePage_Label_MoneyTotal->scale(), 1.0f);
    steps(10);
    EXPECT_FLOAT_EQ(battle().newGamePage_Label_MoneyTotal->scale(), 1.0f);
}

TEST_F(BattleCoins, EveryCoinCountsOneAsItArrives) {
    const int before = DateSave::money;
    pickUpCoins(60);
    EXPECT_TRUE(battle().coinNewGameList.empty());
    EXPECT_EQ(DateSave::money, before + 60);
    EXPECT_EQ(battle().newGamePage_Label_MoneyTotal->string(), std::to_string(before + 60));
    EXPECT_FLOAT_EQ(battle().newGamePage_Label_MoneyTotal->scale(), 1.0f);
}

TEST_F(BattleCoins, CoinsOnABalanceNearTheTopStopThere) {
    constexpr int top = std::numeric_limits<int>::max();
    // One below the largest int: the first coin fills the balance and the other two must leave it
    // alone, yet still vanish from the list. Adding them would overflow a signed int.
    DateSave::money = top - 1;
    pickUpCoins(3);
    EXPECT_TRUE(battle().coinNewGameList.empty());
    EXPECT_EQ(DateSave::money, top);
    EXPECT_EQ(battle().newGamePage_Label_MoneyTotal->string(), std::to_string(top));
}

TEST_F(BattleCoins, CounterFlashPlaysItsTwelveFramesOnceAndGoes) {
    page->addCoin(300, 300, 300 + battle().offSet_NewGame_X, 300, 1, 0);
    auto coin = battle().coinNewGameList[0];
    // Skips the flight and lets the coin arrive at once, so the flash starts at a known moment.
    page->coinAddToLabel(coin.get(), coin.get());
    EXPECT_TRUE(coin->isAddToLabel);
    eng::Sprite* flash = counterFlash();
    ASSERT_NE(flash, nullptr);
    EXPECT_FLOAT_EQ(flash->positionX(), 0.88f * W());
    EXPECT_FLOAT_EQ(flash->positionY(), 0.95f * H());
    EXPECT_FLOAT_EQ(flash->scale(), 2.0f);
    std::vector<std::string> seen;
    // Ends when the flash has gone, or after 40 frames if it never goes.
    for (int step = 0; step < 40 && counterFlash(); ++step) {
        engine.stepFrame();
        // Looked up again after the frame, which may just have removed it.
        if (eng::Sprite* f = counterFlash(); f && f->spriteFrame()) {
            const std::string& name = f->spriteFrame()->name;
            // A picture shown for several frames is noted once. A second round would add its names
            // again and fail the comparison, so this also proves that the animation plays once.
            if (seen.empty() || seen.back() != name) seen.push_back(name);
        }
    }
    // The numbers are padded to four digits, so 9 gives chijinbi/0009 and 10 gives chijinbi/0010.
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back((i <= 9 ? "chijinbi/000" : "chijinbi/00") + std::to_string(i));
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(counterFlash(), nullptr);
    EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
}

// --- props

class BattleProps : public BattleCoins {};

TEST_F(BattleProps, AddBoxBuildsTheKindItNames) {
    struct Case {
        int type;
        int boxType;
        std::size_t copies;
    };
    // Types 0 and 40 both build kind 18, while 61 is a kind of its own. Type 91 is no kind but a
    // request for three boxes of kind 1.
    for (const Case& c : {Case{1, 1, 1}, Case{9, 9, 1}, Case{17, 17, 1}, Case{18, 18, 1}, Case{0, 18, 1},
                          Case{40, 18, 1}, Case{61, 61, 1}, Case{91, 1, 3}}) {
        const std::size_t before = battle().boxList.size();
        page->AddBox(c.type, 700, 210);
        // An assert, because the loop below and the look at the last request rely on boxes having
        // been added.
        ASSERT_EQ(battle().boxList.size(), before + c.copies) << "type " << c.type;
        for (std::size_t i = before; i < battle().boxList.size(); ++i) {
            EXPECT_EQ(battle().boxList[i]->boxType, c.boxType) << "type " << c.type;
            EXPECT_EQ(battle().boxList[i]->boxLife, 600);
            EXPECT_FLOAT_EQ(battle().boxList[i]->boxSprite_X, 700);
            EXPECT_EQ(battle().boxList[i]->parent(), page);
        }
        // The record keeps the type that was asked for, not the kind that was built: after type 40
        // it says 40 although the box is an 18.
        EXPECT_EQ(requestedBoxes().back().type, c.type);
    }
    EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
}

TEST_F(BattleProps, StageSetUpPlacesItsPropsFromTheWorldEachFrame) {
    ASSERT_EQ(battle().boxList.size(), requestedBoxes().size());
    // The world x stays put while the camera moves, so the picture must shift the other way: a
    // prop at 700 shows at 563 with the camera at 137.
    for (float camera : {0.0f, 137.0f, 420.0f}) {
        battle().offSet_NewGame_X = battle().offSet_NewGame_ShoudBe_X = camera;
        engine.stepFrame();
        for (const auto& box : battle().boxList) {
            EXPECT_FLOAT_EQ(box->boxSprite->positionX(), box->boxSprite_X - battle().offSet_NewGame_X);
            EXPECT_FLOAT_EQ(box->boxShadow->positionX(), box->boxSprite->positionX());
            // As with the coins, a prop lower on the screen gets a higher z-order and covers those
            // behind it.
            EXPECT_EQ(box->localZ(), static_cast<int>(H() - box->boxSprite->positionY() - 130));
        }
    }
}

TEST_F(BattleProps, SixHitsBreakAPropWhichDropsItsCoinsAndGoes) {
    // The number of coins depends on the type, 16 more than it: 19 for type 3 and 77 for type 61.
    for (int type : {3, 61}) {
        battle().coinNewGameList.clear();
        page->AddBox(type, 600, 210);
        auto box = battle().boxList.back();
        // Each hit costs 100 of the 600, so five leave 100 and the sixth breaks the prop.
        for (int hit = 1; hit <= 5; ++hit) {
            page->BoxHitedOrBroken(box.get());
            EXPECT_EQ(box->boxLife, 600 - 100 * hit);
            EXPECT_TRUE(box->isBeHit);
            page->BoxHitedOrBroken(box.get()); // ignored while shaking
            EXPECT_EQ(box->boxLife, 600 - 100 * hit);
            // Eight frames let the shaking end; until then the next hit would be ignored.
            steps(8);
            ASSERT_FALSE(box->isBeHit);
        }
        EXPECT_TRUE(battle().coinNewGameList.empty());
        page->BoxHitedOrBroken(box.get());
        EXPECT_TRUE(box->isBroken);
        EXPECT_EQ(battle().coinNewGameList.size(), static_cast<std::size_t>(type + 16));
        for (const auto& coin : battle().coinNewGameList)
            EXPECT_FLOAT_EQ(coin->coinWorld_Y, box->boxSprite_Y + 80 - 0.16f * H());
        // Gone once the breaking has played, from the list and the layer.
        steps(12);
        EXPECT_EQ(std::find(battle().boxList.begin(), battle().boxList.end(), box), battle().boxList.end())
            << "type " << type;
        EXPECT_EQ(box->parent(), nullptr);
    }
}

TEST_F(BattleProps, TheHerosPunchHitsAPropInFrontOfIt) {
    // Taken off the page before the list is emptied, since clearing the list alone does not detach
    // them from their parent.
    for (const auto& box : battle().boxList)
        box->removeFromParent();
    battle().boxList.clear();
    page->AddBox(2, 0, 0);
    page->AddBox(4, 0, 0);
    auto box = battle().boxList[0];
    auto away = battle().boxList[1];
    // One prop's picture on the hero's attack point, the other just beyond the hero's reach.
    battle().offSet_NewGame_X = battle().offSet_NewGame_ShoudBe_X = 0;
    box->boxSprite_X = static_cast<float>(battle().roleSprite_X);
    box->boxSprite->setPositionY(battle().roleShadow->positionY());
    away->boxSprite_X = static_cast<float>(battle().roleSprite_X) + 111;
    away->boxSprite->setPositionY(battle().roleShadow->positionY());
    // The punch is started through the attack button, the way a player would, and not by calling
    // the hit check.
    page->btnSNormalCallback(battle().btn_new_atk_normor.get(), eng::TouchPhase::Began,
                             battle().btn_new_atk_normor.get());
    // Stops at the first loss of life, so the 500 below stands for a single hit.
    for (int step = 0; step < 20 && box->boxLife == 600; ++step)
        engine.stepFrame();
    EXPECT_EQ(box->boxLife, 500);
    EXPECT_TRUE(box->isBeHit);
    EXPECT_EQ(away->boxLife, 600);
}

} // namespace
