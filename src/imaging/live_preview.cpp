/*
 * Drives the live preview. The interface thread posts numbered jobs, a worker thread runs each one
 * through runFilter against the pixels kept at opening, and a queued call hands the finished
 * result back to the interface thread, which swaps it into the layer. Every stage compares against
 * m_requested, the newest generation, so older jobs are skipped, abandoned between bands or
 * dropped on arrival. The mutex guards the job, the result, the spare surface and the stop flag,
 * and m_done lets waitForPreview block until a result comes. Adjustment edits bypass the worker
 * and write the layer's parameters directly.
 */
#include "imaging/live_preview.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/parallel.h"
#include "imaging/filter_commands.h"

#include <QRandomGenerator>

#include <cmath>

namespace tc {

LivePreview::LivePreview(EditorState& state, LayerId layer) : m_state(state), m_layer(layer)
{
    // The worker writes progress into an atomic, and it is only read here, on the interface
    // thread, every 100 ms while busy.
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { emit progressChanged(m_progress.load()); });
}

LivePreview::~LivePreview()
{
    // Restores the layer when the preview is destroyed without Apply or Cancel.
    if (m_open)
        cancel();
    stopWorker();
}

std::unique_ptr<LivePreview> LivePreview::open(EditorState& state, std::string_view type)
{
    const FilterInfo* info = findFilter(type);
    if (!info || refusesSmartFilterLayer(state))
        return nullptr;
    const auto target = filterTarget(state, info->area);
    if (!target)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<LivePreview> p(new LivePreview(state, target->layer));
    p->m_info = info;
    p->m_title = QString::fromUtf8(info->title.data(), qsizetype(info->title.size()));
    p->m_original = getActiveLayer(state)->canvas;
    p->m_region = target->region;
    p->m_coverage = target->coverage;
    state.currentFilter = std::string(type);
    p->startWorker();
    return p;
}

std::unique_ptr<LivePreview> LivePreview::editAdjustment(EditorState& state, int index)
{
    if (index < 0 || index >= int(state.layers.size()) || !state.layers[index].isAdjustment)
        return nullptr;
    const Layer& layer = state.layers[index];
    std::unique_ptr<LivePreview> p(new LivePreview(state, layer.id));
    QString name = layer.name;
    if (name.startsWith(QString::fromUtf8("\u2b25 ")))
        name.remove(0, 2);
    p->m_title = "Adj: " + name;
    p->m_paramsBackup = layer.adjParams;
    // No worker is started here, so m_worker stays unjoinable and stopWorker only sets the flag.
    state.currentFilter = "_adj_" + std::to_string(index);
    return p;
}

QString LivePreview::title() const
{
    return m_title;
}

void LivePreview::startWorker()
{
    m_worker = std::thread([this] { work(); });
}

void LivePreview::stopWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void LivePreview::work()
{
    // Redraws on the interface thread go first; previews fill the time in between.
    const BackgroundWork background;
    FilterScratch scratch;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            // Wakes for a stop or a waiting job. Only the newest job is ever queued, because
            // preview overwrites m_job.
            m_wake.wait(lock, [this] { return m_stop || m_job.has_value(); });
            if (m_stop)
                return;
            job = std::move(*m_job);
            m_job.reset();
            if (!m_spare.isNull())
                scratch.spare = std::move(m_spare);
            // Clears the field explicitly instead of relying on the moved-from state.
            m_spare = Surface();
        }
        const uint64_t generation = job.generation;
        // A newer preview arrived while this one was queued, so this job is skipped and the loop
        // goes back to waiting.
        if (generation != m_requested.load())
            continue;
        FilterRun run;
        run.info = m_info;
        run.settings = std::move(job.settings);
        run.source = m_original;
        run.region = m_region;
        run.coverage = m_coverage;
        m_progress = 0;
        // The stale check lets a newer generation stop this run between bands. Progress arrives as
        // 0..1 and is kept as a percent.
        Work w([this, generation] { return m_requested.load() != generation; },
               [this](double done) { m_progress = int(done * 100); });
        FilterOutcome outcome = runFilter(run, w, &scratch);
        if (outcome.kind == FilterOutcome::Kind::Abandoned)
            continue;
        {
            std::lock_guard lock(m_mutex);
            // A result not yet taken is older; the newer one replaces it (and frees it here).
            m_result = Result{generation, std::move(outcome)};
        }
        m_done.notify_all();
        // deliver touches the layers, so it is queued to run on this object's thread.
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
    }
}

void LivePreview::deliver()
{
    std::optional<Result> result;
    {
        std::lock_guard lock(m_mutex);
        result.swap(m_result);
    }
    // Drops results that arrive after closing or that a newer request has already superseded.
    if (!result || !m_open || result->generation != m_requested.load())
        return;
    const int i = layerIndexOf(m_state, m_layer);
    // A layer that was removed or resized since opening is left alone, but the generation still
    // counts as shown, so busy can end.
    if (i >= 0 && m_state.layers[i].canvas.size() == m_original.size()) {
        Layer& layer = m_state.layers[i];
        Surface shown = result->outcome.kind == FilterOutcome::Kind::Changed ? std::move(result->outcome.pixels) : m_original;
        std::swap(layer.canvas, shown);
        composite(m_state, documentRectOf(layer, m_region));
        // The preview it replaces goes back to the worker to hold the next one, and is freed
        // there if not needed.
        if (!shown.sharesPixelsWith(m_original)) {
            std::lock_guard lock(m_mutex);
            m_spare = std::move(shown);
        }
    }
    m_shown = result->generation;
    emit previewShown();
    setBusy(busy());
    if (m_applyPending && !busy())
        commit();
}

void LivePreview::preview(FilterSettings settings)
{
    if (!m_open)
        return;
    if (isAdjustment()) {
        const int i = layerIndexOf(m_state, m_layer);
        if (i < 0)
            return;
        Params values;
        for (const auto& [key, value] : settings.values)
            values[key] = std::round(value);
        m_state.layers[i].adjParams = std::move(values);
        composite(m_state);
        return;
    }
    if (m_info->random && settings.seed == 0)
        settings.seed = QRandomGenerator::global()->generate64();
    // Raising m_requested makes any running job stale at once, and the queued job, if one is
    // waiting, is overwritten.
    const uint64_t generation = ++m_requested;
    {
        std::lock_guard lock(m_mutex);
        m_job = Job{generation, std::move(settings)};
    }
    m_wake.notify_one();
    setBusy(true);
}

void LivePreview::waitForPreview()
{
    while (m_open && busy()) {
        {
            std::unique_lock lock(m_mutex);
            // Waits for the newest generation's result. deliver then shows it and, if an Apply was
            // pending, commits.
            m_done.wait(lock, [this] { return m_result && m_result->generation == m_requested.load(); });
        }
        deliver();
    }
}

void LivePreview::apply()
{
    if (!m_open)
        return;
    if (isAdjustment()) {
        pushHistory(m_state, "Edit Adjustment");
        finish(true);
        return;
    }
    if (busy()) {
        m_applyPending = true;
        return;
    }
    commit();
}

void LivePreview::commit()
{
    // The layer already shows the result: nothing to redraw.
    pushHistory(m_state, m_title);
    if (!m_info->doneMessage.empty())
        toast(m_state, QString::fromUtf8(m_info->doneMessage.data(), qsizetype(m_info->doneMessage.size())));
    finish(true);
}

void LivePreview::cancel()
{
    if (!m_open)
        return;
    const int i = layerIndexOf(m_state, m_layer);
    if (isAdjustment()) {
        if (i >= 0)
            m_state.layers[i].adjParams = m_paramsBackup;
        composite(m_state);
    } else if (i >= 0 && m_state.layers[i].canvas.size() == m_original.size()) {
        Layer& layer = m_state.layers[i];
        if (!layer.canvas.sharesPixelsWith(m_original)) {
            layer.canvas = m_original;
            composite(m_state, documentRectOf(layer, m_region));
        }
    }
    finish(false);
}

void LivePreview::finish(bool applied)
{
    m_open = false;
    m_applyPending = false;
    // Bumping the generation makes the running job abandon at its next band, so the join in
    // stopWorker returns promptly.
    m_requested = m_requested.load() + 1; // whatever runs is no longer wanted
    stopWorker();
    setBusy(false);
    emit closed(applied);
}

void LivePreview::setBusy(bool busy)
{
    // Acts only on a change of state, so repeated calls neither restart the timer nor repeat the
    // signal.
    if (busy == m_wasBusy)
        return;
    m_wasBusy = busy;
    if (busy) {
        m_progress = 0;
        m_progressTimer.start();
    } else {
        m_progressTimer.stop();
    }
    emit busyChanged(busy);
}

} // namespace tc
