/*
 * AutoSaver stores documents in the background, driven by the auto-save timer. On each tick it
 * snapshots every parked tab whose record changed and the live document into Jobs, then queues
 * them for a worker thread, one job per project id. The worker converts and stores each job, then
 * posts the result through a queued call on m_context to finished. finished forgets a failed
 * snapshot's signature, so the next tick retries it, and reports to the callback. waitForIdle
 * blocks until nothing is queued or running; the destructor stops and joins the worker.
 */
#include "io/auto_save.h"

#include "core/editor_state.h"
#include "core/tabs.h"

#include <QDateTime>
#include <QObject>

#include <algorithm>

namespace tc {
namespace {

template <class T>
void append(QByteArray& out, const T& value)
{
    // Raw bytes of the value: the signature only has to compare equal within one run.
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void append(QByteArray& out, const QString& text)
{
    // The length comes before the UTF-16 units, so "ab" then "c" differs from "a" then "bc".
    append(out, text.size());
    out.append(reinterpret_cast<const char*>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
}

void append(QByteArray& out, const Surface& surface)
{
    // The buffer identity and write count stand in for the pixels, so comparing never reads them.
    const Surface::ContentKey key = surface.contentKey();
    append(out, key.buffer);
    append(out, key.writes);
}

// Everything a stored record holds of a document, with pixels by content key: equal signatures
// mean an equal record.
QByteArray signatureOf(const QString& name, const ProjectDocument& doc)
{
    QByteArray s;
    append(s, name);
    append(s, doc.docW);
    append(s, doc.docH);
    append(s, doc.activeIdx);
    for (const Layer& l : doc.layers) {
        append(s, l.name);
        append(s, l.visible);
        append(s, l.opacity);
        append(s, l.blendMode);
        append(s, l.x);
        append(s, l.y);
        append(s, l.isGroup);
        for (double v : {l.fx.scale, l.fx.rotate, l.fx.brightness, l.fx.contrast, l.fx.saturation, l.fx.shadowBlur,
                         l.fx.shadowOpacity, l.fx.shadowX, l.fx.shadowY, l.fx.outlineSize, l.fx.colorTintStrength,
                         l.fx.edgeSoftness, l.fx.defringe, l.fx.innerGlow})
            append(s, v);
        for (const QString* c : {&l.fx.shadowColor, &l.fx.outlineColor, &l.fx.colorTint, &l.fx.innerGlowColor})
            append(s, *c);
        append(s, l.canvas);
        append(s, l.mask.has_value());
        if (l.mask)
            append(s, *l.mask);
        // Text records are immutable values: a changed text is a new record.
        append(s, reinterpret_cast<quintptr>(l.textData.get()));
    }
    return s;
}

} // namespace

void flushPendingAutoSave(EditorState& state)
{
    state.hooks->flushTimer(EditorTimer::AutoSave);
}

QString autoSaveFailureText(const AutoSaveResult& result)
{
    // An empty error message gets a generic reason.
    const QString why = result.error.isEmpty() ? QStringLiteral("the project store refused it") : result.error;
    return "Auto-save failed (" + why + "): recent changes are not stored. Save the project to a file to keep them.";
}

AutoSaver::AutoSaver(Callback onSaved)
    : m_onSaved(std::move(onSaved)), m_context(std::make_unique<QObject>()), m_thread([this] { run(); })
{
}

AutoSaver::~AutoSaver()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock so the worker's wait predicate sees it. The worker leaves
        // only once the queue is empty, so waiting jobs are still stored before join returns.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void AutoSaver::onAutoSaveTimer(EditorState& state)
{
    // Mid-gesture the pixels are half an edit; its release records history, which starts the
    // timer again.
    if (state.layers.empty() || state.isDrawing || state._interacting)
        return;
    // Parked tabs first, so that the live document's entry ends up at the head of the list.
    for (int i = 0; i < int(state.projects.size()); ++i) {
        ProjectTab& tab = state.projects[i];
        // The active tab is skipped because the live document below covers it; empty and
        // placeholder tabs hold nothing to store.
        if (i == state.activeTabIdx || tab.layers.empty() || tab._placeholder)
            continue;
        // An id is assigned once and kept on the tab, so later ticks update the same record.
        if (tab.projectId.isEmpty())
            tab.projectId = newProjectId();
        ProjectDocument doc{tab.docW, tab.docH, tab.layers, tab.activeLayerIdx, {}};
        QByteArray signature = signatureOf(tab.name, doc);
        // A parked tab is skipped when its snapshot matches the last one handed over.
        if (const auto it = m_handedOver.find(tab.projectId); it != m_handedOver.end() && it->second == signature)
            continue;
        handOver(Job{tab.projectId, tab.name, std::move(doc), std::move(signature)});
    }
    if (state._placeholder)
        return;
    // The live document is always handed over, with no signature check.
    const QString id = ensureLiveProjectId(state);
    const ProjectTab* active = state.activeTabIdx >= 0 && state.activeTabIdx < int(state.projects.size())
                                   ? &state.projects[state.activeTabIdx]
                                   : nullptr;
    const QString name = active && !active->name.isEmpty() ? active->name : QStringLiteral("Untitled");
    ProjectDocument doc = projectDocumentOf(state);
    QByteArray signature = signatureOf(name, doc);
    handOver(Job{id, name, std::move(doc), std::move(signature)});
}

void AutoSaver::handOver(Job job)
{
    // m_handedOver is kept outside the mutex; only handOver and finished use it.
    m_handedOver[job.id] = job.signature;
    {
        std::lock_guard lock(m_mutex);
        // A job still waiting for the same project is replaced in place, so only the newest
        // snapshot is stored and it keeps its queue position.
        const auto waiting = std::find_if(m_queue.begin(), m_queue.end(), [&](const Job& j) { return j.id == job.id; });
        if (waiting != m_queue.end())
            *waiting = std::move(job);
        else
            m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void AutoSaver::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void AutoSaver::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // The queue is empty here only when stopping.
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            // m_busy keeps waitForIdle from returning while a popped job is still being stored.
            m_busy = true;
        }
        AutoSaveResult result;
        result.projectId = job.id;
        result.entry = RecentEntry{job.id, job.name, job.document.docW, job.document.docH,
                                   projectThumbnail(job.document), QDateTime::currentMSecsSinceEpoch()};
        const auto stored = storedProjectOf(job.document);
        if (!stored) {
            result.error = QString::fromStdString(stored.error().message);
        } else {
            LocalStore& store = localStore();
            result.ok = storeProjectAndRecent(store, job.id, *stored, result.entry);
            if (!result.ok)
                result.error = store.lastError();
        }
        // The snapshot's pixels are released here, on the worker, not on the interface thread.
        job.document = ProjectDocument();
        // The result is copied into the call, which runs finished on m_context's thread.
        QMetaObject::invokeMethod(
            m_context.get(), [this, result, signature = std::move(job.signature)] { finished(result, signature); },
            Qt::QueuedConnection);
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        // The notify comes after clearing m_busy, so idle waiters see the finished state.
        m_idle.notify_all();
    }
}

void AutoSaver::finished(const AutoSaveResult& result, const QByteArray& signature)
{
    // A failed save is taken again by the next timer, even from a parked tab.
    if (!result.ok) {
        qWarning("auto-save of project %s failed (%s); it is tried again after the next edit",
                 qUtf8Printable(result.projectId), qUtf8Printable(result.error));
        const auto it = m_handedOver.find(result.projectId);
        // The signature is erased only if it is still the latest one handed over, so a newer
        // snapshot of the same project is not forgotten.
        if (it != m_handedOver.end() && it->second == signature)
            m_handedOver.erase(it);
    }
    if (m_onSaved)
        m_onSaved(result);
}

} // namespace tc
