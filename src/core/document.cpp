#include "core/document.h"

#include "core/background_task.h"
#include "core/color.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/parallel.h"
#include "core/pending_edit.h"
#include "core/tabs.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tc {
namespace {

int idealRenderScale(double zoom)
{
    return std::clamp(int(std::ceil(zoom - 1e-9)), 2, 4);
}

// The typed value, the fallback for an empty, unreadable or zero one, and whether it had to be
// brought into 1..kMaxNewDocSide.
std::pair<int, bool> sizeField(const QString& text, int fallback)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v == 0)
        return {fallback, false};
    const int kept = int(std::clamp<qlonglong>(v, 1, kMaxNewDocSide));
    return {kept, kept != v};
}

void finishNewDocument(EditorState& state, const QString& label)
{
    updateCanvasSize(state);
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    zoomFit(state);
    pushHistory(state, label);
}

} // namespace

Layer _filledLayer(const QString& name, int w, int h, uint32_t argb, TaskProgress& progress)
{
    Layer layer(name, w, h);
    if (layer.canvas.isNull() || argb == 0) // new surfaces start transparent
        return layer;
    // In bands, so that a page of a few hundred megabytes reports how far it got.
    constexpr int kBand = 256;
    uint32_t* base = layer.canvas.bits();
    const int stride = layer.canvas.stride();
    for (int y0 = 0; y0 < h && !progress.cancelled(); y0 += kBand) {
        parallelFor(y0, std::min(h, y0 + kBand), [&](int a, int b) {
            for (int y = a; y < b; ++y)
                std::fill_n(base + size_t(y) * stride, w, argb);
        });
        progress.set(double(std::min(h, y0 + kBand)) / h);
    }
    return layer;
}

int renderScale(const EditorState& state)
{
    return state._renderScale.value_or(1);
}

void updateCanvasSize(EditorState& state)
{
    state._renderScale = 2;
    state._mainCache.reset(QSize(state.docW, state.docH));
    notify(state, DocumentChange::Kind::CanvasSize);
    updateTransform(state);
}

void updateTransform(EditorState& state)
{
    notify(state, DocumentChange::Kind::View);
    if (idealRenderScale(state.zoom) != renderScale(state))
        state.hooks->startTimer(EditorTimer::RenderScale, 100);
    else
        state.hooks->stopTimer(EditorTimer::RenderScale);
}

void onRenderScaleTimer(EditorState& state)
{
    const int ideal = idealRenderScale(state.zoom);
    if (ideal == renderScale(state))
        return;
    // The view draws the picture at device resolution whatever this scale is, and the
    // document-resolution picture does not depend on it: nothing needs drawing again.
    state._renderScale = ideal;
}

void zoomIn(EditorState& state)
{
    state.zoom = std::min(kMaxZoom, state.zoom * 1.25);
    updateTransform(state);
}

void zoomOut(EditorState& state)
{
    state.zoom = std::max(kMinZoom, state.zoom / 1.25);
    updateTransform(state);
}

void zoom100(EditorState& state)
{
    state.zoom = 1;
    state.panX = state.panY = 0;
    updateTransform(state);
}

void zoomFit(EditorState& state)
{
    const QSize area = state.hooks->canvasAreaSize();
    state.zoom = std::min({(area.width() - 40.0) / state.docW, (area.height() - 40.0) / state.docH, 1.0});
    // A very large document may fit only below the wheel's lower bound; an area too small to
    // leave any room still gives a usable zoom.
    if (!(state.zoom > 0))
        state.zoom = kMinZoom;
    state.panX = state.panY = 0;
    updateTransform(state);
}

void replaceDocument(EditorState& state, DocumentReplacement r)
{
    if (state._settlePendingWarp)
        state._settlePendingWarp();
    _settlePendingEdit(state, PendingEditMoment::Replace);
    state.docW = r.docW;
    state.docH = r.docH;
    state.layers = std::move(r.layers);
    state.activeLayerIdx = std::clamp(r.activeLayerIdx, 0, std::max(0, int(state.layers.size()) - 1));
    state.selectedLayerIdxs = {state.activeLayerIdx};
    state.history.clear();
    state.historyIdx = -1;
    state.editingMask = false;
    _dropUnfinishedGestures(state);
    state._projectFile.clear();
    // The comparison belongs to the picture it was taken of; an opened image takes a new one.
    state._beforeSnapshot = Surface();
    state._showingBefore = false;
    if (r.clearSelection) {
        state.selection.reset();
        notify(state, DocumentChange::Kind::Selection);
    }
    if (!state.editorShown)
        launchEditor(state);
    finishNewDocument(state, r.historyLabel);
}

void createNewDoc(EditorState& state, const NewDocFields& fields)
{
    const auto [w, wClamped] = sizeField(fields.width, 1200);
    const auto [h, hClamped] = sizeField(fields.height, 800);
    const bool clamped = wClamped || hClamped;
    const NewDocBackground fill = fields.background;
    // A large white page takes a while to fill; the worker makes it.
    auto made = std::make_shared<Layer>();
    BackgroundTask task;
    task.label = QString("Creating a %1 \u00d7 %2 document\u2026").arg(w).arg(h);
    task.work = [made, w = w, h = h, fill](TaskProgress& progress) {
        const uint32_t argb = fill == NewDocBackground::White ? 0xffffffff : fill == NewDocBackground::Black ? 0xff000000 : 0;
        *made = _filledLayer("Background", w, h, argb, progress);
    };
    task.finish = [&state, made, clamped] {
        if (made->canvas.isNull()) {
            toast(state, "Not enough memory for a document of this size");
            return;
        }
        if (!state.layers.empty())
            _parkLiveDocument(state);
        state.docW = made->width();
        state.docH = made->height();
        state.layers.clear();
        state.history.clear();
        state.historyIdx = -1;
        state.selection.reset();
        state.editingMask = false;
        _dropUnfinishedGestures(state);
        notify(state, DocumentChange::Kind::Selection);
        state.layers.push_back(std::move(*made));
        state.activeLayerIdx = 0;
        state.selectedLayerIdxs = {0};

        ProjectTab tab;
        tab.name = _nextUntitledName(state);
        state.projects.push_back(std::move(tab));
        state.activeTabIdx = int(state.projects.size()) - 1;
        state.wsActiveProjectId.clear(); // a new document gets its own record at its first save
        state._projectFile.clear();
        _parkLiveDocument(state);

        finishNewDocument(state, "New Document");
        notify(state, DocumentChange::Kind::Tabs);
        if (clamped)
            toast(state, QString("Sizes are limited to 1\u2013%1 px: created %2 \u00d7 %3")
                             .arg(kMaxNewDocSide)
                             .arg(state.docW)
                             .arg(state.docH));
    };
    runTask(state, std::move(task));
}

void _dropUnfinishedGestures(EditorState& state)
{
    // FIXME: the free transform, the crop box and the pen-crop points join here once the state
    // holds them.
    state.lassoPoints.clear();
    state._lastPaintPoint.reset();
    state._liqBackup.reset();
    state._liqLastPt.reset();
    notify(state, DocumentChange::Kind::Overlays);
}

void launchEditor(EditorState& state)
{
    state.editorShown = true;
    notify(state, DocumentChange::Kind::EditorShown);
    if (state.layers.empty()) {
        Layer background("Background", state.docW, state.docH);
        background.canvas.fill(0xffffffff);
        state.layers.push_back(std::move(background));
        state.activeLayerIdx = 0;
        state.selectedLayerIdxs = {0};
        updateCanvasSize(state);
        notify(state, DocumentChange::Kind::LayersPanel);
        composite(state);
        pushHistory(state, "New Document");
        zoomFit(state);
        state._placeholder = true;
    }
    setTool(state, "move");
    setFgColor(state, "#ffffff");
    notify(state, DocumentChange::Kind::QuickFxPanel);
    if (state.projects.empty()) {
        state.projects.push_back(ProjectTab{});
        state.activeTabIdx = 0;
        notify(state, DocumentChange::Kind::Tabs);
    }
    state.hooks->startTimer(EditorTimer::LaunchRulers, 100);
}

} // namespace tc
