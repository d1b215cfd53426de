#pragma once

#include <QString>

#include <atomic>
#include <functional>

namespace tc {

struct EditorState;

// Progress and cancellation shared by a task's worker and the interface; any thread.
class TaskProgress {
public:
    // 0..1. Work that never reports shows a busy indicator without a fraction.
    void set(double fraction);
    // Below 0 until the work first reports.
    double fraction() const;
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_permille{-1};
    std::atomic<bool> m_cancelled{false};
};

// Work that can outlast a frame (decoding, reading the store, filling a large document, running a
// filter): its heavy part runs off the interface thread while the window keeps repainting, with a
// busy cursor and progress, and its result is applied on the interface thread.
struct BackgroundTask {
    // What the progress line says, for example "Opening photo.jpg…".
    QString label;
    bool cancellable = true;
    // On a worker. Reads only what the task owns (paths, bytes, copy-on-write snapshots), never
    // the editor state, and keeps its result in what `finish` shares with it.
    std::function<void(TaskProgress& progress)> work;
    // On the interface thread once `work` has returned; not called when the user cancelled.
    std::function<void()> finish;
};

// Hands the task to the interface, which runs tasks one at a time in the order given. Without an
// interface (headless use, tests) the task runs here and now.
void runTask(EditorState& state, BackgroundTask task);

// The default when no interface runs tasks: both halves on the calling thread.
void runTaskHere(BackgroundTask& task);

} // namespace tc
