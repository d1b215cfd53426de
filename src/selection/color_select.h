#pragma once

#include "core/surface.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>

namespace tc {

class TiledPicture;

struct EditorState;

// Selections made by colour. The kernels here read surfaces and fill Format_Alpha8 masks (255
// taken, 0 not); they know nothing of layers or the editor.

// Contiguous region of `surface` (4-connected) around `seed` whose unpremultiplied RGBA lies
// within `maxDistance` of the seed's, measured as |dR| + |dG| + |dB| + |dA|. A scanline fill: no
// per-pixel stack, each pixel tested a bounded number of times. Returns a surface-sized mask
// and sets `bounds` to the joined pixels' bounding box (empty when the seed is off the surface).
QImage floodFillRegion(const Surface& surface, QPoint seed, int maxDistance, QRect& bounds);

enum class QuickSelectMode { Add, Subtract };

// Quick selection's coverage is `mask` (docW x docH, Format_Alpha8) with `bounds`, the bounding
// box of its covered pixels, kept up to date as steps add and remove pixels. One step: a breadth-first fill from `seed` over `block` (document pixels of the composite
// starting at block.topLeft() = blockOrigin) within `radius` of the seed, joining pixels whose
// |dR| + |dG| + |dB| to the seed's colour is at most `tolerance`. Joined pixels become covered
// (Add) or uncovered (Subtract); only those closer than 0.8 x radius spread further. Returns the
// area written.
QRect quickSelectStep(QImage& mask, QRect& bounds, const Surface& block, QPoint blockOrigin, QPoint seed, int radius,
                      int tolerance, QuickSelectMode mode);

// Pixels of `picture` whose unpremultiplied RGB lies within `maxDistance` (|dR| + |dG| + |dB|)
// of `target`: a picture-sized mask.
QImage colorRangeMask(const Surface& picture, std::array<uint8_t, 3> target, int maxDistance);

// The size of the Color Range preview of a docW x docH picture: 200 wide (height in
// proportion), or 400 high when that would be taller, never below 1 on either side.
QSize colorRangePreviewSize(int docW, int docH);
// The preview: each pixel samples the picture at its own point scaled back (nearest), white
// where the colour matches and black elsewhere, opaque.
QImage colorRangePreview(const Surface& picture, std::array<uint8_t, 3> target, int maxDistance);
// The same read from the composited picture's tiles, without copying it.
QImage colorRangePreview(const TiledPicture& picture, std::array<uint8_t, 3> target, int maxDistance);

// ---- on the editor ----

// One quick-selection step at document point (x, y) with `size` as the radius and edge x 8 as
// the tolerance: reads the composite only around the point, updates the coverage
// `_qsSelectionMask` (made anew when the document's size changed) and makes the selection its
// coverage within the bounding box once that is at least 2 x 2. Subtracting everything clears
// the selection.
void _quickSelectAt(EditorState& state, double x, double y, int size, int edge, QuickSelectMode mode);
// Forgets the quick-selection coverage (Deselect, another selection replacing it, tab switch,
// canvas size or rotation change).
void clearQuickSelection(EditorState& state);

// Color Range: the picked colour and the dialog's lifetime.
// Opens the pick: forgets the previous target and shows "Click on the canvas to pick a color".
void showColorRange(EditorState& state);
// A click on the document while the pick is open: the composite's colour under it; true when it
// was taken (only the first click after showColorRange is).
bool pickColorRangeTarget(EditorState& state, double x, double y);
// OK: the matching pixels of the composite become the selection (coverage, bounded by their
// box), "Color range selected". Nothing but closing without a pick.
void applyColorRange(EditorState& state, int fuzziness);
// Cancel or close: the next click on the document is the tool's again.
void closeColorRange(EditorState& state);

} // namespace tc
