// The generator's shared pool: every job runs exactly once, whatever the split, failures come
// back in order, and jobs that start batches of their own finish (the pool never waits on
// itself).
#include "workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace {

TEST(WorkerPool, RunsEveryJobOnceAndReturnsTheFailedInOrder) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{2000}}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> runs(count);
        const std::vector<std::size_t> failed = runOnWorkers(count, [&](std::size_t i) {
            ++runs[i];
            return i % 3 != 1;
        });
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "job " << i;
            if (i % 3 == 1) expected.push_back(i);
        }
        EXPECT_EQ(failed, expected);
    }
}

TEST(WorkerPool, JobsThatRunBatchesOfTheirOwnFinish) {
    constexpr std::size_t kOuter = 40, kInner = 50;
    std::vector<std::atomic<int>> runs(kOuter * kInner);
    std::atomic<int> innerFailures{0};
    const std::vector<std::size_t> failed = runOnWorkers(kOuter, [&](std::size_t outer) {
        const std::vector<std::size_t> inner = runOnWorkers(kInner, [&](std::size_t i) {
            ++runs[outer * kInner + i];
            return i != outer % kInner;
        });
        innerFailures += static_cast<int>(inner.size());
        return inner == std::vector<std::size_t>{outer % kInner};
    });
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(innerFailures.load(), static_cast<int>(kOuter));
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].load(), 1) << "inner job " << i;
}

} // namespace
