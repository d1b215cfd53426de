/*
 * Runs background tasks one at a time on a worker std::thread and queues any that arrive
 * meanwhile. While a task runs, the runner sets a busy cursor, filters input aimed at the main
 * window, and polls every 50 ms, showing a window-modal progress dialog once kProgressDelayMs has
 * passed. The worker posts workDone to the interface thread, which joins the thread and removes
 * the dialog, cursor and filter. It then calls finish unless the work threw or was cancelled,
 * starts the next task and emits becameIdle when none is left. waitForIdle runs a local event loop
 * until then.
 */
#include "ui/task_runner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QEvent>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace tc {

// The progress object is shared between this record, the worker's calls and the dialog's cancel
// slot.
struct TaskRunner::Running {
    BackgroundTask task;
    std::shared_ptr<TaskProgress> progress = std::make_shared<TaskProgress>();
    std::thread thread;
    QElapsedTimer clock;
    bool failed = false; // the work threw (out of memory); its result is not applied
};

TaskRunner::TaskRunner(QWidget* window, std::function<void(const QString&)> report)
    : QObject(window), m_window(window), m_report(std::move(report)), m_tick(new QTimer(this))
{
    m_tick->setInterval(50);
    connect(m_tick, &QTimer::timeout, this, &TaskRunner::showProgress);
}

TaskRunner::~TaskRunner()
{
    // Cancelling only asks the work to stop; the join waits for it to return, so the worker never
    // uses a destroyed runner or record.
    if (m_current) {
        m_current->progress->cancel();
        if (m_current->thread.joinable())
            m_current->thread.join();
        QApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
    }
}

void TaskRunner::run(BackgroundTask task)
{
    m_queue.push_back(std::move(task));
    // A new task starts at once only when none is running; otherwise it waits in the queue.
    if (!m_current)
        startNext();
}

void TaskRunner::startNext()
{
    // A finishing task may have handed over the next one, which then already runs.
    if (m_current || m_queue.empty())
        return;
    m_current = std::make_unique<Running>();
    m_current->task = std::move(m_queue.front());
    m_queue.pop_front();
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_current->clock.start();
    m_tick->start();
    // The worker keeps the raw record rather than reading m_current, which workDone moves out.
    Running* r = m_current.get();
    r->thread = std::thread([this, r] {
        try {
            if (r->task.work)
                r->task.work(*r->progress);
        } catch (const std::exception&) {
            r->failed = true;
        }
        // Back on the interface thread; dropped when the runner is gone.
        QMetaObject::invokeMethod(this, &TaskRunner::workDone, Qt::QueuedConnection);
    });
}

void TaskRunner::workDone()
{
    if (!m_current)
        return;
    // By now the worker has posted this call and is ending, so the join is short and makes its
    // writes visible here.
    m_current->thread.join();
    std::unique_ptr<Running> done = std::move(m_current);
    // Cleanup comes before finish, so finish runs with input restored and may queue another task,
    // which startNext then picks up.
    endCurrent();
    if (done->failed) {
        if (m_report)
            m_report("Not enough memory to finish: " + done->task.label);
    } else if (!done->progress->cancelled() && done->task.finish) {
        done->task.finish();
    }
    startNext();
    if (idle())
        emit becameIdle();
}

void TaskRunner::endCurrent()
{
    m_tick->stop();
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
}

void TaskRunner::showProgress()
{
    if (!m_current)
        return;
    if (!m_dialog) {
        // Tasks shorter than the delay never show a dialog; with 50 ms ticks, it appears on the
        // first tick past the delay.
        if (m_current->clock.elapsed() < kProgressDelayMs)
            return;
        auto* dialog = new QProgressDialog(m_window);
        dialog->setObjectName("task-progress");
        dialog->setWindowTitle(QCoreApplication::applicationName());
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        dialog->setLabelText(m_current->task.label);
        if (m_current->task.cancellable)
            dialog->setCancelButtonText("Cancel");
        else
            dialog->setCancelButton(nullptr);
        // A copy of the shared pointer, so the cancel slot still has a valid progress object after
        // the record is gone.
        const std::shared_ptr<TaskProgress> progress = m_current->progress;
        connect(dialog, &QProgressDialog::canceled, this, [this, progress] {
            // The worker finishes on its own; what it made is dropped.
            progress->cancel();
            if (m_dialog)
                m_dialog->setLabelText("Cancelling\u2026");
        });
        m_dialog = dialog;
        dialog->show();
    }
    const double fraction = m_current->progress->fraction();
    // Without a fraction, the bar shows that work goes on.
    m_dialog->setRange(0, fraction < 0 ? 0 : 1000);
    if (fraction >= 0)
        m_dialog->setValue(int(fraction * 1000));
}

void TaskRunner::waitForIdle()
{
    if (idle())
        return;
    // A nested loop that keeps handling events, including the queued workDone that ends the task.
    QEventLoop loop;
    connect(this, &TaskRunner::becameIdle, &loop, &QEventLoop::quit);
    loop.exec();
}

bool TaskRunner::eventFilter(QObject* watched, QEvent* event)
{
    // The window takes no input while a task runs; the progress dialog itself does.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
    case QEvent::Drop: {
        auto* w = qobject_cast<QWidget*>(watched);
        // Events pass when no task runs, when the target is not a widget, and when they go to the
        // dialog or its children.
        if (!m_current || !w || (m_dialog && (w == m_dialog || m_dialog->isAncestorOf(w))))
            return false;
        // Only widgets in the main window are blocked; other top-level windows still take input.
        return w->window() == m_window;
    }
    default:
        return false;
    }
}

} // namespace tc
