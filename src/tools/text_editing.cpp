/*
 * Keeps one process-wide callback that opens a text layer for editing, and finds text layers under
 * a document point. openTextLayerForEditing returns false until setTextLayerEditor has installed a
 * callback.
 */
#include "tools/text_editing.h"

#include "core/editor_state.h"

#include <QRectF>

namespace tc {
namespace {

TextLayerEditor& editor()
{
    static TextLayerEditor e;
    return e;
}

} // namespace

void setTextLayerEditor(TextLayerEditor e)
{
    editor() = std::move(e);
}

bool openTextLayerForEditing(EditorState& state, int layerIndex)
{
    if (!editor())
        return false;
    editor()(state, layerIndex);
    return true;
}

int textLayerAt(const EditorState& state, QPointF p)
{
    // The lowest index whose box contains the point wins.
    for (int i = 0; i < int(state.layers.size()); ++i) {
        const Layer& l = state.layers[size_t(i)];
        if (l.visible && !l.isGroup && l.isText() && QRectF(l.x, l.y, l.width(), l.height()).contains(p))
            return i;
    }
    return -1;
}

} // namespace tc
