#include "core/history.h"

#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/effect_reach.h"
#include "core/pending_edit.h"
#include "core/pixel_version.h"

#include <algorithm>
#include <optional>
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
        // Written in place, the live pixels differ only in the tiles the version kept; copied
        // from its buffer, they were then written only inside changedSinceDetach(); anything
        // else has to be compared in full.
        QRect changed = live.rect();
        if (live.bufferId() == previous->bufferId())
            changed = QRect();
        else if (live.detachedFrom() == previous->bufferId())
            changed = live.changedSinceDetach();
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

// The recorded pixels as a live surface. When `live` (the layer's surface now) shares the
// buffer the version's chain rests on with nobody else, the recorded tiles are written into it
// in place and `rewritten` grows by them; else the pixels are copied.
Surface materialise(const VersionPtr& v, Surface* live = nullptr, QRect* rewritten = nullptr)
{
    if (!v)
        return Surface();
    if (live && rewritten) {
        if (const std::optional<QRect> r = PixelVersion::restoreInPlace(v, *live)) {
            *rewritten |= *r;
            return *live;
        }
    }
    Surface s = v->surface();
    v->becomeFull(s);
    return s;
}

std::optional<Surface> materialiseOptional(const VersionPtr& v, Surface* live = nullptr, QRect* rewritten = nullptr)
{
    if (!v)
        return std::nullopt;
    return materialise(v, live, rewritten);
}

Layer* layerWithId(std::vector<Layer>& layers, LayerId id)
{
    for (Layer& l : layers)
        if (l.id == id)
            return &l;
    return nullptr;
}

// Both states of a layer draw the same picture wherever their pixels are the same.
bool drawsAlike(const Layer& a, const Layer& b)
{
    return a.id == b.id && a.visible == b.visible && a.opacity == b.opacity && a.blendMode == b.blendMode && a.x == b.x &&
           a.y == b.y && a.isGroup == b.isGroup && a.fx == b.fx && a.textData == b.textData && a.styles == b.styles &&
           a.clippedTo == b.clippedTo && a.isAdjustment == b.isAdjustment && a.adjType == b.adjType &&
           a.adjParams == b.adjParams && a.mask.has_value() == b.mask.has_value() && a.canvas.size() == b.canvas.size() &&
           (!a.mask || a.mask->size() == b.mask->size());
}

// Layer pixels in which `after` may differ from `before`. A restored surface is copied from the
// buffer it replaces and then written where the recorded deltas say, which is what it reports.
QRect changedPixels(const Surface& before, const Surface& after)
{
    if (before.sharesPixelsWith(after))
        return {};
    if (!after.isNull() && after.detachedFrom() == before.bufferId())
        return after.changedSinceDetach();
    return after.rect();
}

// The document area whose picture differs between two layer lists: everything unless only
// pixels of the same layers changed. `rewritten[i]`: pixels of after[i] restored in place, which
// `before` no longer shows as they were.
std::optional<QRegion> pictureChange(const std::vector<Layer>& before, const std::vector<Layer>& after,
                                     const std::vector<QRect>& rewritten)
{
    if (before.size() != after.size())
        return std::nullopt;
    QRegion changed;
    for (size_t i = 0; i < after.size(); ++i) {
        const Layer& a = before[i];
        const Layer& b = after[i];
        if (!drawsAlike(a, b))
            return std::nullopt;
        if (!b.visible || b.isGroup || b.isAdjustment)
            continue;
        QRect pixels = changedPixels(a.canvas, b.canvas) | rewritten[i];
        if (b.mask)
            pixels |= changedPixels(*a.mask, *b.mask);
        if (pixels.isEmpty())
            continue;
        changed |= layerRedrawRect(b, pixels);
        // A layer clipped to this one shows through its untransformed pixels.
        if (i > 0 && after[i - 1].clippedTo)
            changed |= QRectF(pixels).translated(b.x, b.y).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return changed;
}

// The id of the layer whose mask is tinted on screen, or 0.
LayerId maskOverlayLayer(const EditorState& state)
{
    return maskOverlayShown(state) ? getActiveLayer(state)->id : 0;
}

} // namespace

void pushHistory(EditorState& state, const QString& label)
{
    _settlePendingEdit(state, PendingEditMoment::Record);
    // A liquify warp still pending becomes part of this entry (liquify records its own before
    // dropping the backup), so its Cancel never puts back pixels from before a later edit.
    state._liqBackup.reset();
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
    const bool resized = entry.docW != state.docW || entry.docH != state.docH;
    const LayerId overlaidBefore = maskOverlayLayer(state);
    state.docW = entry.docW;
    state.docH = entry.docH;
    std::vector<Layer> layers;
    layers.reserve(entry.layers.size());
    // A large layer's undo rewrites the tiles the entry changed, not a copy of the layer.
    std::vector<QRect> rewritten;
    for (const LayerSnapshot& snap : entry.layers) {
        Layer l = snap.layer;
        Layer* live = layerWithId(state.layers, l.id);
        QRect inPlace;
        l.canvas = materialise(snap.canvas, live ? &live->canvas : nullptr, &inPlace);
        l.mask = materialiseOptional(snap.mask, live && live->mask ? &*live->mask : nullptr, &inPlace);
        l._ndOriginal = materialiseOptional(snap.ndOriginal);
        l._smartOriginal = materialiseOptional(snap.smartOriginal);
        layers.push_back(std::move(l));
        rewritten.push_back(inPlace);
    }
    // Only what the restored pixels change is redrawn when the document keeps its layers.
    const std::optional<QRegion> changed = resized ? std::nullopt : pictureChange(state.layers, layers, rewritten);
    state.layers = std::move(layers);
    state.activeLayerIdx = entry.active;
    // The selected-layer set is not recorded; its indices would name other layers of the
    // restored list, so that the next command acted on layers nobody chose.
    state.selectedLayerIdxs = {entry.active};
    if (state.editingMask && !(getActiveLayer(state) && getActiveLayer(state)->mask))
        state.editingMask = false;
    if (resized)
        updateCanvasSize(state);
    notify(state, DocumentChange::Kind::LayersPanel);
    // The mask tint follows the active layer's mask, wherever it lies.
    if (!changed || maskOverlayLayer(state) != overlaidBefore)
        composite(state);
    else
        for (const QRect& r : *changed)
            composite(state, r);
    notify(state, DocumentChange::Kind::HistoryPanel);
    notify(state, DocumentChange::Kind::QuickFxPanel);
}

// Not in the middle of a gesture: the stroke being drawn would vanish without its entry.
void undo(EditorState& state)
{
    if (state.isDrawing)
        return;
    if (state._settlePendingWarp)
        state._settlePendingWarp();
    if (state.historyIdx > 0)
        restoreHistory(state, state.historyIdx - 1);
}

void redo(EditorState& state)
{
    if (state.isDrawing)
        return;
    if (state._settlePendingWarp)
        state._settlePendingWarp();
    if (state.historyIdx + 1 < int(state.history.size()))
        restoreHistory(state, state.historyIdx + 1);
}

uint32_t* writableLayerPixels(const EditorState& state, Surface& live, QRect area)
{
    std::vector<PixelVersion*> holders;
    if (!live.isNull()) {
        for (const HistoryEntry& e : state.history)
            for (const LayerSnapshot& snap : e.layers)
                for (const VersionPtr* v : {&snap.canvas, &snap.mask, &snap.ndOriginal, &snap.smartOriginal})
                    if (*v && (*v)->isFull() && (*v)->bufferId() == live.bufferId() &&
                        std::find(holders.begin(), holders.end(), v->get()) == holders.end())
                        holders.push_back(v->get());
    }
    return PixelVersion::writeInPlace(live, area, holders);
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
