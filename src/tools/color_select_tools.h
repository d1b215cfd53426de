#pragma once

namespace tc {

struct EditorState;

// The magic wand's click at document point (x, y): a flood fill of the active layer's own pixels
// from the pixel under the point (Tolerance x 3 as the RGBA distance), made a coverage selection
// whose rectangle is the joined pixels' box carried into the document, combined by the options'
// Mode and Feather. False, with nothing changed, when the point is off the layer.
bool magicWandSelect(EditorState& state, double x, double y);

} // namespace tc
