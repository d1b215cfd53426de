#pragma once

#include "core/background_task.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QProgressDialog;
class QTimer;
class QWidget;

namespace tc {

// Runs the model's background tasks for one window: one at a time, in the order handed over,
// each on a worker thread while the interface thread keeps painting. While a task runs the
// window shows a busy cursor and takes no input; a task that is still running after
// kProgressDelayMs shows a window-modal progress dialog ("task-progress") with its label, its
// fraction when the work reports one, and Cancel for cancellable tasks.
class TaskRunner : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressDelayMs = 200;

    // `report` tells the user about work that could not finish (it ran out of memory).
    TaskRunner(QWidget* window, std::function<void(const QString&)> report);
    // Waits for the running worker; queued tasks are dropped.
    ~TaskRunner() override;

    void run(BackgroundTask task);
    // No task running or waiting.
    bool idle() const { return !m_current && m_queue.empty(); }
    // Runs the event loop until no task is left.
    void waitForIdle();

signals:
    void becameIdle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Running;
    void startNext();
    void workDone();
    void showProgress();
    void endCurrent();

    QWidget* m_window;
    std::function<void(const QString&)> m_report;
    std::deque<BackgroundTask> m_queue;
    std::unique_ptr<Running> m_current;
    QTimer* m_tick;
    QPointer<QProgressDialog> m_dialog;
};

} // namespace tc
