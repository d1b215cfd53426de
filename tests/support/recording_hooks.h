#pragma once

#include "core/editor_hooks.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace tc::test {

// Records everything the model asks of the interface; prompts answer from a queue.
class RecordingHooks : public EditorHooks {
public:
    void toast(const QString& message) override { toasts << message; }
    void changed(const DocumentChange& change) override { changes.push_back(change); }
    void requestFrame() override { ++framesRequested; }
    void startTimer(EditorTimer timer, int ms) override { timers[timer] = ms; ++timerStarts[timer]; }
    void stopTimer(EditorTimer timer) override { timers.erase(timer); }
    void flushTimer(EditorTimer timer) override
    {
        if (timers.erase(timer) && onFlush)
            onFlush(timer);
    }
    // Tasks run at once on the calling thread, or wait for runDeferredTasks when deferTasks is set.
    void runTask(BackgroundTask task) override
    {
        if (deferTasks)
            deferred.push_back(std::move(task));
        else
            runTaskHere(task);
    }
    // Each waiting task's work on a thread of its own, then its finish here, as the interface does.
    void runDeferredTasks()
    {
        while (!deferred.empty()) {
            BackgroundTask task = std::move(deferred.front());
            deferred.pop_front();
            TaskProgress progress;
            std::thread([&] { task.work(progress); }).join();
            task.finish();
        }
    }
    std::optional<QString> prompt(const QString& message, const QString& proposed) override
    {
        prompts << message;
        proposals << proposed;
        if (answers.empty())
            return std::nullopt;
        const bool given = answers.front().has_value();
        const QString text = given ? *answers.front() : QString();
        answers.pop_front();
        return given ? std::optional<QString>(text) : std::nullopt;
    }
    QSize canvasAreaSize() const override { return area; }

    int count(DocumentChange::Kind kind) const
    {
        int n = 0;
        for (const auto& c : changes)
            n += c.kind == kind;
        return n;
    }
    bool timerRunning(EditorTimer t) const { return timers.count(t) > 0; }

    QStringList toasts, prompts, proposals;
    std::vector<DocumentChange> changes;
    int framesRequested = 0;
    std::map<EditorTimer, int> timers;
    std::map<EditorTimer, int> timerStarts;
    std::deque<std::optional<QString>> answers;
    QSize area{1400, 800};
    std::function<void(EditorTimer)> onFlush; // called when a pending timer is flushed
    bool deferTasks = false;
    std::deque<BackgroundTask> deferred;
};

} // namespace tc::test
