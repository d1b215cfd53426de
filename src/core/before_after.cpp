/*
 * Keeps the before picture, reusing the sole layer's pixels when there is one, and switches it in
 * and out of view, asking for an overlay redraw only when the flag actually changes.
 */
#include "core/before_after.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"

namespace tc {

void _saveBeforeSnapshot(EditorState& state)
{
    // A freshly opened image is one plain layer: its pixels are the picture, shared.
    Surface picture = _soleLayerPicture(state);
    // With no sole-layer picture, every layer is drawn into a fresh surface of the document's size
    // instead.
    if (picture.isNull()) {
        picture = Surface(state.docW, state.docH);
        Canvas2D c(picture);
        _drawLayers(state, c, false);
    }
    state._beforeSnapshot = std::move(picture);
    state._showingBefore = false;
}

void showBefore(EditorState& state)
{
    if (state._beforeSnapshot.isNull()) {
        toast(state, "No original to compare \u2014 open an image first");
        return;
    }
    if (state._showingBefore)
        return;
    state._showingBefore = true;
    notify(state, DocumentChange::Kind::Overlays);
}

void showAfter(EditorState& state)
{
    if (!state._showingBefore)
        return;
    state._showingBefore = false;
    notify(state, DocumentChange::Kind::Overlays);
}

} // namespace tc
