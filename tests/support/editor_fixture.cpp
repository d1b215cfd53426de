/*
 * Builds the shared editor fixture. makeDocument swaps in a document through replaceDocument,
 * leaving one history entry, and clears the recorded hooks. Tests can then read the picture either
 * by compositing every layer afresh or from the cached main area.
 */
#include "support/editor_fixture.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/document.h"

namespace tc::test {

QStringList historyLabels(const EditorState& state)
{
    QStringList labels;
    for (const HistoryEntry& e : state.history)
        labels << e.label;
    return labels;
}

void EditorFixture::makeDocument(int w, int h, std::vector<Layer> layers)
{
    DocumentReplacement r;
    r.docW = w;
    r.docH = h;
    r.layers = std::move(layers);
    r.historyLabel = "New Document";
    replaceDocument(state, std::move(r));
    // Clearing after the replacement drops its own toasts and changes, so each test sees only what
    // it caused.
    hooks.toasts.clear();
    hooks.changes.clear();
}

Layer EditorFixture::solidLayer(const QString& name, int w, int h, uint32_t argb, double x, double y)
{
    Layer l(name, w, h);
    // Fills the whole canvas with one ARGB value, then places the layer at (x, y) in the document.
    l.canvas.fill(argb);
    l.x = x;
    l.y = y;
    return l;
}

Surface EditorFixture::fullRender()
{
    Surface out(state.docW, state.docH);
    Canvas2D c(out);
    _drawLayers(state, c, false);
    return out;
}

Surface EditorFixture::readBack()
{
    // Reads the whole document area back from the state rather than compositing it again.
    return _readMainArea(state, 0, 0, state.docW, state.docH);
}

} // namespace tc::test
