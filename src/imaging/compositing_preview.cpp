/*
 * Runs the live compositing preview of one pixel layer. preview() opens a PendingEdit that holds
 * the layer's original Surface, registers it with the editor state, and asks the PreviewRunner to
 * rebuild the effects from that original. The runner hands each result to show(), which writes it
 * into the layer. putBack() restores the original only while the layer still shows m_shown, and it
 * must run before close(), which empties m_shown and m_pending. The PendingEdit's hooks either
 * restore the layer before a replacement, or record the preview in history before another edit is
 * recorded.
 */
#include "imaging/compositing_preview.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "imaging/compositing_tools.h"

namespace tc {

CompositingPreview::CompositingPreview(EditorState& state)
    : m_state(state), m_runner([this](Surface picture) { show(std::move(picture)); })
{
}

CompositingPreview::~CompositingPreview()
{
    // The pending edit's hooks capture `this`, so they are unregistered before the object goes
    // away.
    if (m_pending)
        setPendingEdit(m_state, nullptr);
}

void CompositingPreview::preview(const CompositingValues& v)
{
    Layer* layer = getActiveLayer(m_state);
    if (!layer || !layer->isPixelLayer())
        return;
    // A preview that belongs to another layer is put back before a new one is kept for this layer.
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
    // The outer optional records that the target was taken; the inner one is empty when there is
    // no layer below. Either way, the background mean is computed once per preview.
    if (v.colorMatch > 0 && !m_matchTarget)
        m_matchTarget.emplace(m_state.layers.size() >= 2 ? backgroundMean(m_state, m_state.activeLayerIdx, false)
                                                         : std::nullopt);
    const std::optional<Rgb8> match = v.colorMatch > 0 && m_matchTarget ? *m_matchTarget : std::nullopt;
    const Rgb8 tint = hexToRgb(v.tint.toStdString()).value_or(Rgb8{});
    // The job captures the original and the values by copy, so it never touches m_pending while it
    // runs.
    m_runner.request([original = m_pending->original, v, match, tint](const Work& work) {
        Surface s = original;
        // Stale values are dropped between the effects.
        if (v.defringe > 0)
            defringe(s, v.defringe);
        // Checked between effects, so a request that newer values have superseded stops early with
        // an empty Surface.
        if (work.cancelled())
            return Surface();
        if (v.feather > 0)
            softenEdges(s, v.feather);
        if (work.cancelled())
            return Surface();
        if (match)
            moveColoursToward(s, *match, v.colorMatch / 100.0, false);
        if (v.colorTint > 0)
            moveColoursToward(s, tint, v.colorTint / 20.0, false);
        if (work.cancelled())
            return Surface();
        if (v.edgeGlow > 0)
            s = withEdgeGlow(s, v.glow, 2.0 * v.edgeGlow);
        return s;
    });
}

void CompositingPreview::show(Surface picture)
{
    if (!m_pending)
        return;
    const int i = layerIndexOf(m_state, m_pending->layer);
    if (i < 0)
        return;
    Layer& layer = m_state.layers[size_t(i)];
    // Only a layer still showing the kept pixels or the last preview takes the new one.
    if (!layer.canvas.sharesPixelsWith(m_pending->original) && !layer.canvas.sharesPixelsWith(m_shown))
        return;
    layer.canvas = picture;
    m_shown = std::move(picture);
    composite(m_state);
}

void CompositingPreview::waitForPreview()
{
    m_runner.wait();
}

void CompositingPreview::apply()
{
    if (!m_pending)
        return;
    m_runner.wait();
    if (!m_pending)
        return;
    // close() unregisters the pending edit before pushHistory, so recording does not call
    // recordFirst again.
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
    // Nothing to do when no preview is open or it still belongs to the active layer.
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
    m_runner.drop();
    m_matchTarget.reset();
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
    // A layer that is gone or no longer active is restored, and the preview is dropped unrecorded.
    if (i < 0 || !active || active->id != m_pending->layer) {
        putBack();
        close();
        return;
    }
    // The edit being recorded builds on the preview: the preview is recorded first, as it was.
    Layer& layer = state.layers[size_t(i)];
    // The new edit's canvas is set aside while the preview is recorded as its own step, then put
    // back for the edit being recorded.
    Surface edited = layer.canvas;
    layer.canvas = m_shown;
    close();
    pushHistory(state, "Compositing");
    layer.canvas = edited;
}

} // namespace tc
