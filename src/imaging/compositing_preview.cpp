#include "imaging/compositing_preview.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "imaging/compositing_tools.h"

namespace tc {

CompositingPreview::CompositingPreview(EditorState& state) : m_state(state) {}

CompositingPreview::~CompositingPreview()
{
    if (m_pending)
        setPendingEdit(m_state, nullptr);
}

void CompositingPreview::preview(const CompositingValues& v)
{
    Layer* layer = getActiveLayer(m_state);
    if (!layer || !layer->isPixelLayer())
        return;
    if (m_pending && m_pending->layer != layer->id) {
        putBack();
        close();
    }
    if (!m_pending) {
        m_pending = std::make_shared<PendingEdit>();
        m_pending->layer = layer->id;
        m_pending->original = layer->canvas;
        m_pending->beforeRecord = [this](EditorState& s) { recordFirst(s); };
        m_pending->beforeReplace = [this](EditorState&) {
            putBack();
            close();
        };
        setPendingEdit(m_state, m_pending);
    }
    Surface s = m_pending->original;
    if (v.defringe > 0)
        defringe(s, v.defringe);
    if (v.feather > 0)
        softenEdges(s, v.feather);
    if (v.colorMatch > 0 && m_state.layers.size() >= 2)
        if (const auto target = backgroundMean(m_state, m_state.activeLayerIdx, false))
            moveColoursToward(s, *target, v.colorMatch / 100.0, false);
    if (v.colorTint > 0)
        moveColoursToward(s, hexToRgb(v.tint.toStdString()).value_or(Rgb8{}), v.colorTint / 20.0, false);
    if (v.edgeGlow > 0)
        s = withEdgeGlow(s, v.glow, 2.0 * v.edgeGlow);
    layer->canvas = s;
    m_shown = s;
    composite(m_state);
}

void CompositingPreview::apply()
{
    if (!m_pending)
        return;
    close();
    pushHistory(m_state, "Compositing");
    toast(m_state, "Compositing applied");
}

void CompositingPreview::reset()
{
    if (!m_pending)
        return;
    putBack();
    close();
    composite(m_state);
    toast(m_state, "Compositing reset");
}

void CompositingPreview::activeLayerChanged()
{
    const Layer* active = getActiveLayer(m_state);
    if (!m_pending || (active && active->id == m_pending->layer))
        return;
    putBack();
    close();
    composite(m_state);
}

void CompositingPreview::putBack()
{
    const int i = layerIndexOf(m_state, m_pending->layer);
    // A layer that no longer shows the preview (restored from history, replaced) keeps what it has.
    if (i >= 0 && m_state.layers[size_t(i)].canvas.sharesPixelsWith(m_shown))
        m_state.layers[size_t(i)].canvas = m_pending->original;
}

void CompositingPreview::close()
{
    setPendingEdit(m_state, nullptr);
    m_pending.reset();
    m_shown = Surface();
    if (ended)
        ended();
}

void CompositingPreview::recordFirst(EditorState& state)
{
    const Layer* active = getActiveLayer(state);
    const int i = layerIndexOf(state, m_pending->layer);
    if (i < 0 || !active || active->id != m_pending->layer) {
        putBack();
        close();
        return;
    }
    // The edit being recorded builds on the preview: the preview is recorded first, as it was.
    Layer& layer = state.layers[size_t(i)];
    Surface edited = layer.canvas;
    layer.canvas = m_shown;
    close();
    pushHistory(state, "Compositing");
    layer.canvas = edited;
}

} // namespace tc
