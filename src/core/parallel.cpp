/*
 * Runs index ranges across a process-wide thread pool, created on first use with one thread fewer
 * than the hardware reports; the calling thread counts as the last one. parallelFor splits a range
 * into at most four parts per thread and queues all but the first. The caller runs the first part
 * itself, helps drain the queue, then waits for the rest. Two thread-local flags steer this: one
 * makes calls made inside a part run serially. The other, set by BackgroundWork, sends jobs to a
 * second queue that threads take only when no foreground job waits.
 */
#include "core/parallel.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tc {
namespace {

// Set on pool threads, and on a caller while it runs its own part, so that a nested parallelFor
// runs serially instead of queuing jobs and waiting for them.
thread_local bool t_inWorker = false;
thread_local bool t_background = false;

class Pool {
public:
    Pool()
    {
        // hardware_concurrency may report 0; the floor of 1 then starts no extra threads.
        unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 1; i < n; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~Pool()
    {
        {
            std::lock_guard lock(m_mutex);
            // The stop flag is set under the lock so a worker cannot check the predicate, miss the
            // flag and then sleep.
            m_stop = true;
        }
        m_wake.notify_all();
        for (auto& t : m_threads)
            t.join();
    }

    int size() const { return int(m_threads.size()) + 1; }

    void submit(std::function<void()> job, bool background)
    {
        {
            std::lock_guard lock(m_mutex);
            (background ? m_background : m_jobs).push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    // Lets the calling thread help with queued jobs while it waits: background callers with any,
    // others only with jobs that are not background.
    bool runOne(bool background)
    {
        std::function<void()> job;
        {
            std::lock_guard lock(m_mutex);
            if (!take(job, background))
                return false;
        }
        job();
        return true;
    }

private:
    void work()
    {
        t_inWorker = true;
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                // On stop, a worker keeps taking queued jobs and returns only when both queues are
                // empty.
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty() || !m_background.empty(); });
                if (!take(job, true))
                    return; // stopping with nothing left
            }
            job();
        }
    }

    // Foreground jobs first. Called with the mutex held.
    bool take(std::function<void()>& job, bool backgroundToo)
    {
        // Workers pass true; a foreground caller helping in runOne passes false and so never runs
        // background jobs.
        std::deque<std::function<void()>>* from = !m_jobs.empty() ? &m_jobs : backgroundToo && !m_background.empty() ? &m_background : nullptr;
        if (!from)
            return false;
        job = std::move(from->front());
        from->pop_front();
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs, m_background;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

Pool& pool()
{
    static Pool p;
    return p;
}

} // namespace

BackgroundWork::BackgroundWork() : m_was(t_background)
{
    t_background = true;
}

BackgroundWork::~BackgroundWork()
{
    t_background = m_was;
}

int parallelism()
{
    return pool().size();
}

void parallelFor(int first, int last, const std::function<void(int, int)>& body, int grain)
{
    const int n = last - first;
    if (n <= 0)
        return;
    grain = std::max(1, grain);
    Pool& p = pool();
    // With an 8-thread pool, n 1000 and grain 64, parts = min(32, 16) = 16.
    int parts = std::min(p.size() * 4, (n + grain - 1) / grain);
    if (parts <= 1 || t_inWorker || p.size() == 1) {
        body(first, last);
        return;
    }

    std::mutex doneMutex;
    std::condition_variable doneCv;
    int remaining = parts - 1;
    for (int i = 1; i < parts; ++i) {
        // Part i covers [n*i/parts, n*(i+1)/parts), computed in 64 bits so n*i cannot overflow; n
        // 10 in 3 parts gives bounds 0, 3, 6, 10.
        const int b = first + int((long long)n * i / parts);
        const int e = first + int((long long)n * (i + 1) / parts);
        // Locals are captured by reference; they outlive the jobs because the function waits for
        // `remaining` to reach 0 before returning.
        p.submit([&, b, e] {
            body(b, e);
            std::lock_guard lock(doneMutex);
            if (--remaining == 0)
                doneCv.notify_one();
        }, t_background);
    }
    {
        // The caller is a worker for the duration of its own part, so nested calls stay serial.
        const bool was = t_inWorker;
        t_inWorker = true;
        body(first, first + int((long long)n / parts));
        // The caller runs queued jobs, including other callers' jobs, until none of the kinds it
        // may take are left.
        while (p.runOne(t_background)) {
        }
        t_inWorker = was;
    }
    std::unique_lock lock(doneMutex);
    // Waits for any parts still running on other threads.
    doneCv.wait(lock, [&] { return remaining == 0; });
}

} // namespace tc
