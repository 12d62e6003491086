/*
 * Checks how the director fits a page to the window and how it hands over from one scene to the
 * next. Pages are 640 units high, and the width follows the frame's shape, or a set minimum. A
 * scene takes its size when it is made and keeps it, so a later resize scales and centres the
 * running page. CountingScene reports entering, leaving and updating through outside counters,
 * which shows when a scene runs, is frozen or is turned away. Timed tests step frames by hand; one
 * second is 40 frames.
 */
#include <gtest/gtest.h>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/log.h>

#include <cmath>
#include <functional>

#include <memory>

namespace {

// The counters are pointers to the test's own variables, so they can still be read after the
// director has freed the scene.
struct CountingScene : eng::Scene {
    int* enters;
    int* exits;
    int* updates;
    CountingScene(int* e, int* x, int* u) : enters(e), exits(x), updates(u) {}
    void onEnter() override {
        ++*enters;
        eng::Scene::onEnter();
        // Asks for the per-frame update on entering, so the update count tells how many frames the
        // scene really ran.
        scheduleUpdate();
    }
    void onExit() override {
        ++*exits;
        eng::Scene::onExit();
    }
    void update(float) override { ++*updates; }
};

TEST(Director, VisibleSizeFollowsTheFixedHeightPolicy) {
    struct Case {
        eng::Size frame;
        eng::Size visible;
    };
    // The width is 640 times the frame's width over its height: 1024 x 768 gives 853.33, and 480 x
    // 320 gives 960.
    const Case cases[] = {
        {{960, 640}, {960, 640}},        {{1136, 640}, {1136, 640}}, {{2272, 1280}, {1136, 640}},
        {{1024, 768}, {853.3333f, 640}}, {{480, 320}, {960, 640}},
    };
    for (const Case& c : cases) {
        eng::EngineOptions o;
        o.frameSize = c.frame;
        eng::Engine engine(o);
        EXPECT_NEAR(engine.director().visibleSize().width, c.visible.width, 0.01) << c.frame.width;
        EXPECT_FLOAT_EQ(engine.director().visibleSize().height, c.visible.height);
        EXPECT_EQ(engine.director().visibleOrigin(), (eng::Vec2{0, 0}));
        // A scene made now takes the visible size as its own, without having to be run first.
        EXPECT_EQ(std::make_shared<eng::Scene>()->contentSize(), engine.director().visibleSize());
    }
}

// A running page keeps the size it was laid out for: a new frame size scales it to fit and
// centres it, touches map through the same, and the next page is laid out for the new frame.
TEST(Director, AResizedFrameLetterboxesTheRunningPageAndTheNextPageTakesItsWidth) {
    struct Case {
        const char* what;
        eng::Size resized;
        float scale;
        eng::Vec2 offset; // pixels from the left and bottom edges
        float nextWidth;  // of the page laid out after the resize
    };
    // The scale is the smaller of width / 960 and height / 640, and what is left over is split
    // between two equal bars. For 600 x 600 that is 0.625 against 0.9375: the page becomes 600 x
    // 400 pixels with bars of 100, and the next page is 640 wide.
    const Case cases[] = {
        {"wider", {1440, 640}, 1, {240, 0}, 1440},
        {"taller", {960, 960}, 1, {0, 160}, 960 * 640 / 960.0f},
        {"smaller, same shape", {480, 320}, 0.5f, {0, 0}, 960},
        {"twice, wider", {2880, 1280}, 2, {480, 0}, 1440},
        {"narrower and shorter", {600, 600}, 0.625f, {0, 100}, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::EngineOptions o;
        o.frameSize = {960, 640};
        eng::Engine engine(o);
        eng::Director& d = engine.director();
        d.runWithScene(std::make_shared<eng::Scene>());
        d.setFrameSize(c.resized);
        // The resize alone must not change the size the running page was laid out for.
        EXPECT_EQ(d.visibleSize(), (eng::Size{960, 640}));
        const eng::Viewport v = d.pageViewport();
        EXPECT_FLOAT_EQ(v.scale, c.scale);
        EXPECT_FLOAT_EQ(v.offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(v.offset.y, c.offset.y);
        EXPECT_FLOAT_EQ(d.contentScale(), c.scale);
        // The page's corners, given as window pixels (y down), land on the page's corners.
        const eng::Vec2 topLeft = d.frameToDesign({c.offset.x, c.offset.y});
        EXPECT_NEAR(topLeft.x, 0, 1e-3);
        EXPECT_NEAR(topLeft.y, 640, 1e-3);
        // Window y grows downwards and page y upwards, so the lower right pixel of the page maps
        // to (960, 0).
        const eng::Vec2 bottomRight =
            d.frameToDesign({c.resized.width - c.offset.x, c.resized.height - c.offset.y});
        EXPECT_NEAR(bottomRight.x, 960, 1e-3);
        EXPECT_NEAR(bottomRight.y, 0, 1e-3);
        // And back: a point inside the page lands on the pixel it came from.
        const eng::Vec2 pixel = d.designToFrame({240, 160});
        EXPECT_NEAR(pixel.x, c.offset.x + 240 * c.scale, 1e-3);
        EXPECT_NEAR(pixel.y, c.resized.height - c.offset.y - 160 * c.scale, 1e-3);
        const eng::Vec2 back = d.frameToDesign(pixel);
        EXPECT_NEAR(back.x, 240, 1e-3);
        EXPECT_NEAR(back.y, 160, 1e-3);

        // Making the next scene is what switches the visible size to the new frame, before that
        // scene is shown, so its contents can be laid out for the right width.
        auto next = std::make_shared<eng::Scene>();
        EXPECT_NEAR(d.visibleSize().width, c.nextWidth, 0.01);
        EXPECT_EQ(next->pageSize(), d.visibleSize());
        d.replaceScene(next);
        EXPECT_NEAR(d.pageViewport().offset.x, 0, 0.5);
        // The window's lower left pixel is the page's left edge again: the side bars are gone once
        // the new page runs.
        EXPECT_NEAR(d.frameToDesign({0, c.resized.height}).x, 0, 1e-3);
    }
}

TEST(Director, TheMinimumVisibleWidthKeepsNarrowFramesFromSqueezingThePage) {
    struct Case {
        eng::Size frame;
        float visibleWidth;
        float offsetY; // bars above and below
    };
    // A 1024 x 768 frame would give a width of 853, below the minimum, so the page is 960 wide and
    // scaled by 1024 / 960. It is then 682.67 pixels high, which leaves bars of 42.67. A frame of
    // 1136 x 640 is wide enough and keeps its own width.
    const Case cases[] = {
        {{1024, 768}, 960, 0.5f * (768 - 640 * 1024 / 960.0f)},
        {{700, 640}, 960, 0.5f * (640 - 640 * 700 / 960.0f)},
        {{1136, 640}, 1136, 0},
        {{960, 640}, 960, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame.width);
        eng::EngineOptions o;
        o.frameSize = c.frame;
        eng::Engine engine(o);
        eng::Director& d = engine.director();
        // Has to come before the scene is made, since the scene takes its size at that point.
        d.setMinimumVisibleWidth(960);
        EXPECT_NEAR(d.visibleSize().width, c.visibleWidth, 0.01);
        EXPECT_FLOAT_EQ(d.visibleSize().height, 640);
        d.runWithScene(std::make_shared<eng::Scene>());
        // Bars are rounded down to whole pixels, so 42.67 becomes 42.
        EXPECT_NEAR(d.pageViewport().offset.y, std::floor(c.offsetY), 1e-3);
        EXPECT_NEAR(d.pageViewport().offset.x, 0, 1e-3);
    }
}

TEST(Director, TransitionFreezesTheOldSceneAndReleasesItAtTheEnd) {
    eng::Engine engine;
    int e1 = 0, x1 = 0, u1 = 0, e2 = 0, x2 = 0, u2 = 0;
    auto first = std::make_shared<CountingScene>(&e1, &x1, &u1);
    engine.director().runWithScene(first);
    engine.runFrames(3);
    EXPECT_EQ(u1, 3);

    std::weak_ptr<eng::Scene> old = first;
    // Leaves the director as the owner of the old scene, so the weak pointer shows when the
    // director lets go.
    first.reset();
    auto second = std::make_shared<CountingScene>(&e2, &x2, &u2);
    engine.director().replaceScene(second, {eng::TransitionKind::RadialClockwise, 1.0});
    // The new scene enters and the old one exits when the transition starts, not when it ends. The
    // old scene is still kept, since it is needed until the transition is over.
    EXPECT_EQ(e2, 1);
    EXPECT_EQ(x1, 1);
    EXPECT_TRUE(engine.director().isInTransition());

    // One second is 40 frames: after 39 the transition is still on, and the next step ends it and
    // frees the old scene.
    engine.runFrames(39);
    EXPECT_TRUE(engine.director().isInTransition());
    EXPECT_FALSE(old.expired());
    EXPECT_EQ(u1, 3);  // frozen
    EXPECT_EQ(u2, 39); // the new scene runs during the transition
    engine.stepFrame();
    EXPECT_FALSE(engine.director().isInTransition());
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(engine.director().runningScene(), second.get());
}

TEST(Director, ReplaceDuringATransitionFinishesTheFirst) {
    eng::Engine engine;
    auto a = std::make_shared<eng::Scene>();
    engine.director().runWithScene(a);
    std::weak_ptr<eng::Scene> wa = a, wb;
    a.reset();
    {
        // The inner block drops the test's own pointer to this scene, so that its release too
        // depends on the director alone.
        auto b = std::make_shared<eng::Scene>();
        wb = b;
        engine.director().replaceScene(b, {eng::TransitionKind::CrossFade, 1.0});
    }
    engine.runFrames(5);
    // Comes 5 frames into a transition of 40. The first one must be cut short, which frees its old
    // scene, while the scene it brought in becomes the old one of the new transition.
    engine.director().replaceScene(std::make_shared<eng::Scene>(), {eng::TransitionKind::MoveInLeft, 0.2});
    engine.stepFrame();
    EXPECT_TRUE(wa.expired());
    // The second transition lasts 0.2 s, or 8 frames. With the step before, 9 have passed, so it
    // must be over and its old scene freed.
    engine.runFrames(8);
    EXPECT_TRUE(wb.expired());
    EXPECT_FALSE(engine.director().isInTransition());
}

TEST(Director, BackgroundStopsTheClockAndForegroundResumesTheSameFrame) {
    eng::Engine engine;
    int e = 0, x = 0, u = 0;
    engine.director().runWithScene(std::make_shared<CountingScene>(&e, &x, &u));
    engine.runFrames(5);
    engine.director().stopAnimation();
    int posted = 0;
    engine.post([&] { ++posted; });
    // While stopped, these steps neither update the scene nor count as frames, so the frame number
    // stays at 5.
    engine.runFrames(10);
    EXPECT_EQ(u, 5);
    EXPECT_EQ(engine.frameNumber(), 5);
    EXPECT_EQ(posted, 1); // posted work still runs in the background
    engine.director().startAnimation();
    engine.stepFrame();
    // Only one update follows: the ten stopped steps are not made up for.
    EXPECT_EQ(u, 6);
}

TEST(Director, SceneMisuseIsLoggedOnceAndTheRunningSceneGoesOn) {
    struct Case {
        const char* message;
        std::function<void(eng::Director&, std::shared_ptr<eng::Scene>)> misuse;
    };
    const Case cases[] = {
        {"runWithScene with no scene", [](eng::Director& d, auto) { d.runWithScene(nullptr); }},
        {"runWithScene: a scene is already running; use replaceScene",
         [](eng::Director& d, std::shared_ptr<eng::Scene> other) { d.runWithScene(std::move(other)); }},
        {"replaceScene with no scene",
         [](eng::Director& d, auto) {
             d.replaceScene(nullptr, {eng::TransitionKind::CrossFade, 1.0});
         }},
    };
    for (const Case& c : cases) {
        // A new engine for each case, since a misuse is logged once per engine and the counters
        // must start from zero.
        eng::Engine engine;
        int e = 0, x = 0, u = 0, otherEnters = 0, otherExits = 0, otherUpdates = 0;
        auto running = std::make_shared<CountingScene>(&e, &x, &u);
        auto other = std::make_shared<CountingScene>(&otherEnters, &otherExits, &otherUpdates);
        engine.director().runWithScene(running);
        engine.stepFrame();

        // The scene is passed by value, so a case that moves from it empties only its own copy and
        // the scene can still be used below. The second call checks that the message isn't logged
        // again.
        c.misuse(engine.director(), other);
        c.misuse(engine.director(), other);
        EXPECT_EQ(engine.log().count(std::string("misuse: ") + c.message), 1u) << c.message;
        EXPECT_EQ(engine.director().runningScene(), running.get()) << c.message;
        EXPECT_FALSE(engine.director().isInTransition()) << c.message;
        engine.stepFrame();
        // One update before the misuse and one after it: the running scene missed no frame.
        EXPECT_EQ(u, 2) << c.message;
        EXPECT_EQ(x, 0) << c.message;
        EXPECT_EQ(otherEnters, 0) << c.message;

        // A refused call must leave the director fit for use, so a proper replacement with the
        // same scene has to work.
        engine.director().replaceScene(other);
        EXPECT_EQ(engine.director().runningScene(), other.get()) << c.message;
    }
}

} // namespace
