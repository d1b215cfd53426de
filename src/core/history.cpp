#include "core/history.h"

#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/pending_edit.h"
#include "core/pixel_version.h"

#include <set>

namespace tc {
namespace {

using VersionPtr = std::shared_ptr<PixelVersion>;

// The version recording `live`: the previous one when nothing changed, else a new full one,
// after which the previous one keeps only the tiles the edit changed.
VersionPtr record(const VersionPtr& previous, const Surface& live)
{
    if (live.isNull())
        return nullptr;
    if (previous && previous->sharesPixelsWith(live))
        return previous;
    VersionPtr current = PixelVersion::of(live);
    if (previous && previous->isFull() && previous->size() == live.size()) {
        // The live pixels were copied from the previous version's buffer and then written only
        // inside changedSinceDetach(); anything else has to be compared in full.
        const QRect changed = live.detachedFrom() == previous->bufferId() ? live.changedSinceDetach() : live.rect();
        previous->storeAsDeltaOf(current, changed);
    }
    return current;
}

VersionPtr recordOptional(const VersionPtr& previous, const std::optional<Surface>& live)
{
    return live ? record(previous, *live) : nullptr;
}

const LayerSnapshot* findSnapshot(const HistoryEntry* entry, LayerId id)
{
    if (!entry)
        return nullptr;
    for (const auto& s : entry->layers)
        if (s.layer.id == id)
            return &s;
    return nullptr;
}

Surface materialise(const VersionPtr& v)
{
    if (!v)
        return Surface();
    Surface s = v->surface();
    if (!v->isFull())
        v->becomeFull(s);
    return s;
}

std::optional<Surface> materialiseOptional(const VersionPtr& v)
{
    if (!v)
        return std::nullopt;
    return materialise(v);
}

} // namespace

void pushHistory(EditorState& state, const QString& label)
{
    _settlePendingEdit(state, PendingEditMoment::Record);
    _markDirty(state);
    if (state.historyIdx + 1 < int(state.history.size()))
        state.history.erase(state.history.begin() + (state.historyIdx + 1), state.history.end());
    const HistoryEntry* previous = state.history.empty() || state.historyIdx < 0 ? nullptr : &state.history[state.historyIdx];

    HistoryEntry entry;
    entry.label = label;
    entry.active = state.activeLayerIdx;
    entry.docW = state.docW;
    entry.docH = state.docH;
    entry.layers.reserve(state.layers.size());
    for (const Layer& live : state.layers) {
        const LayerSnapshot* prev = findSnapshot(previous, live.id);
        LayerSnapshot snap;
        snap.canvas = record(prev ? prev->canvas : nullptr, live.canvas);
        snap.mask = recordOptional(prev ? prev->mask : nullptr, live.mask);
        snap.ndOriginal = recordOptional(prev ? prev->ndOriginal : nullptr, live._ndOriginal);
        snap.smartOriginal = recordOptional(prev ? prev->smartOriginal : nullptr, live._smartOriginal);
        snap.layer = live;
        snap.layer.canvas = Surface();
        snap.layer.mask.reset();
        snap.layer._ndOriginal.reset();
        snap.layer._smartOriginal.reset();
        snap.layer._linkGroup.clear();
        entry.layers.push_back(std::move(snap));
    }
    state.history.push_back(std::move(entry));
    while (int(state.history.size()) > state.maxHistory)
        state.history.erase(state.history.begin());
    state.historyIdx = int(state.history.size()) - 1;
    notify(state, DocumentChange::Kind::HistoryPanel);
    state.hooks->startTimer(EditorTimer::AutoSave, 3000);
}

void restoreHistory(EditorState& state, int index)
{
    if (index < 0 || index >= int(state.history.size()))
        return;
    _settlePendingEdit(state, PendingEditMoment::Replace);
    state.historyIdx = index;
    const HistoryEntry& entry = state.history[index];
    state.docW = entry.docW;
    state.docH = entry.docH;
    std::vector<Layer> layers;
    layers.reserve(entry.layers.size());
    for (const LayerSnapshot& snap : entry.layers) {
        Layer l = snap.layer;
        l.canvas = materialise(snap.canvas);
        l.mask = materialiseOptional(snap.mask);
        l._ndOriginal = materialiseOptional(snap.ndOriginal);
        l._smartOriginal = materialiseOptional(snap.smartOriginal);
        layers.push_back(std::move(l));
    }
    state.layers = std::move(layers);
    state.activeLayerIdx = entry.active;
    // The selected-layer set is not recorded; its indices would name other layers of the
    // restored list, so that the next command acted on layers nobody chose.
    state.selectedLayerIdxs = {entry.active};
    if (state.editingMask && !(getActiveLayer(state) && getActiveLayer(state)->mask))
        state.editingMask = false;
    updateCanvasSize(state);
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    notify(state, DocumentChange::Kind::HistoryPanel);
    notify(state, DocumentChange::Kind::QuickFxPanel);
}

// Not in the middle of a gesture: the stroke being drawn would vanish without its entry.
void undo(EditorState& state)
{
    if (state.isDrawing)
        return;
    if (state.historyIdx > 0)
        restoreHistory(state, state.historyIdx - 1);
}

void redo(EditorState& state)
{
    if (state.isDrawing)
        return;
    if (state.historyIdx + 1 < int(state.history.size()))
        restoreHistory(state, state.historyIdx + 1);
}

size_t historyOwnedBytes(const EditorState& state)
{
    std::set<const PixelVersion*> seen;
    std::set<uint64_t> liveBuffers;
    for (const Layer& l : state.layers) {
        for (const Surface* s : {&l.canvas, l.mask ? &*l.mask : nullptr, l._ndOriginal ? &*l._ndOriginal : nullptr,
                                 l._smartOriginal ? &*l._smartOriginal : nullptr})
            if (s && !s->isNull())
                liveBuffers.insert(s->bufferId());
    }
    std::set<uint64_t> fullBuffers;
    size_t bytes = 0;
    for (const HistoryEntry& e : state.history) {
        for (const LayerSnapshot& snap : e.layers) {
            for (const auto& v : {snap.canvas, snap.mask, snap.ndOriginal, snap.smartOriginal}) {
                if (!v || !seen.insert(v.get()).second)
                    continue;
                bytes += v->ownedBytes();
                if (v->isFull() && !liveBuffers.count(v->bufferId()) && fullBuffers.insert(v->bufferId()).second)
                    bytes += size_t(v->size().width()) * size_t(v->size().height()) * 4;
            }
        }
    }
    return bytes;
}

} // namespace tc
