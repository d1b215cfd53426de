#pragma once

#include <QPointF>

#include <functional>

namespace tc {

struct EditorState;

// Opening a text layer for editing belongs to the text tool; other tools (the move tool's
// double-tap) reach it through this hook, which the text tool installs.
using TextLayerEditor = std::function<void(EditorState& state, int layerIndex)>;
void setTextLayerEditor(TextLayerEditor editor);
// Opens layer `layerIndex` for editing; false when no text tool is installed.
bool openTextLayerForEditing(EditorState& state, int layerIndex);
// Topmost visible, non-group text layer whose surface box holds the point; -1 when none.
int textLayerAt(const EditorState& state, QPointF p);

} // namespace tc
