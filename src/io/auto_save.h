#pragma once

#include "io/project_store.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace tc {

struct EditorState;

struct AutoSaveResult {
    QString projectId;
    bool ok = false;
    QString error; // why it failed, in the store's words ("database or disk is full")
    RecentEntry entry; // as written to the recent list
};

// What the user is told, and keeps seeing, while saves fail.
QString autoSaveFailureText(const AutoSaveResult& result);

// Hands what a pending auto-save would write to the saver now. Called before the live document
// is replaced in its tab: the record of the document going away gets its last edits.
void flushPendingAutoSave(EditorState& state);

// The auto-save, owned by the interface, which calls onAutoSaveTimer when EditorTimer::AutoSave
// fires (pushHistory starts it 3000 ms after the last recorded edit). A gesture in progress
// defers the save to the timer its release starts. A placeholder document (one nobody asked for,
// EditorState::_placeholder) is never stored.
//
// The interface thread only takes copy-on-write snapshots, O(layers): the live document, and
// every parked tab whose document changed since this saver last took it (a tab left less than
// 3 s after an edit). A worker thread renders each thumbnail, encodes the layers whose pixels
// changed (unchanged ones come from the encoded-image cache) and writes the record with its
// recent-list entry in one transaction, so a process killed at any moment leaves the previous
// or the new record. Saves of one project are written in order; a newer snapshot replaces one
// still waiting. Results come back on the interface thread through its event loop.
class AutoSaver {
public:
    using Callback = std::function<void(const AutoSaveResult&)>;

    // Construct on the interface thread.
    explicit AutoSaver(Callback onSaved = {});
    // Writes everything already handed over before returning.
    ~AutoSaver();
    AutoSaver(const AutoSaver&) = delete;
    AutoSaver& operator=(const AutoSaver&) = delete;

    void onAutoSaveTimer(EditorState& state);
    // Blocks until every handed-over save is written; their results are then queued to the
    // interface thread's event loop.
    void waitForIdle();

private:
    struct Job {
        QString id;
        QString name;
        ProjectDocument document;
        QByteArray signature;
    };

    void handOver(Job job);
    void run();
    void finished(const AutoSaveResult& result, const QByteArray& signature);

    Callback m_onSaved;
    // Interface thread: the document each project id was last handed over with.
    std::map<QString, QByteArray> m_handedOver;

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<Job> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    // Receives the results on the interface thread; destroyed before the state its results
    // touch, which drops results still queued for a saver that is gone.
    std::unique_ptr<QObject> m_context;
    std::thread m_thread;
};

} // namespace tc
