// Start-up and scene building, headless: launching to the title page's first frame, and
// building the battle scene cold (a fresh engine: empty picture, sheet and font caches) and
// warm (the same battle built again in the same engine). Only the building and its first
// frame are timed; making and tearing down engines and old scenes is not.
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "app/AppDelegate.h"
#include "battle_setup.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The game's launch as the platform runs it, to the end of its first frame.
void BM_LaunchToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto start = Clock::now();
        {
            eng::Engine engine(bench::engineOptions());
            engine.files().setRoot(bench::resRoot());
            nativeEntry().applicationDidFinishLaunching();
            engine.stepFrame();
            state.SetIterationTime(secondsSince(start));
        }
    }
}
BENCHMARK(BM_LaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Builds stage 6 mission 6 and runs its first frame.
void buildBattle(eng::Engine& engine, bool replace) {
    auto sc = bench::buildBattle(engine, 6, 6, 1);
    if (replace)
        engine.director().replaceScene(sc);
    else
        engine.director().runWithScene(sc);
    engine.stepFrame();
}

void BM_BuildBattleCold(benchmark::State& state) {
    for (auto _ : state) {
        eng::Engine engine(bench::engineOptions());
        bench::prepareEngine(engine);
        const auto start = Clock::now();
        buildBattle(engine, false);
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_BuildBattleCold)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BuildBattleWarm(benchmark::State& state) {
    eng::Engine engine(bench::engineOptions());
    bench::prepareEngine(engine);
    buildBattle(engine, false);
    for (auto _ : state) {
        // The previous battle goes first, off the clock.
        engine.director().replaceScene(std::make_shared<eng::Scene>());
        engine.stepFrame();
        const auto start = Clock::now();
        buildBattle(engine, true);
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_BuildBattleWarm)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
