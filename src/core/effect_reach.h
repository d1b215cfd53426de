#pragma once

#include <QMargins>
#include <QRect>

namespace tc {

struct EditorState;
struct Layer;

// How far a layer's drawing reaches past its own pixels on each side, in document pixels: its
// quick-effect outline and drop shadow (offset and blur), or for a styled layer what the styled
// reach reports. A change of the layer's pixels changes the picture that much further out.
QMargins layerEffectReach(const Layer& layer);

// Reports how far a styled layer's drawing (shadows, glows, strokes) reaches past its pixels;
// registered beside the styled-layer renderer. While a renderer is registered without a reach,
// an edit of a styled layer redraws the whole document.
using StyledLayerReach = QMargins (*)(const Layer& layer);
void setStyledLayerReach(StyledLayerReach reach);

// The document area whose picture changes when the layer's pixels, or its mask's, change inside
// `layerPixels` (layer coordinates): mapped through the layer's position, quick-effect scale and
// rotation, and widened by its effect reach.
QRect layerRedrawRect(const Layer& layer, QRect layerPixels);

// Asks for the redraw of what a change of the layer's pixels (or mask) inside `layerPixels`
// affects. Every partial edit (brush dabs, Fill, Delete and later tools) redraws through this.
void compositeLayerArea(EditorState& state, const Layer& layer, QRect layerPixels);

} // namespace tc
