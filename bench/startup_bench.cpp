// Start-up and scene building, headless: launching to the title page's first frame, opening
// the saved profile, and building the battle scene cold (a fresh engine: empty picture, sheet
// and font caches) and warm (the same battle built again in the same engine). Only the
// building and its first frame are timed; making and tearing down engines and old scenes is not.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <engine/sqlite_store.h>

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

// Opening a profile of the game's size as a start does, syncs to disk included, so the time
// follows the disk: an ordinary start (the file and its backup checked, the backup refreshed)
// and one whose file is missing (restored from the backup).
void BM_OpenProfile(benchmark::State& state) {
    const bool missing = state.range(0) == 1;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("startup_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "profile.db").string();
    {
        auto store = eng::SqliteStore::open(path);
        for (int i = 0; i < 60; ++i)
            store->setInt("key" + std::to_string(i), i);
    }
    eng::SqliteStore::open(path).reset(); // the backup
    for (auto _ : state) {
        if (missing) std::filesystem::remove(path);
        const auto start = Clock::now();
        eng::SqliteStore::open(path).reset();
        state.SetIterationTime(secondsSince(start));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenProfile)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
