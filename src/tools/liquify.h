#pragma once

#include <QPointF>

namespace tc {

struct EditorState;

enum class LiquifyMode { Push, Bloat, Pinch };

// Liquify warps the active layer in place; its backup (`_liqBackup`) holds that layer's pixels as
// they were before the warp, by the layer's identity.

// Takes the backup of the active layer (choosing the tool, and a press on another layer).
void initLiquify(EditorState& state);
// One move of a drag from `_liqLastPt` to (x, y) with the options' mode, size and strength;
// remembers the point. Touches only the brush plus twice the displacement around it.
void liquifyPaint(EditorState& state, double x, double y);
// "✓ Apply": keeps the warp ("Liquify" in history when pixels changed), selects move.
void applyLiquify(EditorState& state);
// "✕ Cancel": puts the backed-up layer back exactly as it was, selects move.
void cancelLiquify(EditorState& state);
// Ends a pending warp without leaving the tool: records "Liquify" when the backed-up layer's
// pixels changed and drops the backup; a backup whose layer is gone is dropped.
void settleLiquify(EditorState& state);

} // namespace tc
