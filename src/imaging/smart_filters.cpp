/*
 * Keeps a per-layer stack of smart filters that renders from the layer's saved pixels. Each change
 * (add, remove, toggle, edit) builds a StackChange from the active layer or from a render in
 * progress. startRender then registers a Job and a PendingEdit and renders on the global thread
 * pool. land puts the result into the layer on the interface thread. It runs from the queued call,
 * or earlier from the edit's beforeRecord when another edit is recorded first. drop discards the
 * render when the document is replaced. At most one job is pending at a time.
 */
#include "imaging/smart_filters.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/parallel.h"
#include "core/pending_edit.h"
#include "imaging/filter_commands.h"
#include "imaging/filter_engine.h"
#include "imaging/filter_registry.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace tc {

// The render of a stack change, on a worker; it lands on the interface thread.
struct SmartFilterRenders {
    // Shared by the interface thread and the worker. stop is read by the worker. mutex, finished
    // and done carry the handshake that waitFor blocks on, and result is written under mutex.
    struct Job {
        LayerId layer = 0;
        Surface base;       // the layer's pixels when the change was made
        bool hadOriginal = false;
        Surface original;   // what the stack renders from
        std::vector<NDFilter> filters; // the stack after the change
        QString label, message;
        // Held weakly because the edit's callbacks hold the job. A strong pointer back would keep
        // each of them alive through the other.
        std::weak_ptr<PendingEdit> edit;
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        Surface result;
    };
    std::shared_ptr<Job> pending;
};

namespace {

using Job = SmartFilterRenders::Job;

// Each entry is a stored key, its default, and the key of the registry dialog parameter it feeds.
constexpr SmartFilterParam kBlur[] = {{"radius", 5, "radius"}};
constexpr SmartFilterParam kSharpen[] = {{"amount", 50, "amount"}};
constexpr SmartFilterParam kBrightness[] = {{"brightness", 0, "brightness"}, {"contrast", 0, "contrast"}};
constexpr SmartFilterParam kHueSat[] = {{"hue", 0, "hue"}, {"saturation", 0, "saturation"}, {"lightness", 0, "lightness"}};
constexpr SmartFilterParam kNoise[] = {{"amount", 20, "amount"}};
constexpr SmartFilterParam kVignette[] = {{"amount", 50, "amount"}, {"size", 50, "size"}};
constexpr SmartFilterParam kColorBalance[] = {{"r", 0, "cyanred"}, {"g", 0, "maggreen"}, {"b", 0, "yelblue"}};

// Looked up by their first field. Each entry renders through the registry filter named in its
// fourth field, with the parameters above.
constexpr SmartFilterType kTypes[] = {
    {"blur", "Gaussian Blur", "+ Blur", "blur", kBlur},
    {"sharpen", "Sharpen", "+ Sharpen", "sharpen", kSharpen},
    {"brightness", "Brightness/Contrast", "+ Bri/Con", "brightness", kBrightness},
    {"huesat", "Hue/Saturation", "+ Hue/Sat", "huesat", kHueSat},
    {"noise", "Add Noise", "+ Noise", "noise", kNoise},
    {"vignette", "Vignette", "+ Vignette", "vignette", kVignette},
    {"colorbalance", "Color Balance", "+ Color Bal", "colorbalance", kColorBalance},
};

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

SmartFilterRenders& rendersOf(EditorState& state)
{
    // Created on first use. pendingJob treats a missing holder as no job.
    if (!state._ndRenders)
        state._ndRenders = std::make_shared<SmartFilterRenders>();
    return *state._ndRenders;
}

std::shared_ptr<Job> pendingJob(const EditorState& state)
{
    return state._ndRenders ? state._ndRenders->pending : nullptr;
}

void waitFor(Job& job)
{
    std::unique_lock lock(job.mutex);
    job.finished.wait(lock, [&job] { return job.done; });
}

// Forgets the job as the pending one, and its pending edit.
void release(EditorState& state, const std::shared_ptr<Job>& job)
{
    // Forgets the job and clears the registered edit only if it is still this job's, so another
    // panel's edit is left alone.
    state._ndRenders->pending.reset();
    const auto edit = job->edit.lock();
    if (edit && pendingEdit(state) == edit)
        setPendingEdit(state, nullptr);
}

void drop(EditorState& state, const std::shared_ptr<Job>& job)
{
    // Only the pending job is affected. A job that has already landed or been dropped is ignored.
    if (pendingJob(state) != job)
        return;
    // The worker sees stop, skips or abandons the render, and queues no land.
    job->stop = true;
    release(state, job);
}

// Puts the rendered stack into the layer and records it, unless the layer changed meanwhile.
void land(EditorState& state, const std::shared_ptr<Job>& job)
{
    // Returns at once for a job already landed or dropped, so the queued call and finishNDRenders
    // cannot both land one job.
    if (pendingJob(state) != job)
        return;
    // Blocks the interface thread until the worker has stored the result.
    waitFor(*job);
    release(state, job);
    const int i = layerIndexOf(state, job->layer);
    // A null result means the render was abandoned or the original was null.
    if (i < 0 || job->result.isNull())
        return;
    Layer& layer = state.layers[size_t(i)];
    // The stack must still render from the same saved pixels. A layer that had none must still
    // have none.
    const bool sameOriginal = job->hadOriginal ? layer._ndOriginal && layer._ndOriginal->sharesPixelsWith(job->original)
                                               : !layer._ndOriginal;
    if (!layer.canvas.sharesPixelsWith(job->base) || !sameOriginal)
        return;
    layer.canvas = std::move(job->result);
    // For a new stack, this saves the layer's pre-filter pixels, which later renders start from.
    layer._ndOriginal = job->original;
    layer.ndFilters = job->filters;
    notify(state, DocumentChange::Kind::FilterStackPanel);
    composite(state, documentRectOf(layer, layer.canvas.rect()));
    // An empty label (a toggle that took over nothing) records no history entry.
    if (!job->label.isEmpty())
        pushHistory(state, job->label);
    if (!job->message.isEmpty())
        toast(state, job->message);
}

// The active layer's stack as a change builds on it. A change that records waits for a render
// in progress and records it first; one that records nothing takes over a render of the same
// layer in progress (its history entry included).
struct StackChange {
    LayerId layer = 0;
    Surface base;
    bool hadOriginal = false;
    Surface original;
    std::vector<NDFilter> filters;
    QString label, message;
    bool takenOver = false; // from a render in progress, which stopped
};

// Returns nullopt when no pixel layer with pixels is active.
std::optional<StackChange> beginChange(EditorState& state, bool records)
{
    StackChange c;
    const auto running = pendingJob(state);
    const Layer* active = getActiveLayer(state);
    // A non-recording change on the layer already being rendered continues that render's stack.
    // Two quick toggles therefore build on each other, and the label of a recorded change being
    // rendered carries over.
    if (!records && running && active && running->layer == active->id) {
        running->stop = true;
        c.layer = running->layer;
        c.base = running->base;
        c.hadOriginal = running->hadOriginal;
        c.original = running->original;
        c.filters = running->filters;
        c.label = running->label;
        c.message = running->message;
        c.takenOver = true;
        // The stopped job's worker still finishes, but its result is never used.
        release(state, running);
        return c;
    }
    // Settling may land a running render through its beforeRecord, which can change the layers, so
    // the active layer is read again.
    _settlePendingEdit(state, PendingEditMoment::Record);
    active = getActiveLayer(state);
    if (!active || !active->isPixelLayer() || active->canvas.isNull())
        return std::nullopt;
    c.layer = active->id;
    c.base = active->canvas;
    c.hadOriginal = active->hasSmartFilters();
    // With no stack yet, the current pixels become the source to render from.
    c.original = c.hadOriginal ? *active->_ndOriginal : active->canvas;
    c.filters = active->ndFilters;
    return c;
}

void startRender(EditorState& state, StackChange change)
{
    auto job = std::make_shared<Job>();
    job->layer = change.layer;
    job->base = change.base;
    job->hadOriginal = change.hadOriginal;
    job->original = change.original;
    job->filters = std::move(change.filters);
    job->label = std::move(change.label);
    job->message = std::move(change.message);
    auto edit = std::make_shared<PendingEdit>();
    edit->layer = job->layer;
    edit->original = job->base;
    edit->beforeRecord = [job](EditorState& s) { land(s, job); };
    // When the document is replaced, the render is stopped and forgotten.
    edit->beforeReplace = [job](EditorState& s) { drop(s, job); };
    job->edit = edit;
    rendersOf(state).pending = job;
    setPendingEdit(state, edit);
    // The panel now shows the job's stack through shownNDFilters, before the render lands.
    notify(state, DocumentChange::Kind::FilterStackPanel);
    // The queued land runs only while the renders holder still exists. at is a raw pointer to the
    // state.
    std::weak_ptr<SmartFilterRenders> owner = state._ndRenders;
    EditorState* at = &state;
    QThreadPool::globalInstance()->start([job, owner, at] {
        Surface out;
        // A job stopped before it started stores a null result but still sets done, so waitFor
        // returns.
        if (!job->stop) {
            const BackgroundWork background;
            out = renderNDFilters(job->original, job->filters, [job] { return job->stop.load(); });
        }
        {
            std::lock_guard lock(job->mutex);
            job->result = std::move(out);
            job->done = true;
        }
        job->finished.notify_all();
        if (job->stop)
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [job, owner, at] {
            if (owner.lock())
                land(*at, job);
        }, Qt::QueuedConnection);
    });
}

NDFilter* recordWithId(std::vector<NDFilter>& filters, int id)
{
    const auto it = std::find_if(filters.begin(), filters.end(), [id](const NDFilter& f) { return f.id == id; });
    return it == filters.end() ? nullptr : &*it;
}

// Ids only grow, across every layer; loaded documents may bring larger ones.
int nextFilterId(EditorState& state)
{
    int highest = state._ndFilterId;
    for (const Layer& l : state.layers)
        for (const NDFilter& f : l.ndFilters)
            highest = std::max(highest, f.id);
    state._ndFilterId = highest + 1;
    return state._ndFilterId;
}

} // namespace

std::span<const SmartFilterType> smartFilterTypes()
{
    return kTypes;
}

const SmartFilterType* findSmartFilterType(std::string_view type)
{
    for (const SmartFilterType& t : kTypes)
        if (t.type == type)
            return &t;
    return nullptr;
}

ParamRange smartFilterRange(const SmartFilterType& type, const SmartFilterParam& param)
{
    const FilterInfo* info = findFilter(type.filter);
    const ParamInfo* p = info ? findParam(*info, param.dialogKey) : nullptr;
    // Without registry info for the parameter, the range collapses to the default, so validParam
    // always yields the default.
    return p ? ParamRange{p->min, p->max} : ParamRange{param.def, param.def};
}

double validParam(const Params& given, std::string_view key, double def, double min, double max)
{
    const auto it = given.find(key);
    // A missing or non-finite value takes the default, and the result is then held inside the
    // range.
    return std::clamp(it != given.end() && std::isfinite(it->second) ? it->second : def, min, max);
}

Params validSmartFilterParams(const SmartFilterType& type, const Params& given)
{
    Params out;
    for (const SmartFilterParam& p : type.params) {
        const ParamRange r = smartFilterRange(type, p);
        out[std::string(p.key)] = validParam(given, p.key, p.def, r.min, r.max);
    }
    return out;
}

Surface renderNDFilters(const Surface& original, const std::vector<NDFilter>& filters, const std::function<bool()>& stop)
{
    Surface current = original;
    for (const NDFilter& f : filters) {
        const SmartFilterType* type = findSmartFilterType(f.type);
        const FilterInfo* info = type ? findFilter(type->filter) : nullptr;
        // Disabled filters, unknown types and a null picture are skipped, not treated as errors.
        if (!f.enabled || !info || current.isNull())
            continue;
        FilterRun run;
        run.info = info;
        for (const SmartFilterParam& p : type->params) {
            const double v = param(f.params, p.key, p.def);
            run.settings.values[std::string(p.dialogKey)] = std::isfinite(v) ? v : p.def;
        }
        if (f.type == "blur")
            run.settings.values["radius"] = std::max(1.0, std::round(run.settings.values["radius"]));
        if (f.type == "noise")
            run.settings.values["monochrome"] = 1;
        if (info->random)
            run.settings.seed = QRandomGenerator::global()->generate64();
        run.source = current;
        run.region = current.rect();
        Work work(stop, {});
        FilterOutcome outcome = runFilter(run, work);
        // A stopped run drops the whole stack's result.
        if (outcome.kind == FilterOutcome::Kind::Abandoned)
            return {};
        // Any other outcome keeps the picture as it was.
        if (outcome.kind == FilterOutcome::Kind::Changed)
            current = std::move(outcome.pixels);
    }
    // Checked again at the end, so a stopped render never yields a picture even if every filter
    // finished.
    if (stop && stop())
        return {};
    return current;
}

void addNDFilter(EditorState& state, std::string_view typeName)
{
    auto change = beginChange(state, true);
    if (!change)
        return;
    // An unknown type takes the blur record's name and parameters (and renders as nothing).
    const SmartFilterType& type = findSmartFilterType(typeName) ? *findSmartFilterType(typeName) : kTypes[0];
    NDFilter f;
    f.id = nextFilterId(state);
    // The given name is kept, so an unknown type finds no type record in renderNDFilters and is
    // skipped.
    f.type = std::string(typeName);
    f.name = text(type.name);
    f.params = validSmartFilterParams(type, {});
    change->filters.push_back(std::move(f));
    // A stack emptied earlier keeps its saved pixels; only a new one saves the layer's.
    change->label = "Add Smart Filter: " + text(type.name);
    change->message = "Smart filter added: " + text(type.name);
    startRender(state, std::move(*change));
}

void removeNDFilter(EditorState& state, int id)
{
    auto change = beginChange(state, true);
    // Only a layer that already has a stack can lose a filter. Removing the last filter renders
    // the saved pixels unchanged.
    if (!change || !change->hadOriginal)
        return;
    const auto it = std::find_if(change->filters.begin(), change->filters.end(), [id](const NDFilter& f) { return f.id == id; });
    if (it == change->filters.end())
        return;
    change->filters.erase(it);
    change->label = "Remove Smart Filter";
    startRender(state, std::move(*change));
}

void toggleNDFilter(EditorState& state, int id)
{
    // Not recorded, so this takes over a render of the same layer instead of settling it.
    auto change = beginChange(state, false);
    if (!change)
        return;
    NDFilter* f = recordWithId(change->filters, id);
    if (!f) {
        // A render taken over goes on as it was.
        if (change->takenOver)
            startRender(state, std::move(*change));
        return;
    }
    f->enabled = !f->enabled;
    startRender(state, std::move(*change));
}

void editNDFilter(EditorState& state, int id)
{
    auto change = beginChange(state, true);
    if (!change || !change->hadOriginal)
        return;
    NDFilter* f = recordWithId(change->filters, id);
    if (!f)
        return;
    const SmartFilterType& type = findSmartFilterType(f->type) ? *findSmartFilterType(f->type) : kTypes[0];
    for (const SmartFilterParam& p : type.params) {
        const double current = param(f->params, p.key, p.def);
        const auto answer = state.hooks->prompt(f->name + QString::fromUtf8(" \u2014 ") + text(p.key) + ":", QString::number(current));
        // A cancelled prompt keeps the parameter's current value and moves on to the next one.
        if (!answer)
            continue;
        bool ok = false;
        const double v = answer->trimmed().toDouble(&ok);
        const ParamRange r = smartFilterRange(type, p);
        if (!ok || !std::isfinite(v) || v < r.min || v > r.max) {
            // Returns without rendering, so answers already given in this call are discarded.
            toast(state, "Enter a number from " + QString::number(r.min) + " to " + QString::number(r.max));
            return;
        }
        f->params[std::string(p.key)] = v;
    }
    change->label = "Edit Smart Filter";
    startRender(state, std::move(*change));
}

std::vector<NDFilter> shownNDFilters(const EditorState& state)
{
    const Layer* active = getActiveLayer(state);
    if (!active)
        return {};
    // While a render is pending for the active layer, the panel shows the stack it will land.
    if (const auto job = pendingJob(state); job && job->layer == active->id)
        return job->filters;
    return active->ndFilters;
}

void finishNDRenders(EditorState& state)
{
    // Blocks until any pending render finishes, then lands it.
    if (const auto job = pendingJob(state))
        land(state, job);
}

} // namespace tc
