#pragma once

#include "core/layer_commands.h"

#include <QPoint>
#include <QSize>

namespace tc {

struct EditorState;

// The Image menu's whole-document transforms: every layer, its mask and its position change with
// the document's frame.

// Where the old canvas sits in the new one, as the Canvas Size dialog's anchor grid names it:
// rows t, m, b and columns l, c, r ("tl", "mc", "br", ...).
enum class CanvasAnchor { TL, TC, TR, ML, MC, MR, BL, BC, BR };
struct CanvasAnchorInfo {
    CanvasAnchor anchor;
    const char* key;   // "tl"
    const char* arrow; // the grid button's text
};
inline constexpr CanvasAnchorInfo kCanvasAnchors[] = {
    {CanvasAnchor::TL, "tl", "\u2196"}, {CanvasAnchor::TC, "tc", "\u2191"}, {CanvasAnchor::TR, "tr", "\u2197"},
    {CanvasAnchor::ML, "ml", "\u2190"}, {CanvasAnchor::MC, "mc", "\u25c9"}, {CanvasAnchor::MR, "mr", "\u2192"},
    {CanvasAnchor::BL, "bl", "\u2199"}, {CanvasAnchor::BC, "bc", "\u2193"}, {CanvasAnchor::BR, "br", "\u2198"},
};

// The offset of the old canvas's top-left corner in a canvas of `to`.
QPoint canvasAnchorOffset(CanvasAnchor anchor, QSize from, QSize to);

inline constexpr int kMaxCanvasSide = 8000;

// Image Size: every layer's pixels and mask resampled by new size / old size, positions scaled.
// Sizes outside 1..kMaxCanvasSide change nothing (false); a result over the memory budget is
// refused with a toast (false). Runs as a background task.
bool resizeImage(EditorState& state, int width, int height);

// Canvas Size: the old canvas placed in the new one at the anchor's offset. A layer that covered
// the old canvas grows to the new one; every other layer keeps its surface and moves.
bool resizeCanvas(EditorState& state, int width, int height, CanvasAnchor anchor);

// Rotate the document by 90, -90 or 180 degrees (exact pixel permutations, masks included).
void rotateCanvas(EditorState& state, int degrees);

// Mirror the document: each layer mirrored within its surface and its position mirrored across
// the document; a quick rotation is mirrored too.
void flipCanvas(EditorState& state, FlipDirection direction);

} // namespace tc
