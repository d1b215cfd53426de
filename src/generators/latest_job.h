#pragma once

#include "core/parallel.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tc {

// Asked by long drawings between items: true once their result is no longer wanted.
using StopCheck = std::function<bool()>;

// A preview that is drawn again at every control change: each start() runs its work on the shared
// pool and tells the previous run to stop; only the newest run's result is handed back, on the
// context's thread, so a slow drawing for settings already changed never shows and never holds
// up the window. Owned and driven on the interface thread.
class LatestJob {
public:
    explicit LatestJob(QObject* context) : m_context(context) {}
    ~LatestJob() { cancel(); }
    LatestJob(const LatestJob&) = delete;
    LatestJob& operator=(const LatestJob&) = delete;

    // `work` runs on a worker with only what it captured (copies, copy-on-write images); its stop
    // check turns true once a newer run has started or the owner is gone, and then it may return
    // early. `done` gets its result unless a later start() or cancel() came first. Work that throws (memory
    // refused for extreme settings) hands back nothing: `failed` runs instead, when given.
    template <class R>
    void start(std::function<R(const StopCheck&)> work, std::function<void(R)> done, std::function<void()> failed = {})
    {
        cancel();
        auto flag = std::make_shared<std::atomic<bool>>(false);
        m_flag = flag;
        const quint64 run = ++m_run;
        m_pending = true;
        QPointer<QObject> guard(m_context);
        // The job is handed over through the application object, which outlives the context; the
        // context and the run are checked once back on the interface thread.
        QThreadPool::globalInstance()->start([this, guard, flag, run, work = std::move(work), done = std::move(done),
                                              failed = std::move(failed)] {
            if (flag->load())
                return;
            // The interface thread's own kernels go before the drawing's parts.
            const BackgroundWork background;
            std::optional<R> result;
            try {
                result.emplace(work([&flag] { return flag->load(); }));
            } catch (const std::exception&) {
            }
            if (flag->load())
                return;
            QMetaObject::invokeMethod(QCoreApplication::instance(),
                                      [this, guard, flag, run, done, failed, result = std::move(result)]() mutable {
                                          if (!guard || flag->load() || run != m_run)
                                              return;
                                          m_pending = false;
                                          if (result)
                                              done(std::move(*result));
                                          else if (failed)
                                              failed();
                                      },
                                      Qt::QueuedConnection);
        });
    }

    // Drops the running work's result.
    void cancel()
    {
        if (m_flag)
            m_flag->store(true);
        m_flag.reset();
        m_pending = false;
    }
    // A run was started and its result has not been handed back yet.
    bool pending() const { return m_pending; }

private:
    QObject* m_context;
    std::shared_ptr<std::atomic<bool>> m_flag;
    quint64 m_run = 0;
    bool m_pending = false;
};

} // namespace tc
