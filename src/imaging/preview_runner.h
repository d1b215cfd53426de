#pragma once

#include "core/surface.h"
#include "imaging/filter_engine.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tc {

// Computes previews on its own worker, newest first: asking for a new picture abandons the one
// being computed (its Work turns stale) and replaces any that waits. Finished pictures reach
// `deliver` on the interface thread, and only while still the newest asked for, so a slider
// dragged over a large layer never holds up the interface. Jobs run with background priority
// for their parallel parts. Interface thread only, except for the worker it owns.
class PreviewRunner : public QObject {
public:
    // The picture, or a null surface when there is none to show (as when `work` turned stale).
    // It runs on the worker: it may read only what it captured.
    using Job = std::function<Surface(const Work& work)>;

    explicit PreviewRunner(std::function<void(Surface)> deliver);
    ~PreviewRunner() override;
    PreviewRunner(const PreviewRunner&) = delete;
    PreviewRunner& operator=(const PreviewRunner&) = delete;

    void request(Job job);
    // Nothing asked for so far is delivered.
    void drop();
    // A picture was asked for and is not delivered yet.
    bool busy() const { return m_delivered != m_requested.load(); }
    // Blocks until the newest picture is delivered (at once when none is pending).
    void wait();

private:
    struct Pending {
        uint64_t generation = 0;
        Job job;
    };
    struct Result {
        uint64_t generation = 0;
        Surface picture;
    };
    void work();
    void take();

    std::function<void(Surface)> m_deliver;
    uint64_t m_delivered = 0;
    std::atomic<uint64_t> m_requested{0};
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::optional<Pending> m_pending;
    std::optional<Result> m_result;
    bool m_stop = false;
    std::thread m_worker;
};

} // namespace tc
