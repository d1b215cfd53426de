#pragma once

#include <QRectF>
#include <QTransform>

namespace tc {

struct EditorState;
struct Layer;

// The layer's visual box: its surface scaled by the quick-effect scale about the surface centre
// (rotation not included). Handles, bounds, alignment and distribution work on it.
QRectF visualBox(const Layer& layer);

// Positions that put the visual box's left (top) edge at `v`, rounded to whole pixels.
double xForVisualLeft(const Layer& layer, double v);
double yForVisualTop(const Layer& layer, double v);

// The bottom layer when it is named "Background": protected from accidental moves.
bool isBackgroundLayer(const EditorState& state, int index);

// The quick-effect scale and rotation of `layer` about `centre` (document coordinates): how the
// layer's pixels are shown once placed with their surface centre there.
QTransform quickEffectTransform(const Layer& layer, QPointF centre);

} // namespace tc
