#pragma once

namespace tc {

struct EditorState;

// The gradient tool's release: from the foreground colour at (x0, y0) to the background colour,
// "linear" towards (x1, y1) or "radial" out to the distance of (x1, y1), at the options'
// Opacity, over fillAreaInLayer (the selection's bounding rectangle, not its shape). A gradient
// of zero length paints nothing but still records "Gradient". Nothing without a drawable layer.
void drawGradient(EditorState& state, double x0, double y0, double x1, double y1);

} // namespace tc
