// Runs jobs 0 .. count-1 on one pool of threads that every call shares, nested calls included:
// the caller works through its own jobs and then waits only for those other threads took, so a
// job may itself call runOnWorkers without starving the pool. Each job runs whole on one
// thread, so what it writes does not depend on the split; the jobs that failed come back in
// order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    static WorkerPool& shared() {
        static WorkerPool pool;
        return pool;
    }

    std::vector<std::size_t> run(std::size_t count, const std::function<bool(std::size_t)>& job) {
        Batch batch;
        batch.count = count;
        batch.job = &job;
        std::unique_lock hold(m_lock);
        if (count > 0) {
            m_open.push_back(&batch);
            m_wake.notify_all();
        }
        while (batch.next < batch.count)
            runOne(batch, hold);
        m_finished.wait(hold, [&] { return batch.done == batch.count; });
        std::sort(batch.failed.begin(), batch.failed.end());
        return batch.failed;
    }

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

private:
    struct Batch {
        std::size_t count = 0;
        const std::function<bool(std::size_t)>* job = nullptr;
        std::size_t next = 0; // the next job nobody has taken
        std::size_t done = 0;
        std::vector<std::size_t> failed;
    };

    WorkerPool() {
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
        for (unsigned t = 1; t < threads; ++t)
            m_threads.emplace_back([this] { work(); });
    }

    ~WorkerPool() {
        {
            std::lock_guard hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    // Takes the batch's next job and runs it unlocked; a batch leaves the open list with its
    // last job taken.
    void runOne(Batch& batch, std::unique_lock<std::mutex>& hold) {
        const std::size_t i = batch.next++;
        if (batch.next == batch.count) m_open.erase(std::find(m_open.begin(), m_open.end(), &batch));
        hold.unlock();
        const bool ok = (*batch.job)(i);
        hold.lock();
        if (!ok) batch.failed.push_back(i);
        if (++batch.done == batch.count) m_finished.notify_all();
    }

    // The newest batch first: it is the one a running job waits on.
    void work() {
        std::unique_lock hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [this] { return m_stop || !m_open.empty(); });
            if (m_stop) return;
            runOne(*m_open.back(), hold);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::vector<Batch*> m_open; // batches with jobs nobody has taken
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

inline std::vector<std::size_t> runOnWorkers(std::size_t count, const std::function<bool(std::size_t)>& job) {
    return WorkerPool::shared().run(count, job);
}
