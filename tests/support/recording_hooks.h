#pragma once

#include "core/editor_hooks.h"

#include <QStringList>

#include <deque>
#include <map>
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
};

} // namespace tc::test
