// The cost of one battle frame, headless (update, actions, animations; nothing drawn), in the
// heaviest mission: stage 6 mission 6 with both its bosses on the field, coins lying about,
// enemy shots in flight and the props. The load is restored between frames, off the clock.
//
// Arguments: enemies (the bosses and the opening wave, times N: 5 N enemies), coins, shots.
// The rows from 5 to 1 500 enemies, at 100 and at 10 000 coins, give the cost of each added
// enemy (bench/run_benchmarks.sh takes the slopes between them from the enemies counter).
// Every row measures the same frames of its battle, the same stretch of play after the
// load is set up: left to run for a set time, a light row would average over minutes of
// play and a heavy one over its first seconds, while the enemies are still walking in.
#include <chrono>

#include <benchmark/benchmark.h>

#include "battle_setup.h"

namespace {

// Ten seconds of play, after the load's set-up.
constexpr int kMeasuredFrames = 400;

void BM_BattleFrame(benchmark::State& state) {
    eng::Engine engine(bench::engineOptions());
    bench::prepareEngine(engine);
    NewGamePage* page = bench::startBattle(engine, 6, 6, 1);
    bench::Load load;
    load.enemyScale = static_cast<int>(state.range(0));
    load.coins = static_cast<int>(state.range(1));
    load.shots = static_cast<int>(state.range(2));
    bench::BattleLoad battle(engine, *page, load);

    for (auto _ : state) {
        battle.topUp();
        const auto start = std::chrono::steady_clock::now();
        engine.stepFrame();
        // The engine puts a child list in order when it is next read, which in play is the
        // draw: a frame's z changes and removals are paid for here, as in a drawn frame.
        benchmark::DoNotOptimize(page->children().size());
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const BattleState& live = bench::liveState();
    int bosses = 0;
    for (const auto& e : live.enemyNewGamePageList)
        bosses += e->enemyType >= 61 ? 1 : 0;
    state.counters["bosses"] = bosses;
    state.counters["enemies"] = static_cast<double>(live.enemyNewGamePageList.size());
    state.counters["coins"] = static_cast<double>(live.coinNewGameList.size());
    state.counters["shots"] = static_cast<double>(live.enemyNewSkillList.size());
    state.counters["actions"] = static_cast<double>(engine.actions().size());
}
BENCHMARK(BM_BattleFrame)
    ->ArgNames({"enemies", "coins", "shots"})
    ->Args({1, 100, 10})     // the mission as it plays at its busiest
    ->Args({10, 100, 10})    // ten times the enemies
    ->Args({100, 100, 10})   // a hundred times the enemies
    ->Args({300, 100, 10})   // 1 500 enemies
    ->Args({1, 1000, 10})    // ten times the coins
    ->Args({1, 10000, 10})   // a hundred times the coins
    ->Args({10, 1000, 10})   // both ten times
    ->Args({10, 10000, 10})  // ten times the enemies among a hundred times the coins
    ->Args({100, 10000, 10}) // both a hundred times
    ->Args({300, 10000, 10}) // 1 500 enemies among a hundred times the coins
    ->Iterations(kMeasuredFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
