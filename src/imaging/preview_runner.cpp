/*
 * Computes preview pictures on one worker thread, keyed by a generation counter. request bumps the
 * atomic counter, stores the job in a single slot (replacing any that waits) and wakes the worker.
 * The worker runs the job and stores the result. take then delivers the result on the interface
 * thread, but only if its generation is still the newest. drop and wait act on the same counter:
 * drop marks everything so far as delivered, and wait delivers the newest result itself.
 */
#include "imaging/preview_runner.h"

#include "core/parallel.h"

namespace tc {

PreviewRunner::PreviewRunner(std::function<void(Surface)> deliver) : m_deliver(std::move(deliver)) {}

PreviewRunner::~PreviewRunner()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the worker's wait predicate cannot miss it.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void PreviewRunner::request(Job job)
{
    const uint64_t generation = ++m_requested;
    {
        std::lock_guard lock(m_mutex);
        m_pending = Pending{generation, std::move(job)};
    }
    // The worker starts on the first request.
    if (!m_worker.joinable())
        m_worker = std::thread([this] { work(); });
    m_wake.notify_one();
}

void PreviewRunner::drop()
{
    const uint64_t generation = ++m_requested;
    // Marking the new generation as delivered makes busy() false at once.
    m_delivered = generation;
    std::lock_guard lock(m_mutex);
    m_pending.reset();
    m_result.reset();
}

void PreviewRunner::wait()
{
    while (busy()) {
        {
            std::unique_lock lock(m_mutex);
            // Waits for the newest generation's result and delivers it directly, without waiting
            // for the queued take.
            m_done.wait(lock, [this] { return m_result && m_result->generation == m_requested.load(); });
        }
        take();
    }
}

void PreviewRunner::work()
{
    const BackgroundWork background;
    for (;;) {
        Pending pending;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_pending.has_value(); });
            if (m_stop)
                return;
            pending = std::move(*m_pending);
            m_pending.reset();
        }
        const uint64_t generation = pending.generation;
        // A job already replaced before it starts is skipped.
        if (generation != m_requested.load())
            continue;
        // The job's Work turns stale as soon as a newer request bumps the counter.
        const Work w([this, generation] { return m_requested.load() != generation; }, {});
        Surface picture = pending.job(w);
        if (generation != m_requested.load())
            continue; // a newer picture is wanted; a null one still ends the wait
        {
            std::lock_guard lock(m_mutex);
            m_result = Result{generation, std::move(picture)};
        }
        m_done.notify_all();
        // If wait has already taken the result, this queued take finds the slot empty and does
        // nothing.
        QMetaObject::invokeMethod(this, [this] { take(); }, Qt::QueuedConnection);
    }
}

void PreviewRunner::take()
{
    std::optional<Result> result;
    {
        std::lock_guard lock(m_mutex);
        result.swap(m_result);
    }
    if (!result || result->generation != m_requested.load())
        return;
    // A null picture also counts as delivered, so busy() clears without m_deliver running.
    m_delivered = result->generation;
    if (!result->picture.isNull())
        m_deliver(std::move(result->picture));
}

} // namespace tc
