#pragma once

#include "core/composite_cache.h"
#include "core/params.h"
#include "core/surface.h"

#include <QRect>

#include <array>
#include <string_view>

namespace tc {

class Canvas2D;
struct EditorState;
struct Layer;

// Asks for a redraw of `dirty` (document pixels; everything when empty). Requests within one
// display frame are coalesced into one _doComposite. Partial edits of a layer ask through
// compositeLayerArea (core/effect_reach.h), which adds what the layer's effects reach.
void composite(EditorState& state, QRect dirty = {});
// Redraws at once (everything when nothing is pending), dropping the pending request's flag.
void compositeNow(EditorState& state);
// One redraw: hands the frame's dirty region to the interface and marks the picture stale there.
//
// During a gesture the picture is never a mix of fast and full drawing: rectangles redrawn for
// a gesture keep effects and adjustments, unless the gesture redraws the whole picture (dragging
// a layer); then the whole picture takes the fast path until the gesture ends, and is redrawn in
// full at the first redraw after it.
void _doComposite(EditorState& state);
// Whether pictures are drawn on the fast path now (see _doComposite).
bool _drawsFast(const EditorState& state);
// The gesture ended: asks for the full redraw of a picture drawn on the fast path.
void _gestureEnded(EditorState& state);

// Draws every layer, bottom to top, onto `target` in document coordinates (the caller sets any
// transform on it first). `fast` skips outlines, shadows, progressive downscaling and
// adjustment layers, for use during gestures.
void _drawLayers(EditorState& state, Canvas2D& target, bool fast);

// When the picture at document resolution is exactly one layer's pixels (the only visible layer,
// plain, at the origin and of the document's size), those pixels, shared; else a null surface.
// Export then needs no composite and no second copy of the picture.
Surface _soleLayerPicture(const EditorState& state);

// The composited document reduced by 2^level on each side (0: document resolution), brought up
// to date inside `needed` (document pixels; everything when empty). Only the tiles shown or read
// are drawn and kept; the result stays valid until the next call.
const TiledPicture& mainComposite(EditorState& state, QRect needed = {}, int level = 0);
// The whole composited picture reduced by the largest power of two that keeps its longer side at
// least `minSide` pixels (not reduced when it is shorter): for work that samples the picture.
Surface _readMainReduced(EditorState& state, int minSide);
// RGBA (not premultiplied) of the composited picture at document point (x, y).
std::array<uint8_t, 4> _readMainPixel(EditorState& state, double x, double y);
// The composited picture of a document rectangle at document resolution.
Surface _readMainArea(EditorState& state, double x, double y, double w, double h);

// The layer's pixels inside `area` (layer coordinates; the whole surface when empty) with its
// mask applied: alpha times the mask's grey, nothing kept past the mask's edge.
Surface maskedLayerPixels(const Layer& layer, QRect area = {});

// While a mask is being edited: a red tint of up to 100 of 255 over what the mask hides.
bool maskOverlayShown(const EditorState& state);
void _drawMaskOverlay(EditorState& state, Canvas2D& target);

// Temporary surfaces: at most 8 are kept for reuse. A taken surface is cleared.
Surface _getTempCanvas(EditorState& state, int w, int h);
void _releaseTempCanvas(EditorState& state, Surface surface);

// ---- hooks for later features ----

// Draws a layer that has layer styles, with its own tone filter; `image` is the layer's source
// after mask and quick-effect transform, at document resolution, whose top-left lies at
// (docX, docY).
using StyledLayerRenderer = void (*)(EditorState& state, Canvas2D& target, const Layer& layer, const Surface& image,
                                     double docX, double docY, bool fast);
void setStyledLayerRenderer(StyledLayerRenderer renderer);
// The layer is drawn by the styled-layer renderer: it has styles and a renderer is registered.
bool _drawsWithStyles(const Layer& layer);
// Draws a styled layer through the registered renderer; false when none is registered.
bool _drawLayerWithStyles(EditorState& state, Canvas2D& target, const Layer& layer, const Surface& image, double docX,
                          double docY, bool fast);

// Applies an adjustment type to the pixels of a composited surface inside `area` (target pixels):
// what is being composited, the whole target for an export.
using AdjustmentRenderer = void (*)(Surface& target, const Params& params, QRect area);
void registerAdjustment(std::string_view type, AdjustmentRenderer renderer);
// `area` empty: the whole target. An unregistered type changes nothing.
void _applyAdjustment(Surface& target, const Layer& layer, QRect area = {});

// The quick-effect tone filter string, e.g. "brightness(1.200) contrast(1.000) saturate(0.500)";
// "none" when all three are 0.
std::string toneFilterString(double brightness, double contrast, double saturation);

} // namespace tc
