/*
 * The game is launched through its native entry point, and the title page it builds is checked for
 * layout and behaviour. FirstPageLayout repeats its tests on several screen shapes and finds the
 * page's parts by their order among its children. FirstPageFlow stays on one screen, sends touches
 * and watches the director, the audio calls and the frame count. Whatever a test needs in the
 * store for building the page must be set before the launch.
 */
#include "game_fixture.h"

#include <engine/button.h>
#include <engine/director.h>
#include <engine/label.h>
#include <engine/sprite.h>

#include <engine/kv_store.h>
#include <engine/sqlite_store.h>

#include <filesystem>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/FirstPage.h"
#include "app/SceneFlow.h"
#include "profile/DateSave.h"

namespace {

// W is the visible width expected for the frame once its height is scaled to 640 points.
struct Layout {
    eng::Size frame;
    float W;
};

// The comparisons are strict, so rectangles that only share an edge do not overlap.
bool overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

class FirstPageLayout : public GameFixture, public ::testing::WithParamInterface<Layout> {
protected:
    FirstPageLayout() : GameFixture(GetParam().frame) {}

    // Gives nullptr when there is no scene, when the scene has other than one child, or when that
    // child is not a FirstPage. Callers must check it, since a gtest ASSERT cannot be used in a
    // function that returns a value. The scene keeps ownership of the page.
    FirstPage* launch() {
        nativeEntry().applicationDidFinishLaunching();
        eng::Scene* scene = engine.director().runningScene();
        if (!scene || scene->childCount() != 1) return nullptr;
        return dynamic_cast<FirstPage*>(scene->children()[0].get());
    }

    // The background and the two buttons, as the title places them on every screen.
    void expectBackgroundAndButtons(const FirstPage& page) {
        const float W = GetParam().W, H = 640;
        EXPECT_FLOAT_EQ(firstUiVisibleSize.width, W);
        EXPECT_FLOAT_EQ(firstUiVisibleSize.height, H);
        const auto& c = page.children();
        // At least four, because the save notice may follow as a fifth. A failed ASSERT leaves
        // only this helper, so both callers check the exact count themselves.
        ASSERT_GE(c.size(), 4u);
        auto* bg = dynamic_cast<eng::Sprite*>(c[0].get());
        auto* start = dynamic_cast<eng::Button*>(c[1].get());
        auto* exitButton = dynamic_cast<eng::Button*>(c[2].get());
        auto* gear = dynamic_cast<eng::Button*>(c[3].get());
        ASSERT_TRUE(bg && start && exitButton && gear);
        EXPECT_EQ(bg->shownName(), "firstbg.jpg");
        EXPECT_EQ(bg->position(), (eng::Vec2{0.5f * W, 0.5f * H}));
        EXPECT_GT(bg->contentSize().width, 0); // a real picture, not the missing placeholder
        EXPECT_EQ(start->imageName(), "btn_first.png");
        EXPECT_EQ(start->position(), (eng::Vec2{0.5f * W, 0.1f * H}));
        EXPECT_FLOAT_EQ(start->scale(), 1.0f);
        EXPECT_EQ(exitButton->imageName(), "close.png");
        EXPECT_EQ(exitButton->position(), (eng::Vec2{0.9f * W, 0.9f * H}));
        EXPECT_FLOAT_EQ(exitButton->scale(), 1.2f);
        // The options gear stands clear of both of the title's own buttons.
        EXPECT_EQ(gear->imageName(), "options/btn_options.png");
        EXPECT_EQ(gear->position(), (eng::Vec2{0.92f * W, 0.1f * H}));
        // Gear and start share the height 0.1 H, so only their distance across keeps them apart:
        // at W = 960 their positions are 883.2 and 480.
        for (const eng::Button* own : {start, exitButton})
            EXPECT_FALSE(overlap(gear->boundingBox(), own->boundingBox())) << own->imageName();
        EXPECT_LE(gear->boundingBox().maxX(), W);
        // With equal localZ the order of the children decides what is drawn on top, which keeps
        // the background, the first child, under the rest.
        for (const auto& child : c)
            EXPECT_EQ(child->localZ(), 0);
    }
};

TEST_P(FirstPageLayout, ChildrenFollowTheVisibleWidth) {
    FirstPage* page = launch();
    ASSERT_NE(page, nullptr);
    // Exactly four: a profile that can be saved must bring no notice.
    ASSERT_EQ(page->children().size(), 4u);
    expectBackgroundAndButtons(*page);
    EXPECT_TRUE(engine.files().missing().empty());
    EXPECT_TRUE(audio().calls().empty()); // the title page has no music
}

// A profile that cannot be saved (here a folder stands at its path): the title says so in a
// small line on the screen, clear of the buttons, which stay where they were.
TEST_P(FirstPageLayout, UnsavableProfileIsNoticedWithoutMovingTheButtons) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / ("first_page_" + std::to_string(getpid()));
    const std::string path = (dir / "profile.db").string();
    // A failed ASSERT below skips the cleanup at the end, so leftovers from such a run are cleared
    // first.
    std::filesystem::remove_all(dir);
    // This makes profile.db itself a folder, which SQLite cannot open as a database file.
    std::filesystem::create_directories(path);
    engine.setStore(eng::SqliteStore::open(path));
    FirstPage* page = launch();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->children().size(), 5u);
    expectBackgroundAndButtons(*page);

    const auto& c = page->children();
    auto* notice = dynamic_cast<eng::Label*>(c[4].get());
    ASSERT_NE(notice, nullptr);
    // Only the start is compared; the text after the path is left open.
    EXPECT_TRUE(notice->string().starts_with("Progress will not be saved: cannot open " + path))
        << notice->string();
    const eng::Rect box = notice->boundingBox();
    const eng::Size screen = firstUiVisibleSize;
    EXPECT_GE(box.minX(), 0);
    EXPECT_LE(box.maxY(), screen.height);
    EXPECT_GT(box.size.height, 10);                    // readable
    // At a height of 640 the limit is 38.4 points, so the line must be between 10 and 38.4 high.
    EXPECT_LT(box.size.height, 0.06f * screen.height); // and small
    // These are start, exit and gear. The background at 0 is left out because the notice lies on
    // it.
    for (std::size_t i : {1u, 2u, 3u})
        EXPECT_FALSE(overlap(box, c[i]->boundingBox())) << c[i]->lookName();
    // The launch must leave what stands at the path alone, not replace it with a new file.
    EXPECT_TRUE(std::filesystem::is_directory(path));
    std::filesystem::remove_all(dir);
}

// The first two frames are 640 high, so their widths carry over unchanged. The third is scaled
// down: 2436 * 640 / 1125 is about 1385.8.
INSTANTIATE_TEST_SUITE_P(Screens, FirstPageLayout,
                         ::testing::Values(Layout{{960, 640}, 960}, Layout{{1136, 640}, 1136},
                                           Layout{{2436, 1125}, 2436.0f * 640 / 1125}));

class FirstPageFlow : public GameFixture {
protected:
    void SetUp() override {
        nativeEntry().applicationDidFinishLaunching();
        // Kept only to compare addresses later; the tests never read through it, so it may outlive
        // the scene.
        page = engine.director().runningScene();
        engine.stepFrame();
    }
    // The start button's place on a 960 x 640 screen: 480, 64.
    eng::Vec2 startAt() const { return {0.5f * 960, 0.1f * 640}; }
    eng::Scene* page = nullptr;
};

TEST_F(FirstPageFlow, DragOffAndCancelOnStartDoNothing) {
    engine.events().queueTouch(eng::TouchPhase::Began, 1, startAt());
    // Touch 1 begins on start but lifts far away from it; touch 2 stays on it but is cancelled.
    // Neither counts as a press.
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
    // The size is asserted first because the lines below index the first two calls.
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
    // This is 864, 576, where the layout tests expect close.png.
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
    // Frames asked for in the background are dropped and not caught up: the count is before + 2,
    // not before + 12.
    EXPECT_EQ(engine.frameNumber(), before + 2);
}

} // namespace
