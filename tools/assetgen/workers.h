// Runs jobs 0 .. count-1 on up to eight threads. Each job runs whole on one thread, so what it
// writes does not depend on the split; the jobs that failed come back in order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

inline std::vector<std::size_t> runOnWorkers(std::size_t count, const std::function<bool(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::vector<std::size_t> failed;
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            if (!job(i)) {
                std::lock_guard hold(lock);
                failed.push_back(i);
            }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& t : workers)
        t.join();
    std::sort(failed.begin(), failed.end());
    return failed;
}
