#include "tools/text_editing.h"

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

} // namespace tc
