// Frame cost of the engine with a busy scene: many sprites, each with running actions
// and a scheduled update, as a crowded battle has.
#include <benchmark/benchmark.h>

#include <engine/actions.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/sprite.h>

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
