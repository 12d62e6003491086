#include "game_fixture.h"

#include <engine/button.h>
#include <engine/director.h>
#include <engine/sprite.h>

#include <engine/kv_store.h>

#include "app/AppDelegate.h"
#include "app/FirstPage.h"
#include "app/SceneFlow.h"
#include "profile/DateSave.h"

namespace {

struct Layout {
    eng::Size frame;
    float W;
};

class FirstPageLayout : public GameFixture, public ::testing::WithParamInterface<Layout> {
protected:
    FirstPageLayout() : GameFixture(GetParam().frame) {}
};

TEST_P(FirstPageLayout, ChildrenFollowTheVisibleWidth) {
    nativeEntry().applicationDidFinishLaunching();
    eng::Scene* scene = engine.director().runningScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->childCount(), 1u);
    auto* page = dynamic_cast<FirstPage*>(scene->children()[0].get());
    ASSERT_NE(page, nullptr);
    const float W = GetParam().W, H = 640;
    EXPECT_FLOAT_EQ(firstUiVisibleSize.width, W);
    EXPECT_FLOAT_EQ(firstUiVisibleSize.height, H);

    const auto& c = page->children();
    ASSERT_EQ(c.size(), 3u);
    auto* bg = dynamic_cast<eng::Sprite*>(c[0].get());
    auto* start = dynamic_cast<eng::Button*>(c[1].get());
    auto* exitButton = dynamic_cast<eng::Button*>(c[2].get());
    ASSERT_TRUE(bg && start && exitButton);
    EXPECT_EQ(bg->shownName(), "firstbg.jpg");
    EXPECT_EQ(bg->position(), (eng::Vec2{0.5f * W, 0.5f * H}));
    EXPECT_GT(bg->contentSize().width, 0); // a real picture, not the missing placeholder
    EXPECT_EQ(start->imageName(), "btn_first.png");
    EXPECT_EQ(start->position(), (eng::Vec2{0.5f * W, 0.1f * H}));
    EXPECT_FLOAT_EQ(start->scale(), 1.0f);
    EXPECT_EQ(exitButton->imageName(), "close.png");
    EXPECT_EQ(exitButton->position(), (eng::Vec2{0.9f * W, 0.9f * H}));
    EXPECT_FLOAT_EQ(exitButton->scale(), 1.2f);
    for (const auto& child : c)
        EXPECT_EQ(child->localZ(), 0);
    EXPECT_TRUE(engine.files().missing().empty());
    EXPECT_TRUE(audio().calls().empty()); // the title page has no music
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstPageLayout,
                         ::testing::Values(Layout{{960, 640}, 960}, Layout{{1136, 640}, 1136},
                                           Layout{{2436, 1125}, 2436.0f * 640 / 1125}));

class FirstPageFlow : public GameFixture {
protected:
    void SetUp() override {
        nativeEntry().applicationDidFinishLaunching();
        page = engine.director().runningScene();
        engine.stepFrame();
    }
    eng::Vec2 startAt() const { return {0.5f * 960, 0.1f * 640}; }
    eng::Scene* page = nullptr;
};

TEST_F(FirstPageFlow, DragOffAndCancelOnStartDoNothing) {
    engine.events().queueTouch(eng::TouchPhase::Began, 1, startAt());
    engine.events().queueTouch(eng::TouchPhase::Moved, 1, {10, 600});
    engine.events().queueTouch(eng::TouchPhase::Ended, 1, {10, 600});
    engine.events().queueTouch(eng::TouchPhase::Began, 2, startAt());
    engine.events().queueTouch(eng::TouchPhase::Cancelled, 2, startAt());
    engine.runFrames(3);
    EXPECT_EQ(engine.director().runningScene(), page);
    EXPECT_FALSE(engine.director().isInTransition());
    EXPECT_TRUE(audio().calls().empty());
}

TEST_F(FirstPageFlow, StartPlaysItsClickEvenWithEffectsOffThenWipesToTheRoster) {
    engine.store().setBool("isPlayEffect", false);
    tapAt(startAt());
    ASSERT_TRUE(engine.director().isInTransition());
    EXPECT_EQ(engine.director().transition().kind, eng::TransitionKind::RadialClockwise);
    EXPECT_DOUBLE_EQ(engine.director().transition().duration, 1.0);
    ASSERT_GE(audio().calls().size(), 2u);
    EXPECT_EQ(audio().calls()[0].op, "playEffect");
    EXPECT_EQ(audio().calls()[0].file, "sound/start_click.mp3");
    EXPECT_FALSE(audio().calls()[0].loop);
    EXPECT_EQ(audio().calls()[1].op, "stopMusic");
    EXPECT_TRUE(DateSave::isLoaded); // the target page loaded the profile before the wipe

    // A second tap during the wipe cannot start another scene change.
    eng::Scene* target = engine.director().runningScene();
    tapAt(startAt());
    engine.runFrames(40);
    EXPECT_FALSE(engine.director().isInTransition());
    EXPECT_EQ(engine.director().runningScene(), target);
    EXPECT_NE(target, page);
}

TEST_F(FirstPageFlow, ExitEndsTheGame) {
    tapAt({0.9f * 960, 0.9f * 640});
    EXPECT_TRUE(engine.director().hasEnded());
    EXPECT_EQ(audio().calls().back().op, "stopMusic");
}

TEST_F(FirstPageFlow, BackgroundStopsTheClockUntilForeground) {
    std::int64_t before = engine.frameNumber();
    currentApp()->applicationDidEnterBackground();
    engine.runFrames(10);
    EXPECT_EQ(engine.frameNumber(), before);
    currentApp()->applicationWillEnterForeground();
    engine.runFrames(2);
    EXPECT_EQ(engine.frameNumber(), before + 2);
}

} // namespace
