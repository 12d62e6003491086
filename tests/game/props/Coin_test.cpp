/*
 * Checks a spinning coin: its state at the start, the shadow under it and the loop of its frames.
 * make() puts each coin into the running scene, and the tests then step the engine 0.025 s at a
 * time and read the name of the frame shown. A frame lasts two steps, so a turn of twelve frames
 * takes 24 steps.
 */
#include "props/Coin.h"

#include "game_fixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <engine/director.h>
#include <engine/file_system.h>
#include <engine/sprite.h>
#include <engine/texture.h>

namespace {

class CoinTest : public GameFixture {
protected:
    void SetUp() override {
        engine.files().addSearchPath("res");
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
    }
    std::shared_ptr<Coin> make(float scale, int frames = 12) {
        auto coin = std::make_shared<Coin>();
        EXPECT_TRUE(coin->init());
        // The first pair of numbers places the picture; the second is the world point, which the
        // coin keeps apart in coinWorld_X and coinWorld_Y.
        coin->initCoin(300, 200, 1300, 180, "gold.plist", "gold.png", "gold_", frames, 1, true, scale);
        scene->addChild(coin);
        return coin;
    }
    static std::string shown(const Coin& coin) {
        const auto& frame = coin.coinSprite->spriteFrame();
        return frame ? frame->name : std::string();
    }
    std::shared_ptr<eng::Scene> scene;
};

TEST_F(CoinTest, StartsFlyingWithItsWorldPointAndPicture) {
    auto coin = make(0.6f);
    EXPECT_FALSE(coin->isCanAdd);
    EXPECT_FALSE(coin->isAddToLabel);
    EXPECT_FLOAT_EQ(coin->coinWorld_X, 1300);
    EXPECT_FLOAT_EQ(coin->coinWorld_Y, 180);
    ASSERT_NE(coin->coinSprite, nullptr);
    EXPECT_EQ(coin->coinSprite->parent(), coin.get());
    EXPECT_EQ(coin->coinSprite->localZ(), 2);
    EXPECT_FLOAT_EQ(coin->coinSprite->positionX(), 300);
    EXPECT_FLOAT_EQ(coin->coinSprite->positionY(), 200);
    EXPECT_FLOAT_EQ(coin->coinSprite->scale(), 0.6f);
}

TEST_F(CoinTest, ShadowIsAChildOfThePictureCentredUnderItAtAnyScale) {
    for (float scale : {0.6f, 1.0f, 2.5f}) {
        auto coin = make(scale);
        ASSERT_EQ(coin->coinSprite->childCount(), 1u) << "scale " << scale;
        const auto* shadow = dynamic_cast<const eng::Sprite*>(coin->coinSprite->children()[0].get());
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->shownName(), "shadow.png");
        EXPECT_EQ(shadow->localZ(), -1);
        // The shadow takes on the coin's scale as well: under a coin at 2.5 its own 0.6 is drawn
        // as 1.5.
        EXPECT_FLOAT_EQ(shadow->scale(), 0.6f);
        EXPECT_FLOAT_EQ(shadow->positionY(), 0);
        // Centred under the spinning coin's frames, which replace the placeholder's size.
        for (int step = 0; step < 13; ++step) {
            engine.stepFrame();
            EXPECT_FLOAT_EQ(shadow->positionX(), coin->coinSprite->contentSize().width / 2)
                << "scale " << scale << " step " << step;
        }
    }
}

TEST_F(CoinTest, SpinsThroughItsTwelveFramesWithoutEnd) {
    auto coin = make(0.6f);
    std::vector<std::string> seen;
    // Three turns of 0.6 s.
    for (int step = 0; step < 72; ++step) {
        engine.stepFrame();
        const std::string name = shown(*coin);
        if (seen.empty() || seen.back() != name) seen.push_back(name);
    }
    // This has to stop the test on failure, because the loop below indexes the first 36 entries.
    ASSERT_GE(seen.size(), 36u);
    for (std::size_t i = 0; i < 36; ++i) {
        // Index 9 gives 10, which takes no leading zero, and index 12 starts again at 1.
        const int n = static_cast<int>(i % 12) + 1;
        EXPECT_EQ(seen[i], std::string("gold_") + (n <= 9 ? "0" : "") + std::to_string(n) + ".png") << i;
    }
    EXPECT_EQ(coin->coinSprite->runningActionCount(), 1);
    EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
}

TEST_F(CoinTest, FrameCountBoundsTheFramesShown) {
    for (int frames : {1, 5, 12}) {
        auto coin = make(1.0f, frames);
        std::vector<std::string> seen;
        for (int step = 0; step < 48; ++step) {
            engine.stepFrame();
            const std::string name = shown(*coin);
            // The whole list is searched, not just its last entry, so distinct frames are counted
            // however often they return. The 48 steps cover two turns of twelve frames.
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(frames)) << frames << " frames";
        // The coin is taken out so that the next one spins in the scene alone.
        coin->removeFromParent();
    }
}

} // namespace
