/*
 * Previews a look on one layer reversibly: open() keeps the layer's canvas as the backup, and
 * pick, setIntensity and setBefore each call show(). show() either puts the backup back on the
 * layer or renders the chosen look from the backup into a second surface placed there. apply()
 * keeps the rendered surface and records history, cancel() restores the backup, and both close the
 * preview, so show(), apply() and cancel() do nothing afterwards.
 */
#include "imaging/look_preview.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "imaging/filter_commands.h"
#include "imaging/look_library.h"

#include <algorithm>

namespace tc {

LookPreview::LookPreview(EditorState& state, LookLibrary& library, LayerId layer, Surface backup)
    : m_state(state), m_library(library), m_layer(layer), m_backup(std::move(backup))
{
}

std::unique_ptr<LookPreview> LookPreview::open(EditorState& state, LookLibrary& library)
{
    const Layer* layer = getActiveLayer(state);
    if (!layer || !layer->isPixelLayer() || layer->canvas.isNull()) {
        toast(state, "Select a layer first");
        return nullptr;
    }
    return std::unique_ptr<LookPreview>(new LookPreview(state, library, layer->id, layer->canvas));
}

void LookPreview::pick(const QString& id)
{
    m_selected = id;
    show(m_before);
}

void LookPreview::setIntensity(int percent)
{
    m_intensity = std::clamp(percent, 0, 100);
    show(m_before);
}

void LookPreview::setBefore(bool before)
{
    m_before = before;
    show(m_before);
}

void LookPreview::show(bool before)
{
    // The layer is found by id each time, so a layer that is gone makes this do nothing.
    const int i = layerIndexOf(m_state, m_layer);
    if (!m_open || i < 0)
        return;
    Layer& layer = m_state.layers[size_t(i)];
    // No look is drawn for "orig", for the before view or for an id the library does not know.
    const auto look = m_selected == "orig" || before ? nullptr : m_library.table(m_selected);
    if (!look) {
        // The rendered surface moves into m_spare, so the next look can reuse its memory.
        if (!layer.canvas.sharesPixelsWith(m_backup))
            m_spare = std::exchange(layer.canvas, m_backup);
    } else {
        if (layer.canvas.sharesPixelsWith(m_backup))
            layer.canvas = m_spare.size() == m_backup.size() ? std::exchange(m_spare, Surface()) : Surface(m_backup.width(), m_backup.height());
        applyLook(m_backup, layer.canvas, *look, float(m_intensity / 100.0));
    }
    composite(m_state, documentRectOf(layer, layer.canvas.rect()));
}

void LookPreview::apply()
{
    if (!m_open)
        return;
    if (m_selected == "orig") {
        cancel();
        return;
    }
    // Renders the look even when the before view was showing.
    show(false);
    m_open = false;
    m_backup = m_spare = Surface();
    pushHistory(m_state, "LUT: " + m_library.nameOf(m_selected).value_or("Custom"));
}

void LookPreview::cancel()
{
    if (!m_open)
        return;
    show(true);
    m_open = false;
    m_backup = m_spare = Surface();
}

} // namespace tc
