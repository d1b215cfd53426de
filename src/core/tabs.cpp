/*
 * Keeps several documents open as tabs: the active one lives in the EditorState fields (size,
 * layers, history, selection), every other one waits as a ProjectTab record in state.projects, and
 * activeTabIdx says which record is stale because its document is live. Switching, opening or
 * closing parks the live document into its record first, then restores another record into the
 * live fields, which resets history and pushes an "Open" entry. A smart object's source opens as
 * its own tab carrying a reference (tab index and layer id) back to its layer; closing that tab
 * renders the source flat and writes it into that layer. Because references are tab indices,
 * closing a tab renumbers them.
 */
#include "core/tabs.h"

#include "core/canvas2d.h"
#include "core/color.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pending_edit.h"

#include <algorithm>

namespace tc {
namespace {

using Kind = DocumentChange::Kind;

// Null whenever activeTabIdx is out of range, e.g. -1 or any index once projects is empty.
ProjectTab* activeTab(EditorState& state)
{
    const int i = state.activeTabIdx;
    return i >= 0 && i < int(state.projects.size()) ? &state.projects[i] : nullptr;
}

const ProjectTab* activeTab(const EditorState& state)
{
    const int i = state.activeTabIdx;
    return i >= 0 && i < int(state.projects.size()) ? &state.projects[i] : nullptr;
}

// Checks every tab except the active one, whose record may still carry the id of the live
// document.
bool heldByAnotherTab(const EditorState& state, const QString& id)
{
    for (int i = 0; i < int(state.projects.size()); ++i)
        if (i != state.activeTabIdx && state.projects[i].projectId == id)
            return true;
    return false;
}

// 0xffffffff is opaque white in premultiplied ARGB, so the layer composites as a solid white base.
Layer whiteBackground(int w, int h)
{
    Layer background("Background", w, h);
    background.canvas.fill(0xffffffff);
    return background;
}

// A new live document that belongs to no tab yet: what every path does before its tab is made.
void resetDocument(EditorState& state, int w, int h, std::vector<Layer> layers)
{
    state.docW = w;
    state.docH = h;
    state.layers = std::move(layers);
    state.activeLayerIdx = 0;
    state.selectedLayerIdxs = {0};
    // An empty history with historyIdx -1: each caller pushes the first entry itself once the new
    // document is drawn.
    state.history.clear();
    state.historyIdx = -1;
    state.selection.reset();
    state.editingMask = false;
    _dropUnfinishedGestures(state);
    state._projectFile.clear();
    state._placeholder = false;
    state._beforeSnapshot = Surface();
    state._showingBefore = false;
    notify(state, Kind::Selection);
}

bool tabNamed(const EditorState& state, const QString& name)
{
    return std::any_of(state.projects.begin(), state.projects.end(), [&](const ProjectTab& t) { return t.name == name; });
}

// Appends an active tab for the live document; its project id is left for the store to give.
void appendActiveTab(EditorState& state, const QString& name)
{
    // The new tab's projectId stays empty and wsActiveProjectId is cleared, so _liveProjectId
    // gives no id instead of the previous document's.
    ProjectTab tab;
    tab.name = name;
    state.projects.push_back(std::move(tab));
    state.activeTabIdx = int(state.projects.size()) - 1;
    state.wsActiveProjectId.clear();
}

Surface renderFlattened(EditorState& source)
{
    // A null surface when the document size is outside 1..kMaxSurfaceSide; callers treat that as
    // nothing to write back.
    Surface render(source.docW, source.docH);
    if (render.isNull())
        return render;
    Canvas2D canvas(render);
    _drawLayers(source, canvas, false);
    return render;
}

Surface renderFlattened(const ProjectTab& tab)
{
    // A throwaway state holding only the parked size and layers, so the live document is left
    // untouched.
    EditorState parked;
    parked.docW = tab.docW;
    parked.docH = tab.docH;
    parked.layers = tab.layers;
    return renderFlattened(parked);
}

void writeBackInto(Layer& layer, const Surface& render)
{
    layer.canvas = render;
    // The source is what the next edit of the source starts from.
    if (layer.isSmartObject)
        layer._smartOriginal = render;
}

// Writes a closing source tab's picture into the layer it came from. True when written.
bool writeBackSmartObjectSource(EditorState& state, int closing)
{
    const ProjectTab& tab = state.projects[closing];
    const auto ref = tab._smartObjectRef;
    // A reference to the closing tab itself, or to an index past the end, gives no write-back.
    if (!ref || ref->tabIdx == closing || ref->tabIdx < 0 || ref->tabIdx >= int(state.projects.size()))
        return false;
    const bool targetIsLive = ref->tabIdx == state.activeTabIdx;
    // The parked record of the active tab is stale; the live layers are the ones that count.
    std::vector<Layer>& targetLayers = targetIsLive ? state.layers : state.projects[ref->tabIdx].layers;
    const auto target = std::find_if(targetLayers.begin(), targetLayers.end(), [&](const Layer& l) { return l.id == ref->layer; });
    if (target == targetLayers.end()) {
        toast(state, "The smart object's layer is gone; its source edits were not applied");
        return false;
    }
    // The closing tab's layers are the live ones when it is active; otherwise its parked record is
    // current.
    const Surface render = closing == state.activeTabIdx ? renderFlattened(state) : renderFlattened(tab);
    if (render.isNull())
        return false;
    writeBackInto(*target, render);
    // Only a live target is redrawn and gets an undo entry; a parked target shows the new pixels
    // when it is next restored.
    if (targetIsLive) {
        notify(state, Kind::LayersPanel);
        composite(state);
        pushHistory(state, "Update Smart Object");
    }
    return true;
}

// References are tab indices: they follow the tabs that stay, and die with the tab they named.
void forgetClosedTab(EditorState& state, int closed)
{
    // Example: closing tab 2 when references name tabs 1, 2 and 4 leaves 1, none and 3.
    for (ProjectTab& tab : state.projects) {
        if (!tab._smartObjectRef)
            continue;
        if (tab._smartObjectRef->tabIdx == closed)
            tab._smartObjectRef.reset();
        else if (tab._smartObjectRef->tabIdx > closed)
            --tab._smartObjectRef->tabIdx;
    }
}

} // namespace

QString _nextUntitledName(EditorState& state)
{
    QString name;
    // The counter only grows, skipping names in use: with the counter at 2 and a tab already named
    // "Untitled 3", this gives "Untitled 4".
    do
        name = "Untitled " + QString::number(++state._tabCounter);
    while (tabNamed(state, name));
    return name;
}

QString _liveProjectId(const EditorState& state)
{
    const ProjectTab* tab = activeTab(state);
    if (!tab)
        return state.wsActiveProjectId;
    if (!tab->projectId.isEmpty())
        return tab->projectId;
    // state.wsActiveProjectId still names a parked document when a tab was made behind our back.
    return heldByAnotherTab(state, state.wsActiveProjectId) ? QString() : state.wsActiveProjectId;
}

void _setLiveProjectId(EditorState& state, const QString& id)
{
    if (ProjectTab* tab = activeTab(state))
        tab->projectId = id;
    state.wsActiveProjectId = id;
}

// History and selection are not copied, so a restored tab always starts over with a single "Open"
// history entry.
ProjectTab _snapshotProject(const EditorState& state)
{
    ProjectTab tab;
    const ProjectTab* active = activeTab(state);
    tab.name = active && !active->name.isEmpty() ? active->name : QStringLiteral("Untitled");
    tab.projectId = _liveProjectId(state);
    tab.docW = state.docW;
    tab.docH = state.docH;
    tab.layers = state.layers;
    tab.activeLayerIdx = state.activeLayerIdx;
    tab.zoom = state.zoom;
    tab.panX = state.panX;
    tab.panY = state.panY;
    tab.fgColor = state.fgColor;
    tab.bgColor = state.bgColor;
    tab._projectFile = state._projectFile;
    tab._placeholder = state._placeholder;
    tab._beforeSnapshot = state._beforeSnapshot;
    return tab;
}

void _parkLiveDocument(EditorState& state)
{
    // Pending warp and pending edit are settled first so their results are in the layers copied
    // below.
    if (state._settlePendingWarp)
        state._settlePendingWarp();
    _settlePendingEdit(state, PendingEditMoment::Replace);
    ProjectTab* tab = activeTab(state);
    if (!tab)
        return;
    ProjectTab parked = _snapshotProject(state);
    // The snapshot falls back to "Untitled" and carries no reference, so the tab's own name and
    // smart-object link are kept.
    parked.name = tab->name;
    parked._smartObjectRef = tab->_smartObjectRef;
    *tab = std::move(parked);
}

void _restoreProject(EditorState& state, const ProjectTab& tab)
{
    std::vector<Layer> layers = tab.layers;
    // An empty record still gets one layer, so the clamp below has the range 0..size-1 instead of
    // 0..-1.
    if (layers.empty())
        layers.push_back(whiteBackground(tab.docW, tab.docH));
    resetDocument(state, tab.docW, tab.docH, std::move(layers));
    state.activeLayerIdx = std::clamp(tab.activeLayerIdx, 0, int(state.layers.size()) - 1);
    state.selectedLayerIdxs = {state.activeLayerIdx};
    state.zoom = tab.zoom;
    state.panX = tab.panX;
    state.panY = tab.panY;
    state.wsActiveProjectId = tab.projectId;
    state._projectFile = tab._projectFile;
    state._beforeSnapshot = tab._beforeSnapshot;

    updateCanvasSize(state);
    notify(state, Kind::LayersPanel);
    composite(state);
    notify(state, Kind::HistoryPanel);
    notify(state, Kind::QuickFxPanel);
    updateTransform(state);
    setFgColor(state, tab.fgColor.isEmpty() ? QStringLiteral("#ffffff") : tab.fgColor);
    setBgColor(state, tab.bgColor.isEmpty() ? QStringLiteral("#000000") : tab.bgColor);
    // The placeholder flag is set after pushHistory, so the restored value stands whatever the
    // "Open" entry did to it.
    pushHistory(state, "Open");
    // Parking and restoring is no edit.
    state._placeholder = tab._placeholder;
}

void newTab(EditorState& state)
{
    // With no tabs or no layers there is no live document worth parking.
    if (!state.projects.empty() && !state.layers.empty())
        _parkLiveDocument(state);
    const QString name = _nextUntitledName(state);
    resetDocument(state, 1200, 800, {});
    state.layers.push_back(whiteBackground(1200, 800));
    appendActiveTab(state, name);
    if (!state.editorShown)
        launchEditor(state);

    updateCanvasSize(state);
    notify(state, Kind::LayersPanel);
    composite(state);
    pushHistory(state, "New Document");
    zoomFit(state);
    notify(state, Kind::QuickFxPanel);
    setTool(state, "move");
    notify(state, Kind::Tabs);
    toast(state, "New project: " + name);
}

void switchTab(EditorState& state, int index)
{
    // Switching to the active tab would park and restore it again, dropping its history, so it is
    // ignored.
    if (index == state.activeTabIdx || index < 0 || index >= int(state.projects.size()))
        return;
    _parkLiveDocument(state);
    state.activeTabIdx = index;
    _restoreProject(state, state.projects[index]);
    notify(state, Kind::Tabs);
    setTool(state, "move");
}

void closeTab(EditorState& state, int index)
{
    if (index < 0 || index >= int(state.projects.size()))
        return;
    // Write-back runs before the erase, while the reference's tab index still names the right tab.
    if (writeBackSmartObjectSource(state, index))
        toast(state, "Smart object source updated");
    if (state.projects.size() == 1) {
        toast(state, "Cannot close the last tab");
        return;
    }
    const bool wasActive = index == state.activeTabIdx;
    state.projects.erase(state.projects.begin() + index);
    forgetClosedTab(state, index);
    if (wasActive) {
        // Example with four tabs: closing active index 3 makes index 2 active; closing active
        // index 1 makes the next tab, now at index 1, active.
        state.activeTabIdx = std::min(index, int(state.projects.size()) - 1);
        _restoreProject(state, state.projects[state.activeTabIdx]);
    } else if (index < state.activeTabIdx) {
        --state.activeTabIdx;
    }
    notify(state, Kind::Tabs);
}

void nextTab(EditorState& state)
{
    const int n = int(state.projects.size());
    // Wraps around: with three tabs, next from index 2 goes to 0, and previous from 0 goes to 2.
    if (n > 1)
        switchTab(state, (state.activeTabIdx + 1) % n);
}

void previousTab(EditorState& state)
{
    const int n = int(state.projects.size());
    if (n > 1)
        switchTab(state, (state.activeTabIdx + n - 1) % n);
}

bool renameTab(EditorState& state, int index, const QString& name)
{
    // Names are trimmed and an empty result is refused; duplicate names are allowed.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || index < 0 || index >= int(state.projects.size()))
        return false;
    state.projects[index].name = trimmed;
    notify(state, Kind::Tabs);
    return true;
}

void renameTabPrompt(EditorState& state, int index)
{
    if (index < 0 || index >= int(state.projects.size()))
        return;
    // A cancelled prompt returns no answer and leaves the name as it is.
    if (const auto answer = state.hooks->prompt("Rename tab:", state.projects[index].name))
        renameTab(state, index, *answer);
}

void editSmartObjectSource(EditorState& state)
{
    const Layer* layer = getActiveLayer(state);
    if (!layer || !layer->isSmartObject || !layer->_smartOriginal || layer->_smartOriginal->isNull())
        return;
    // With no tabs, an empty record becomes tab 0 so the live document has a slot to be parked
    // into and the reference a tab to name.
    if (state.projects.empty()) {
        state.projects.push_back(ProjectTab{});
        state.activeTabIdx = 0;
    }
    _parkLiveDocument(state);
    // `layer` points into state.layers; everything needed from it is read here, before
    // resetDocument replaces those layers.
    const ProjectTab::SmartObjectRef ref{state.activeTabIdx, layer->id};
    const QString name = QStringLiteral("\u25c8 ") + layer->name + " (Source)";
    Layer source;
    source.name = "Smart Object Source";
    source.canvas = *layer->_smartOriginal;
    const int w = source.width(), h = source.height();
    std::vector<Layer> layers;
    layers.push_back(std::move(source));
    resetDocument(state, w, h, std::move(layers));

    appendActiveTab(state, name);
    state.projects.back()._smartObjectRef = ref;
    // A source tab uses up an untitled number too, as a named tab does in _openTabForNextDocument.
    ++state._tabCounter;

    updateCanvasSize(state);
    notify(state, Kind::LayersPanel);
    composite(state);
    zoomFit(state);
    pushHistory(state, "Edit Smart Object");
    notify(state, Kind::Tabs);
    toast(state, QStringLiteral("Editing smart object source \u2014 close tab to apply changes back"));
}

void _openTabForNextDocument(EditorState& state, const QString& name)
{
    // The first tab adopts whatever is live; there is no record to park it into.
    if (state.projects.empty()) {
        appendActiveTab(state, name.isEmpty() ? QStringLiteral("Untitled") : name);
        notify(state, Kind::Tabs);
        return;
    }
    if (!state.layers.empty())
        _parkLiveDocument(state);
    if (name.isEmpty()) {
        appendActiveTab(state, _nextUntitledName(state));
    } else {
        // An explicitly named tab still uses up one untitled number.
        ++state._tabCounter;
        appendActiveTab(state, name);
    }
    notify(state, Kind::Tabs);
}

void openDocumentInNewTab(EditorState& state, DocumentReplacement document, const QString& name)
{
    // The tab is made first, so replaceDocument fills the new tab and the previous document stays
    // parked in its own tab.
    _openTabForNextDocument(state, name);
    replaceDocument(state, std::move(document));
}

} // namespace tc
