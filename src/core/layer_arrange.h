#pragma once

#include <string_view>

namespace tc {

struct EditorState;

// Aligning and arranging the selected layers (not groups, in the order they were selected) by
// their visual boxes. Each changes only positions and quick-effect scales and records one entry.

// "left", "centerH", "right", "top", "centerV" or "bottom": one layer to the document, several
// to the union of their boxes.
void alignLayers(EditorState& state, std::string_view mode);

// "h" (rows), "v" (columns) or "grid": every layer scaled to fit its cell (never above 100 %, never
// below 1 %) and centred in it, in selection order.
void distributeLayers(EditorState& state, std::string_view mode);

// The advanced arrangement's choices; they last for the run.
struct DistributeAlignOptions {
    char axis = 'h';                  // 'h' or 'v': the primary axis
    std::string_view align = "start"; // "start", "center", "end" or "none" across it
    std::string_view spacing = "gaps"; // "gaps" (equal gaps) or "edges" (equal steps of starts)
};

// Sorts the layers by position along the axis, shrinks them all when they do not fit, spaces
// them along the axis and aligns them across it. False when refused.
bool distributeAlignAdvanced(EditorState& state, const DistributeAlignOptions& options);

// Multi-select mode: a plain click on a layer row then adds or removes it, as Ctrl does.
void _toggleMultiSelect(EditorState& state);

} // namespace tc
