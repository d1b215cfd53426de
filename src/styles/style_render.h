#pragma once

#include "core/surface.h"

namespace tc {

class Canvas2D;
struct EditorState;
struct Layer;

// Draws a layer that has styles onto `target` (whose transform maps document pixels to its
// device): the passes under it, the layer itself with its opacity, blend mode and tone filter,
// then the passes over it. `image` is the layer's picture whose top-left lies at (docX, docY).
// With `fast` only the layer itself is drawn. The passes are kept in the state's style cache,
// per layer, and made again only when the picture or the styles change.
void drawStyledLayer(EditorState& state, Canvas2D& target, const Layer& layer, const Surface& image, double docX,
                     double docY, bool fast);

// How far outside its pixels a layer's styles draw (0 without styles), in document pixels: for the
// compositor's partial-redraw reach of styled layers.
double layerStyleReach(const Layer& layer);

// Bytes the state's style cache holds, and how many times it made a layer's passes.
struct StyleCacheStats {
    size_t bytes = 0;
    long long builds = 0;
};
StyleCacheStats styleCacheStats(const EditorState& state);

// Installs the renderer with the compositor and the styles' reading and writing with the
// project file; wherever layers are drawn or projects read, this has been called first.
void registerLayerStyles();

} // namespace tc
