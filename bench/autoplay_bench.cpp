// A whole mission played by the built-in player, headless and in process: from the first
// frame of the battle to the frame it is decided. Only the frames are timed; the counters
// give the frames played and how many times faster than real time (40 frames a second).
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "autoplay/BattlePilot.h"
#include "autoplay/BattleWatch.h"
#include "battle_setup.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_AutoplayMission(benchmark::State& state) {
    const int stage = static_cast<int>(state.range(0));
    const int mission = static_cast<int>(state.range(1));
    const int hero = static_cast<int>(state.range(2));
    double frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        eng::Engine engine(bench::engineOptions());
        bench::prepareEngine(engine);
        auto pilot = std::make_shared<BattlePilot>();
        engine.addFrameStartHook([pilot] { pilot->think(); });
        bench::startBattle(engine, stage, mission, hero);
        BattleWatch watch;
        watch.look(engine.frameNumber());
        const auto start = Clock::now();
        const std::int64_t first = engine.frameNumber();
        while (engine.frameNumber() - first < 48000) {
            engine.stepFrame();
            if (watch.look(engine.frameNumber())) break;
        }
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        frames = static_cast<double>(engine.frameNumber() - first);
        seconds = s;
    }
    state.counters["frames"] = frames;
    state.counters["x_real_time"] = frames * 0.025 / seconds;
}
BENCHMARK(BM_AutoplayMission)
    ->ArgNames({"stage", "mission", "hero"})
    ->Args({1, 1, 1})
    ->Args({1, 1, 2})
    ->Args({1, 1, 3})
    ->Args({6, 6, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
