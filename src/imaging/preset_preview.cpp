/*
 * Runs an effect preset as a live preview on one layer. start keeps the layer's pixels in a
 * registered PendingEdit and snapshots the document. show rewrites the region from those kept
 * pixels at the current intensity and holds the result in m_shown. Later steps compare m_shown
 * with the layer to tell whether it still shows the preview. Every ending (commit, cancel, or the
 * edit's callbacks when another edit is recorded or the document is replaced) passes through
 * close, which unregisters the edit and runs ended.
 */
#include "imaging/preset_preview.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "imaging/effect_presets.h"
#include "imaging/filter_commands.h"

#include <algorithm>

namespace tc {

PresetPreview::PresetPreview(EditorState& state) : m_state(state) {}

PresetPreview::~PresetPreview()
{
    // Unregisters only an edit that is still this one. The layer's pixels are left as they are.
    if (m_pending && pendingEdit(m_state) == m_pending)
        setPendingEdit(m_state, nullptr);
}

bool PresetPreview::start(std::string_view presetId)
{
    const EffectPreset* preset = findEffectPreset(presetId);
    if (!preset)
        return false;
    const Layer* layer = getActiveLayer(m_state);
    if (!layer) {
        toast(m_state, "No active layer");
        return false;
    }
    if (m_pending)
        cancel(true);
    QRect region;
    // Non-pixel layers and null canvases leave the region empty, so the check below rejects them.
    if (layer->isPixelLayer() && !layer->canvas.isNull())
        region = m_state.selection ? selectionRegion(*m_state.selection, layer->x, layer->y, layer->canvas.size())
                                   : layer->canvas.rect();
    if (region.isEmpty()) {
        toast(m_state, "Nothing to apply to");
        return false;
    }
    // Another panel's preview is settled as the edit it is before this one starts.
    _settlePendingEdit(m_state, PendingEditMoment::Record);
    // Created after the settle, so that settling cannot reach this preview.
    m_pending = std::make_shared<PendingEdit>();
    m_pending->layer = layer->id;
    m_pending->original = layer->canvas;
    // Both callbacks capture this. The destructor unregisters the edit so they cannot outlive the
    // object.
    m_pending->beforeRecord = [this](EditorState& s) { recordFirst(s); };
    m_pending->beforeReplace = [this](EditorState&) { cancel(true); };
    setPendingEdit(m_state, m_pending);
    m_preset = preset;
    m_region = region;
    m_intensity = 100;
    // Taken after the settle, so the snapshot already contains any edit that was just recorded.
    m_layersBefore = m_state.layers;
    m_docW = m_state.docW, m_docH = m_state.docH, m_activeBefore = m_state.activeLayerIdx;
    show();
    return true;
}

void PresetPreview::setIntensity(int percent)
{
    if (!m_pending)
        return;
    m_intensity = std::clamp(percent, 0, 100);
    show();
}

void PresetPreview::show()
{
    const int i = layerIndexOf(m_state, m_pending->layer);
    Layer* layer = i < 0 ? nullptr : &m_state.layers[size_t(i)];
    // The layer changed under the preview without being recorded: leave it as it is.
    if (!layer || (!m_shown.isNull() && !layer->canvas.sharesPixelsWith(m_shown))) {
        close();
        return;
    }
    m_shown = Surface(); // so that the layer's pixels are written in place
    // Always from the kept pixels, so moving the bar from 80 to 40 never stacks the effect twice.
    applyEffectPreset(m_pending->original, layer->canvas, m_region, *m_preset, m_intensity);
    m_shown = layer->canvas;
    composite(m_state, documentRectOf(*layer, m_region));
}

void PresetPreview::commit()
{
    if (!m_pending)
        return;
    // Copied before close, which clears m_preset.
    const QString name = QString::fromUtf8(m_preset->name.data(), qsizetype(m_preset->name.size()));
    close();
    // Pushed after close, so no pending edit is registered when the entry is made.
    pushHistory(m_state, "Preset: " + name);
    toast(m_state, "Applied: " + name);
}

void PresetPreview::cancel(bool silent)
{
    if (!m_pending) {
        // Even with no preview running, ended still runs so the bar hides.
        if (ended)
            ended();
        return;
    }
    putBack();
    close();
    if (!silent)
        toast(m_state, "Preset cancelled");
}

void PresetPreview::putBack()
{
    const int i = layerIndexOf(m_state, m_pending->layer);
    if (i < 0)
        return;
    Layer& layer = m_state.layers[size_t(i)];
    // A layer whose pixels were replaced meanwhile keeps what it has.
    if (layer.canvas.sharesPixelsWith(m_shown)) {
        layer.canvas = m_pending->original;
        composite(m_state, documentRectOf(layer, m_region));
    }
}

void PresetPreview::close()
{
    if (pendingEdit(m_state) == m_pending)
        setPendingEdit(m_state, nullptr);
    m_pending.reset();
    m_preset = nullptr;
    m_shown = Surface();
    m_layersBefore.clear();
    if (ended)
        ended();
}

void PresetPreview::recordFirst(EditorState& state)
{
    const LayerId id = m_pending->layer;
    if (layerIndexOf(state, id) < 0) {
        close(); // the edit deletes the layer: the preview goes with it
        return;
    }
    // The entry holds the document as the preview left it, before the edit being recorded.
    std::vector<Layer> before = std::move(m_layersBefore);
    for (Layer& l : before)
        if (l.id == id)
            l.canvas = m_shown;
    const QString name = QString::fromUtf8(m_preset->name.data(), qsizetype(m_preset->name.size()));
    // Kept before close, which clears the preset and the snapshot fields.
    const int docW = m_docW, docH = m_docH, active = m_activeBefore;
    close();
    const int liveW = state.docW, liveH = state.docH, liveActive = state.activeLayerIdx;
    // The snapshot is swapped in only for pushHistory. The live layers and sizes then come back,
    // so the edit being recorded proceeds on the document as it is now.
    std::vector<Layer> live = std::exchange(state.layers, std::move(before));
    state.docW = docW, state.docH = docH, state.activeLayerIdx = active;
    pushHistory(state, "Preset: " + name);
    state.layers = std::move(live);
    state.docW = liveW, state.docH = liveH, state.activeLayerIdx = liveActive;
}

} // namespace tc
