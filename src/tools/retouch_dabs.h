#pragma once

#include <QPointF>
#include <QRect>

namespace tc {

class Surface;
struct EditorState;
struct Layer;

// One dab of a retouching tool at document point (x, y) on `layer`'s own pixels. Points map into
// the layer through its quick-effect scale and rotation (layerToDocument); sizes are document
// pixels and shrink or grow with the layer's scale. Each dab reads and writes only its own block
// of the layer and is confined to the selection's coverage when there is one. Returns the
// document area that may have changed (empty when nothing did); the caller asks for the redraw.

// Copies the composite at the dab's document points moved by `cloneOffset` into a hard-edged
// disc of diameter `size`, at `opacity`. Pixels whose source lies off the document stay.
QRect clonePaint(EditorState& state, Layer& layer, double x, double y, double size, double opacity);
// Blends each layer pixel of the disc with the composite at its own document point plus the
// clone offset, by 0.7 x (1 - d / R) at distance d from the centre (R the radius in layer
// pixels); RGB only, alpha kept. Pixels whose source lies off the document stay.
QRect healPaint(EditorState& state, Layer& layer, double x, double y, double size);
enum class ToneMode { Dodge, Burn };
// Lightens (dodge) or darkens (burn) each channel c by c x f, f = strength / 100 x (1 - d / r).
QRect dodgeBurn(EditorState& state, Layer& layer, double x, double y, double size, double strength, ToneMode mode);
// Mixes in the block's stack blur of radius max(1, round(strength / 5)) by 1 - d / r, all four
// channels.
QRect blurBrushPaint(EditorState& state, Layer& layer, double x, double y, double size, double strength);
// Draws the square block around the previous point back at half alpha, moved by the whole-pixel
// displacement to the new point.
QRect smudgePaint(EditorState& state, Layer& layer, QPointF from, QPointF to, double size);

// Whether two surfaces hold the same pixels (cheap when they still share them): what a gesture
// compares to decide whether it recorded an edit.
bool samePixels(const Surface& a, const Surface& b);

// Where a document point lies in the layer's pixels, and the layer's scale (fx.scale / 100).
QPointF documentToLayer(const Layer& layer, QPointF doc);
double layerScale(const Layer& layer);

} // namespace tc
