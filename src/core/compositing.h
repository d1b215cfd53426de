#pragma once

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
// display frame are coalesced into one _doComposite.
void composite(EditorState& state, QRect dirty = {});
// Redraws at once, dropping the pending request's flag.
void compositeNow(EditorState& state);
// One redraw: hands the frame's dirty region to the interface and marks the read-back picture
// stale there. After a gesture, what was drawn on the fast path is redrawn in full.
void _doComposite(EditorState& state);

// Draws every layer, bottom to top, onto `target` in document coordinates (the caller sets any
// transform on it first). `fast` skips outlines, shadows, progressive downscaling and
// adjustment layers, for use during gestures.
void _drawLayers(EditorState& state, Canvas2D& target, bool fast);

// When the picture at document resolution is exactly one layer's pixels (the only visible layer,
// plain, at the origin and of the document's size), those pixels, shared; else a null surface.
// Export then needs no composite and no second copy of the picture.
Surface _soleLayerPicture(const EditorState& state);

// The composited document at document resolution, brought up to date where it went stale
// (only inside `needed` when given: the view refreshes what it shows first).
const Surface& mainComposite(EditorState& state, QRect needed = {});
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
// Draws a styled layer through the registered renderer; false when none is registered.
bool _drawLayerWithStyles(EditorState& state, Canvas2D& target, const Layer& layer, const Surface& image, double docX,
                          double docY, bool fast);

// Applies an adjustment type to every pixel of a composited surface.
using AdjustmentRenderer = void (*)(Surface& target, const Params& params);
void registerAdjustment(std::string_view type, AdjustmentRenderer renderer);
void _applyAdjustment(Surface& target, const Layer& layer);

// The quick-effect tone filter string, e.g. "brightness(1.200) contrast(1.000) saturate(0.500)";
// "none" when all three are 0.
std::string toneFilterString(double brightness, double contrast, double saturation);

} // namespace tc
