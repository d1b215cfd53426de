/*
 * Keeps a task's progress as an atomic permille that any thread may read or write, and runs a task
 * either through the editor's hooks or inline on the calling thread.
 */
#include "core/background_task.h"

#include "core/editor_state.h"

#include <algorithm>
#include <cmath>

namespace tc {

void TaskProgress::set(double fraction)
{
    if (std::isfinite(fraction))
        m_permille.store(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)), std::memory_order_relaxed);
}

double TaskProgress::fraction() const
{
    const int p = m_permille.load(std::memory_order_relaxed);
    return p < 0 ? -1.0 : p / 1000.0;
}

void runTask(EditorState& state, BackgroundTask task)
{
    state.hooks->runTask(std::move(task));
}

void runTaskHere(BackgroundTask& task)
{
    TaskProgress progress;
    if (task.work)
        task.work(progress);
    // Inline, `finish` is skipped only when `work` cancelled its own progress.
    if (!progress.cancelled() && task.finish)
        task.finish();
}

} // namespace tc
