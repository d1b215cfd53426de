/*
 * Layer-panel commands that edit state.layers and its selection: adding, deleting, duplicating,
 * merging, flattening, reordering, masks, transforms, smart objects, links and row clicks. Index 0
 * is the top of the stack, so new rows go to the front and "below" means index + 1. Many commands
 * finish by notifying panels, compositing and calling pushHistory once. Reordering, blend,
 * opacity, visibility, mask-edit toggles, linking and row clicks record no history. activeLayerIdx
 * and selectedLayerIdxs hold plain indices, so each structural change resets or clamps them.
 */
#include "core/layer_commands.h"

#include <QRegularExpression>

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/quarter_turn.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tc {
namespace {

using Kind = DocumentChange::Kind;

// The decimal number the text begins with, as a number field reads it ("50%" is 50); ok is
// false when it begins with none.
double leadingNumber(const QString& text, bool& ok)
{
    // Anchored at the start: an optional sign, digits with an optional fraction or a bare
    // fraction, then an optional exponent. "50%" matches "50", and "abc" matches nothing.
    static const QRegularExpression number(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    const auto match = number.match(text.trimmed());
    ok = match.hasMatch();
    return ok ? match.captured(0).toDouble(&ok) : 0;
}

bool inRange(const EditorState& state, int i)
{
    return i >= 0 && i < int(state.layers.size());
}

void selectOnly(EditorState& state, int index)
{
    state.activeLayerIdx = index;
    // The selection becomes just this row, so it always contains the active one.
    state.selectedLayerIdxs = {index};
}

// Selected indices in range, group headers included (blend and opacity act on them too).
std::vector<int> selectedInRange(const EditorState& state)
{
    std::vector<int> out;
    for (int i : state.selectedLayerIdxs)
        if (inRange(state, i) && std::find(out.begin(), out.end(), i) == out.end())
            out.push_back(i);
    return out;
}

} // namespace

int findLayerAtPoint(const EditorState& state, double x, double y)
{
    // Hits are tested in whole pixels, from index 0 (the top) down. The first visible non-group
    // layer whose pixel has alpha above 10 wins. Quick-effect scale, rotation and masks are not
    // taken into account.
    const int px = int(std::floor(x)), py = int(std::floor(y));
    for (size_t i = 0; i < state.layers.size(); ++i) {
        const Layer& l = state.layers[i];
        if (!l.visible || l.isGroup)
            continue;
        // A layer at x = 10.5 maps document pixel 12 to u = floor(1.5) = 1.
        const int u = int(std::floor(px - l.x)), v = int(std::floor(py - l.y));
        if (u < 0 || v < 0 || u >= l.width() || v >= l.height())
            continue;
        if (alphaOf(l.canvas.pixel(u, v)) > 10)
            return int(i);
    }
    return -1;
}

// The working set for the pixel and transform commands: the range-checked selection without group
// headers.
std::vector<int> selectedLayerIndices(const EditorState& state)
{
    std::vector<int> out;
    for (int i : selectedInRange(state))
        if (!state.layers[i].isGroup)
            out.push_back(i);
    return out;
}

void insertLayerOnTop(EditorState& state, Layer layer)
{
    // Every existing index shifts up by one; selectOnly then makes the new top row the only
    // selection.
    state.layers.insert(state.layers.begin(), std::move(layer));
    selectOnly(state, 0);
    notify(state, Kind::LayersPanel);
    composite(state);
}

void addLayer(EditorState& state, std::optional<QString> name, const Surface* image)
{
    // The default name counts every row, groups included: with 3 rows the new one is "Layer 4".
    // The surface has the document's size.
    Layer layer(name.value_or("Layer " + QString::number(state.layers.size() + 1)), state.docW, state.docH);
    if (image)
        Canvas2D(layer.canvas).drawImage(*image, 0, 0);
    insertLayerOnTop(state, std::move(layer));
    pushHistory(state, "New Layer");
}

void addLayerGroup(EditorState& state)
{
    // Groups are numbered by counting existing headers, so two groups give "Group 3". The header's
    // surface is 0 x 0.
    const auto groups = std::count_if(state.layers.begin(), state.layers.end(), [](const Layer& l) { return l.isGroup; });
    Layer group;
    group.name = "Group " + QString::number(groups + 1);
    group.isGroup = true;
    insertLayerOnTop(state, std::move(group));
    pushHistory(state, "New Group");
}

void deleteLayer(EditorState& state)
{
    if (state.layers.size() <= 1) {
        toast(state, "Cannot delete the only layer");
        return;
    }
    std::set<int> selected;
    for (int i : state.selectedLayerIdxs)
        selected.insert(i);
    // With one or no selected rows, the active row is the one deleted.
    if (selected.size() <= 1)
        selected = {state.activeLayerIdx};
    // A document keeps at least one layer that can hold pixels: groups alone hold nothing.
    // (Deleting every layer keeps the topmost selected one, below.)
    const auto selectedInDoc = std::count_if(selected.begin(), selected.end(), [&](int i) { return inRange(state, i); });
    // everyLayer holds when the selection covers as many rows as exist. The smallest selected
    // index, the topmost row, then counts as surviving, matching the erase below.
    const bool everyLayer = selectedInDoc >= std::ssize(state.layers);
    bool pixelsLeft = false;
    for (int i = 0; i < int(state.layers.size()); ++i) {
        const bool survives = !selected.count(i) || (everyLayer && i == *selected.begin());
        pixelsLeft = pixelsLeft || (survives && state.layers[size_t(i)].isPixelLayer());
    }
    // Refused only when a pixel layer is among those deleted and none would remain. With rows
    // [group, pixel], deleting the pixel row is refused, while deleting the group goes ahead.
    if (!pixelsLeft && std::any_of(selected.begin(), selected.end(), [&](int i) {
            return inRange(state, i) && state.layers[size_t(i)].isPixelLayer();
        })) {
        toast(state, "Cannot delete the last pixel layer");
        return;
    }
    QString label;
    if (selected.size() > 1) {
        // Erasing from the highest index down keeps the lower indices valid during the loop.
        std::vector<int> doomed(selected.rbegin(), selected.rend()); // descending
        std::vector<int> valid;
        for (int i : doomed)
            if (inRange(state, i))
                valid.push_back(i);
        // Never delete every layer: the topmost selected one survives.
        if (valid.size() >= state.layers.size())
            doomed.pop_back();
        // Out-of-range indices are skipped here as well.
        for (int i : doomed)
            if (inRange(state, i))
                state.layers.erase(state.layers.begin() + i);
        // The old active index is kept, clamped to the new last row: with 5 rows, active 4, and
        // two rows deleted, it becomes 2.
        selectOnly(state, std::min(state.activeLayerIdx, int(state.layers.size()) - 1));
        label = "Delete Layers";
    } else {
        if (!inRange(state, state.activeLayerIdx))
            return;
        state.layers.erase(state.layers.begin() + state.activeLayerIdx);
        selectOnly(state, std::min(state.activeLayerIdx, int(state.layers.size()) - 1));
        label = "Delete Layer";
    }
    // Mask editing ends when the new active layer has no mask.
    if (state.editingMask && !(getActiveLayer(state) && getActiveLayer(state)->mask))
        state.editingMask = false;
    notify(state, Kind::LayersPanel);
    composite(state);
    pushHistory(state, label);
}

void duplicateLayer(EditorState& state)
{
    Layer* active = getActiveLayer(state);
    if (!active)
        return;
    Layer copy = cloneLayer(*active);
    // A header's copy is a header: as an ordinary layer it would be an empty 0 x 0 one.
    copy.isGroup = active->isGroup;
    // Inserting at the active index puts the copy above the original, which moves to
    // activeLayerIdx + 1. The copy, at the active index, becomes active; the selected indices are
    // not changed.
    state.layers.insert(state.layers.begin() + state.activeLayerIdx, std::move(copy));
    notify(state, Kind::LayersPanel);
    composite(state);
    pushHistory(state, "Duplicate Layer");
}

void mergeDown(EditorState& state)
{
    const int i = state.activeLayerIdx;
    if (!inRange(state, i))
        return;
    if (i >= int(state.layers.size()) - 1) {
        toast(state, "No layer below");
        return;
    }
    // A group header has no pixels to give or to take: merging would lose the upper layer's.
    if (state.layers[i].isGroup || state.layers[i + 1].isGroup) {
        toast(state, state.layers[i].isGroup ? "Cannot merge a group" : "Cannot merge onto a group");
        return;
    }
    // Only upper's opacity, blend mode and surface offset are used; its mask, quick effects and
    // clipping play no part in the merge.
    const Layer upper = state.layers[i];
    Layer& lower = state.layers[i + 1];
    {
        Canvas2D c(lower.canvas);
        c.setGlobalAlpha(std::clamp(upper.opacity, 0.0, 1.0));
        c.setGlobalCompositeOperation(upper.blendMode);
        // The offset is relative. Upper at (30, 20) over lower at (10, 0) draws at (20, 20) in
        // lower's pixels, and upper's pixels beyond lower's surface are lost.
        c.drawImage(upper.canvas, upper.x - lower.x, upper.y - lower.y);
    }
    state.layers.erase(state.layers.begin() + i);
    // After the erase, activeLayerIdx names the merged lower layer.
    state.selectedLayerIdxs = {state.activeLayerIdx};
    notify(state, Kind::LayersPanel);
    composite(state);
    pushHistory(state, "Merge Down");
}

void flattenImage(EditorState& state)
{
    Surface flat(state.docW, state.docH);
    // The white fill turns every transparent area into opaque white in the result.
    flat.fill(0xffffffff);
    {
        Canvas2D c(flat);
        _drawLayers(state, c, false);
    }
    // The flattened surface replaces the empty one, giving a document-sized background at (0, 0).
    Layer background("Background", 0, 0);
    background.canvas = flat;
    // Every row, along with its mask, effects and filter stack, is replaced by the single
    // background.
    state.layers.clear();
    state.layers.push_back(std::move(background));
    selectOnly(state, 0);
    state.editingMask = false;
    notify(state, Kind::LayersPanel);
    notify(state, Kind::QuickFxPanel);
    composite(state);
    pushHistory(state, "Flatten Image");
}

void moveLayerUp(EditorState& state)
{
    const int i = state.activeLayerIdx;
    if (!inRange(state, i) || i == 0)
        return;
    // Up means towards index 0. Swapping moves the whole layer, id included, and the selection
    // follows it.
    std::swap(state.layers[i], state.layers[i - 1]);
    state.activeLayerIdx = i - 1;
    state.selectedLayerIdxs = {i - 1};
    notify(state, Kind::LayersPanel);
    composite(state);
}

void moveLayerDown(EditorState& state)
{
    const int i = state.activeLayerIdx;
    if (!inRange(state, i) || i + 1 >= int(state.layers.size()))
        return;
    std::swap(state.layers[i], state.layers[i + 1]);
    state.activeLayerIdx = i + 1;
    state.selectedLayerIdxs = {i + 1};
    notify(state, Kind::LayersPanel);
    composite(state);
}

void setLayerBlend(EditorState& state, CompositeOp mode)
{
    // Group headers are included here, unlike in the pixel and transform commands.
    for (int i : selectedInRange(state))
        state.layers[i].blendMode = mode;
    composite(state);
}

void setLayerOpacity(EditorState& state, const QString& value)
{
    // Read as an integer the way a number field does: leading digits count, junk after is ignored.
    const QString t = value.trimmed();
    // " 75abc" reads 75. "-5" is clamped to 0 and "150" to 100. An empty string, "+" or "abc"
    // leaves opacity unchanged.
    int end = 0;
    if (end < t.size() && (t[end] == '-' || t[end] == '+'))
        ++end;
    while (end < t.size() && t[end].isDigit())
        ++end;
    bool ok = false;
    const int v = t.left(end).toInt(&ok);
    if (!ok)
        return;
    // The field is in percent; the stored opacity runs from 0 to 1.
    const double opacity = std::clamp(v, 0, 100) / 100.0;
    for (int i : selectedInRange(state))
        state.layers[i].opacity = opacity;
    composite(state);
}

void resetLayerPosition(EditorState& state)
{
    for (int i : selectedInRange(state))
        state.layers[i].x = state.layers[i].y = 0;
    composite(state);
    pushHistory(state, "Reset Position");
    toast(state, "Layer position reset to 0, 0");
}

void addLayerMask(EditorState& state)
{
    Layer* l = getActiveLayer(state);
    if (!l)
        return;
    if (l->mask) {
        toast(state, "Layer already has a mask");
        return;
    }
    // The mask is document-sized whatever the layer's size, and fully white, so nothing is hidden
    // at first.
    Surface mask(state.docW, state.docH);
    mask.fill(0xffffffff);
    l->mask = mask;
    notify(state, Kind::LayersPanel);
    composite(state);
    pushHistory(state, "Add Mask");
    toast(state, "Mask added \u2014 paint black to hide, white to reveal");
}

void deleteLayerMask(EditorState& state)
{
    Layer* l = getActiveLayer(state);
    if (!l)
        return;
    if (!l->mask) {
        toast(state, "No mask on this layer");
        return;
    }
    l->mask.reset();
    state.editingMask = false;
    notify(state, Kind::LayersPanel);
    composite(state);
    pushHistory(state, "Delete Mask");
}

void toggleMaskEdit(EditorState& state)
{
    Layer* l = getActiveLayer(state);
    if (!l)
        return;
    if (!l->mask) {
        toast(state, "Add a mask first");
        return;
    }
    // Toggled without a history entry.
    state.editingMask = !state.editingMask;
    notify(state, Kind::LayersPanel);
    composite(state);
    toast(state, state.editingMask ? "Editing mask \u2014 paint white/black" : "Editing layer pixels");
}

void toggleClippingMask(EditorState& state)
{
    Layer* l = getActiveLayer(state);
    if (!l)
        return;
    // The bottom row has nothing below it to clip to; this holds for both turning clipping on and
    // turning it off.
    if (state.activeLayerIdx >= int(state.layers.size()) - 1) {
        toast(state, "No layer below to clip to");
        return;
    }
    l->clippedTo = !l->clippedTo;
    const bool on = l->clippedTo;
    notify(state, Kind::LayersPanel);
    composite(state);
    pushHistory(state, on ? "Create Clipping Mask" : "Release Clipping Mask");
    toast(state, on ? "Clipping mask created" : "Clipping mask released");
}

void rotateLayer(EditorState& state, int degrees)
{
    const auto targets = selectedLayerIndices(state);
    if (targets.empty()) {
        toast(state, "Select a layer first");
        return;
    }
    // Whole quarter turns move pixels, never resample them.
    const int turns = quarterTurns(degrees).value_or(0);
    for (int i : targets) {
        Layer& l = state.layers[i];
        const int sw = l.width(), sh = l.height();
        l.canvas = quarterTurn(l.canvas, turns);
        // A smart-filter stack renders from its saved pixels: they turn with the layer.
        if (l._ndOriginal)
            l._ndOriginal = quarterTurn(*l._ndOriginal, turns);
        // Halves round away from zero, so turning back returns to the same place.
        l.x += std::round((sw - l.width()) / 2.0);
        // A 100 x 40 layer turned once gets x += 30 and y += -30, which keeps its centre in place.
        l.y += std::round((sh - l.height()) / 2.0);
    }
    composite(state);
    notify(state, Kind::LayersPanel);
    pushHistory(state, "Rotate " + QString::number(targets.size()) + " layer(s) " + QString::number(degrees) + "\u00b0");
}

void flipLayer(EditorState& state, FlipDirection direction)
{
    const auto targets = selectedLayerIndices(state);
    if (targets.empty()) {
        toast(state, "Select a layer first");
        return;
    }
    const bool h = direction == FlipDirection::Horizontal;
    for (int i : targets) {
        Layer& l = state.layers[i];
        // Horizontal mirrors left to right only, vertical top to bottom only. The position is
        // unchanged, so the layer mirrors in place.
        l.canvas = Surface::fromImage(l.canvas.image().mirrored(h, !h));
        if (l._ndOriginal)
            l._ndOriginal = Surface::fromImage(l._ndOriginal->image().mirrored(h, !h));
    }
    composite(state);
    pushHistory(state, "Flip " + QString::number(targets.size()) + " layer(s) " + (h ? "Horizontal" : "Vertical"));
}

void scaleLayerPrompt(EditorState& state)
{
    const auto targets = selectedLayerIndices(state);
    if (targets.empty()) {
        toast(state, "Select a layer first");
        return;
    }
    const auto answer = state.hooks->prompt(
        "Scale selected layer(s) \u2014 enter percentage:\n(e.g. 50 = half size, 200 = double)", "50");
    // Cancelling or entering blank text does nothing.
    if (!answer || answer->trimmed().isEmpty())
        return;
    const QString text = *answer;
    bool ok = false;
    const double factor = leadingNumber(text, ok) / 100.0;
    // Any positive value up to 5000 % passes. A result under 1 % is raised to 1 by the max below.
    if (!ok || !std::isfinite(factor) || factor <= 0 || factor > 50) {
        toast(state, "Enter a number between 1 and 5000");
        return;
    }
    for (int i : targets) {
        Layer& l = state.layers[i];
        // Multiplies the current scale: a layer at 80 scaled by 50 gets 40.
        l.fx.scale = std::max(1.0, std::round(l.fx.scale * factor));
    }
    composite(state);
    notify(state, Kind::LayersPanel);
    const QString count = QString::number(targets.size());
    pushHistory(state, "Scale " + count + " layer(s) " + text + "%");
    toast(state, "Scaled " + count + " layer(s) to " + text + "%");
}

void centerLayerOnCanvas(EditorState& state)
{
    Layer* l = getActiveLayer(state);
    if (!l)
        return;
    // Centres the raw surface; quick-effect scale and rotation act about its centre, so the visual
    // box is centred too.
    l->x = std::round((state.docW - l->width()) / 2.0);
    l->y = std::round((state.docH - l->height()) / 2.0);
    composite(state);
    pushHistory(state, "Center Layer");
    toast(state, "Layer centered");
}

void fitLayerToCanvas(EditorState& state)
{
    Layer* l = getActiveLayer(state);
    if (!l || l->canvas.isNull())
        return;
    const double w = l->width(), h = l->height();
    // Fits within 80 % of each document side and can enlarge as well as shrink. A 2000 x 1000
    // layer in a 1000 x 1000 document gets min(0.4, 0.8) = 0.4, so it becomes 800 x 400 at (100,
    // 300).
    const double ratio = std::min(0.8 * state.docW / w, 0.8 * state.docH / h);
    // Within 1 % of the target, the layer is left as it is.
    if (std::abs(ratio - 1) < 0.01) {
        toast(state, "Layer already fits");
        return;
    }
    const int nw = std::max(1, int(std::lround(w * ratio))), nh = std::max(1, int(std::lround(h * ratio)));
    // The pixels themselves are resampled; fx.scale is not touched and still applies on top.
    const auto resized = [nw, nh](const Surface& from) {
        Surface scaled(nw, nh);
        Canvas2D c(scaled);
        c.setImageSmoothingQuality(SmoothingQuality::High);
        c.drawImage(from, 0, 0, nw, nh);
        return scaled;
    };
    l->canvas = resized(l->canvas);
    // The saved smart-filter pixels are resized the same way, as rotate and flip also do.
    if (l->_ndOriginal)
        l->_ndOriginal = resized(*l->_ndOriginal);
    l->x = std::round((state.docW - nw) / 2.0);
    l->y = std::round((state.docH - nh) / 2.0);
    notify(state, Kind::LayersPanel);
    composite(state);
    pushHistory(state, "Fit Layer to Canvas");
    toast(state, "Layer scaled to 80% and centered");
}

void convertToSmartObject(EditorState& state)
{
    Layer* l = getActiveLayer(state);
    if (!l)
        return;
    if (l->isSmartObject) {
        toast(state, "Already a smart object");
        return;
    }
    // The current pixels are kept as the original. Nothing is composited, since the visible pixels
    // do not change.
    l->_smartOriginal = l->canvas;
    l->isSmartObject = true;
    notify(state, Kind::LayersPanel);
    pushHistory(state, "Convert to Smart Object");
    toast(state, "Converted to Smart Object \u2014 original preserved for non-destructive scaling");
}

void rasterizeSmartObject(EditorState& state)
{
    Layer* l = getActiveLayer(state);
    if (!l)
        return;
    // A smart-filter stack rasterizes too: its refusal of pixel edits says to.
    const bool smartObject = l->isSmartObject;
    if (!smartObject && !l->hasSmartFilters()) {
        toast(state, "Not a smart object");
        return;
    }
    // The rendered pixels in canvas stay as they are; both saved originals and the filter list are
    // discarded.
    l->isSmartObject = false;
    l->_smartOriginal.reset();
    l->ndFilters.clear();
    l->_ndOriginal.reset();
    notify(state, Kind::FilterStackPanel);
    notify(state, Kind::LayersPanel);
    pushHistory(state, "Rasterize");
    toast(state, smartObject ? "Smart Object rasterized" : "Smart filters rasterized");
}

void linkSelectedLayers(EditorState& state)
{
    const auto targets = selectedInRange(state);
    if (targets.size() < 2) {
        toast(state, "Select 2+ layers to link");
        return;
    }
    // The counter only grows, so each link gets a new name such as "Link 3".
    const QString group = "Link " + QString::number(++state._linkGroupCount);
    std::vector<QString> names;
    for (int i : targets) {
        // Group headers can be linked too, and a layer that was already linked moves to the new
        // link.
        state.layers[i]._linkGroup = group;
        names.push_back(state.layers[i].name);
    }
    state._linkGroups.emplace_back(group, names);
    notify(state, Kind::LayersPanel);
    QStringList list(names.begin(), names.end());
    toast(state, "Layers linked: " + list.join(", "));
}

void unlinkLayer(EditorState& state)
{
    Layer* l = getActiveLayer(state);
    if (!l)
        return;
    if (l->_linkGroup.isEmpty()) {
        toast(state, "Layer is not linked");
        return;
    }
    l->_linkGroup.clear();
    notify(state, Kind::LayersPanel);
    toast(state, "Layer unlinked");
}

void syncLayerSelection(EditorState& state)
{
    auto& sel = state.selectedLayerIdxs;
    // Keeps the active row in the selection by appending it when it is missing.
    if (std::find(sel.begin(), sel.end(), state.activeLayerIdx) == sel.end())
        sel.push_back(state.activeLayerIdx);
}

void layerRowClicked(EditorState& state, int index, RowClick kind)
{
    if (!inRange(state, index))
        return;
    auto& sel = state.selectedLayerIdxs;
    const bool selected = std::find(sel.begin(), sel.end(), index) != sel.end();
    const int activeBefore = state.activeLayerIdx;
    switch (kind) {
    case RowClick::Toggle:
        // Toggle removes a selected row only when it is not the active one. Otherwise it adds the
        // row if needed and makes it active, so the active row is never toggled off.
        if (selected && index != state.activeLayerIdx) {
            sel.erase(std::remove(sel.begin(), sel.end(), index), sel.end());
        } else {
            if (!selected)
                sel.push_back(index);
            state.activeLayerIdx = index;
        }
        break;
    case RowClick::Range: {
        // Range adds every row between the active and clicked rows, inclusive, keeping what was
        // already selected. With active 2 and a click on 5, rows 2 to 5 are added and 5 becomes
        // active.
        const int a = std::min(state.activeLayerIdx, index), b = std::max(state.activeLayerIdx, index);
        for (int i = a; i <= b; ++i)
            if (std::find(sel.begin(), sel.end(), i) == sel.end())
                sel.push_back(i);
        state.activeLayerIdx = index;
        break;
    }
    case RowClick::Plain:
        // Clicking the only selected, active row again changes nothing, so a double-click can
        // reach its name.
        if (index == state.activeLayerIdx && sel.size() == 1 && sel.front() == index)
            return;
        selectOnly(state, index);
        break;
    }
    // A warp in progress belongs to the layer that was active: it is kept as done work.
    if (state.activeLayerIdx != activeBefore && state._settlePendingWarp)
        state._settlePendingWarp();
    // Any click that gets this far leaves mask editing, even one on the same layer.
    state.editingMask = false;
    syncLayerSelection(state);
    notify(state, Kind::LayersPanel);
    notify(state, Kind::QuickFxPanel);
    composite(state);
}

void moveLayerTo(EditorState& state, int from, int to)
{
    // from and to are indices before the move, and the row ends at index to.
    if (!inRange(state, from) || !inRange(state, to) || from == to)
        return;
    const bool wasActive = from == state.activeLayerIdx;
    Layer moved = std::move(state.layers[from]);
    state.layers.erase(state.layers.begin() + from);
    state.layers.insert(state.layers.begin() + to, std::move(moved));
    // Rows between from and to shift by one, but activeLayerIdx changes only when it was the moved
    // row.
    if (wasActive)
        state.activeLayerIdx = to;
    state.selectedLayerIdxs = {state.activeLayerIdx};
    notify(state, Kind::LayersPanel);
    composite(state);
}

void _renameActiveLayer(EditorState& state)
{
    Layer* layer = getActiveLayer(state);
    if (!layer)
        return;
    // A cancelled prompt does nothing; renameLayer trims and checks the answer.
    if (const auto answer = state.hooks->prompt("Rename layer:", layer->name))
        renameLayer(state, state.activeLayerIdx, *answer);
}

bool renameLayer(EditorState& state, int index, const QString& text)
{
    if (!inRange(state, index))
        return false;
    // Trimmed first, then cut to kMaxLayerNameLength UTF-16 units with left().
    const QString name = QStringView(text).trimmed().left(kMaxLayerNameLength).toString();
    // An empty or unchanged name returns false and records nothing.
    if (name.isEmpty() || name == state.layers[index].name)
        return false;
    state.layers[index].name = name;
    pushHistory(state, "Rename Layer");
    notify(state, Kind::LayersPanel);
    return true;
}

void toggleLayerVisibility(EditorState& state, int index)
{
    if (!inRange(state, index))
        return;
    // Flipped without a history entry.
    state.layers[index].visible = !state.layers[index].visible;
    notify(state, Kind::LayersPanel);
    composite(state);
}

} // namespace tc
