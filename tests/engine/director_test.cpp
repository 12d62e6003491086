#include <gtest/gtest.h>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/log.h>

#include <functional>

#include <memory>

namespace {

struct CountingScene : eng::Scene {
    int* enters;
    int* exits;
    int* updates;
    CountingScene(int* e, int* x, int* u) : enters(e), exits(x), updates(u) {}
    void onEnter() override {
        ++*enters;
        eng::Scene::onEnter();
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
        EXPECT_EQ(std::make_shared<eng::Scene>()->contentSize(), engine.director().visibleSize());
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
    first.reset();
    auto second = std::make_shared<CountingScene>(&e2, &x2, &u2);
    engine.director().replaceScene(second, {eng::TransitionKind::RadialClockwise, 1.0});
    EXPECT_EQ(e2, 1);
    EXPECT_EQ(x1, 1);
    EXPECT_TRUE(engine.director().isInTransition());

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
        auto b = std::make_shared<eng::Scene>();
        wb = b;
        engine.director().replaceScene(b, {eng::TransitionKind::CrossFade, 1.0});
    }
    engine.runFrames(5);
    engine.director().replaceScene(std::make_shared<eng::Scene>(), {eng::TransitionKind::MoveInLeft, 0.2});
    engine.stepFrame();
    EXPECT_TRUE(wa.expired());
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
    engine.runFrames(10);
    EXPECT_EQ(u, 5);
    EXPECT_EQ(engine.frameNumber(), 5);
    EXPECT_EQ(posted, 1); // posted work still runs in the background
    engine.director().startAnimation();
    engine.stepFrame();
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
        eng::Engine engine;
        int e = 0, x = 0, u = 0, otherEnters = 0, otherExits = 0, otherUpdates = 0;
        auto running = std::make_shared<CountingScene>(&e, &x, &u);
        auto other = std::make_shared<CountingScene>(&otherEnters, &otherExits, &otherUpdates);
        engine.director().runWithScene(running);
        engine.stepFrame();

        c.misuse(engine.director(), other);
        c.misuse(engine.director(), other);
        EXPECT_EQ(engine.log().count(std::string("misuse: ") + c.message), 1u) << c.message;
        EXPECT_EQ(engine.director().runningScene(), running.get()) << c.message;
        EXPECT_FALSE(engine.director().isInTransition()) << c.message;
        engine.stepFrame();
        EXPECT_EQ(u, 2) << c.message;
        EXPECT_EQ(x, 0) << c.message;
        EXPECT_EQ(otherEnters, 0) << c.message;

        engine.director().replaceScene(other);
        EXPECT_EQ(engine.director().runningScene(), other.get()) << c.message;
    }
}

} // namespace
