// Frame cost of the engine with a busy scene: many sprites, each with running actions
// and a scheduled update, as a crowded battle has.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <engine/actions.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/sprite.h>
#include <engine/texture.h>

namespace {

struct Mover : eng::Sprite {
    float vx = 1;
    void update(float) override {
        setPositionX(positionX() + vx);
        if (positionX() > 900 || positionX() < 0) vx = -vx;
    }
};

void BM_FrameWithBusyScene(benchmark::State& state) {
    eng::Engine engine;
    auto scene = std::make_shared<eng::Scene>();
    engine.director().runWithScene(scene);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto s = std::make_shared<Mover>();
        s->setPosition(static_cast<float>(i % 900), static_cast<float>(i % 600));
        scene->addChild(s, i % 7);
        s->scheduleUpdate();
        s->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::MoveBy::create(0.5, {10, 0}),
                                                                      eng::MoveBy::create(0.5, {-10, 0}),
                                                                      eng::CallFunc::create([] {}))));
    }
    for (auto _ : state)
        engine.stepFrame();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWithBusyScene)->Arg(100)->Arg(1000);

// Frame animations, the battle's most common actions: coins spinning for ever, and bodies
// playing a move a few times before a call-back picks the next one. Frames stand alone (no
// picture), so the figure is the action system's own cost and the sprites' frame changes.
void BM_FrameWithAnimatedCrowd(benchmark::State& state) {
    eng::Engine engine;
    auto scene = std::make_shared<eng::Scene>();
    engine.director().runWithScene(scene);
    std::vector<eng::SpriteFramePtr> frames;
    for (int i = 0; i < 8; ++i) {
        auto f = std::make_shared<eng::SpriteFrame>();
        f->name = "crowd_frame_" + std::to_string(i) + ".png";
        f->rect = {static_cast<float>(i * 16), 0, 16, 16};
        f->originalSize = {16, 16};
        frames.push_back(f);
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<eng::Sprite>> bodies;
    for (int i = 0; i < count; ++i) {
        auto coin = eng::Sprite::create();
        scene->addChild(coin);
        coin->runAction(
            eng::RepeatForever::create(eng::Animate::create(eng::Animation::create(frames, 0.05))));
        auto body = eng::Sprite::create();
        scene->addChild(body);
        bodies.push_back(body);
    }
    // A body's move: its frames twice at 0.1 s, then the next move starts from the call-back.
    std::function<void(eng::Sprite*)> play = [&](eng::Sprite* body) {
        auto move = eng::Animate::create(eng::Animation::create(frames, 0.1));
        body->runAction(eng::Sequence::create(
            eng::Repeat::create(move, 2),
            eng::CallFuncN::create([&](eng::Node* n) { play(static_cast<eng::Sprite*>(n)); })));
    };
    for (auto& body : bodies)
        play(body.get());
    for (auto _ : state)
        engine.stepFrame();
    state.counters["actions"] = static_cast<double>(engine.actions().size());
    state.SetItemsProcessed(state.iterations() * 2 * count);
}
BENCHMARK(BM_FrameWithAnimatedCrowd)->Arg(50)->Arg(500);

// Short-lived nodes: the pattern of hit sparks and damage numbers.
void BM_SpawnAndRemoveEffects(benchmark::State& state) {
    eng::Engine engine;
    auto scene = std::make_shared<eng::Scene>();
    engine.director().runWithScene(scene);
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            auto s = eng::Sprite::create();
            scene->addChild(s);
            s->runAction(eng::Sequence::create(eng::DelayTime::create(0.05), eng::RemoveSelf::create()));
        }
        engine.stepFrame();
    }
}
BENCHMARK(BM_SpawnAndRemoveEffects);

} // namespace

BENCHMARK_MAIN();
