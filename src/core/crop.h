#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace tc {

struct EditorState;

// Crop, pen crop and straighten: the document's frame cut to a box or a polygon, or turned so
// that a drawn line becomes level. The boxes and outlines being edited belong to their tools.

struct CropRatioInfo {
    std::string_view label; // also the ratio's name: "Free", "16:9"
    double w, h;            // 0, 0 for Free
};
inline constexpr std::array<CropRatioInfo, 6> kCropRatios{{
    {"Free", 0, 0}, {"1:1", 1, 1}, {"4:3", 4, 3}, {"16:9", 16, 9}, {"3:2", 3, 2}, {"9:16", 9, 16},
}};
// "free" (any case) or "w:h" with positive numbers; nothing for anything else.
std::optional<std::optional<QSizeF>> parseCropRatio(std::string_view text);

// The box the crop tool starts with: the document inset by round(min(docW, docH) × 0.05).
QRectF initialCropBox(QSize doc);
// The largest box of ratio w : h inside `box`, centred on it (the height stays when the box is
// wider than the ratio, else the width), then kept inside the document.
QRectF fitCropRatio(QRectF box, QSizeF ratio, QSize doc);

// Crop handles on a normalised box, in the order a press looks for them.
enum class CropHandle { TL, TR, BL, BR, T, B, L, R, Move, New };
// The handle within `reach` (document pixels, 10 / zoom) of `p` in both axes, else Move inside
// the box, else New.
CropHandle cropHandleAt(QRectF box, QPointF p, double reach);
// The box a drag makes from `start` (corners as pressed; for New both at the press point) by
// (dx, dy): sides kept in the document and at least 10 apart, the size kept when a moved box
// meets an edge, then shrunk to `ratio` anchored on the side opposite the dragged one.
// Returned as the two corners (x1, y1, x2, y2) in a rectangle's fields, unnormalised.
struct CropCorners {
    double x1, y1, x2, y2;
};
CropCorners dragCropBox(CropCorners start, CropHandle handle, double dx, double dy, QSize doc,
                        std::optional<QSizeF> ratio);
// round(width) + " × " + round(height): the crop-dims label.
QString cropDimsText(QRectF box);

// Every non-group layer's quick-effect scale and rotation drawn into its pixels and mask (the
// layer keeps its centre); scale returns to 100 and rotation to 0.
void _bakeQuickTransforms(EditorState& state);

// Crops to `box` (document pixels): the whole document when the active layer is the background
// layer or the only layer ("Crop Document"), otherwise the active layer alone ("Crop Layer").
// Quick scales and rotations are baked first. A box under 2 pixels either way changes nothing.
// Fits the view, records history and selects the move tool. False when nothing changed.
bool applyCropRect(EditorState& state, QRect box);
// The crop tool's box: rounded corners, as applyCropRect.
bool applyCrop(EditorState& state, QRectF box);

// Pen crop: how many points there are ("1 point", "3 points") and what to do next.
QString penCropCountText(int points);
QString penCropHintText(int points, bool closed);
// Keeps only what lies inside the polygon, cut to its floor/ceil box; "Free Crop Document" or
// "Free Crop Layer" as applyCropRect decides, "Free crop applied". Fewer than 3 points or a box
// under 2 pixels either way changes nothing (false).
bool applyPenCrop(EditorState& state, const QPolygonF& outline);

// The turn that makes a line level or plumb: atan2 of the line folded into -45..45 degrees
// (a′ = angle − 90 × round(angle / 90)), so an 89° line turns by 1°.
double straightenAngle(QPointF from, QPointF to);
// Turns the document by −a′ (the folded angle of the line): the frame grows to hold the turned
// picture, every layer (pixels and mask) turns about the document's centre with high-quality
// smoothing. "Already straight" when |a′| < 0.5; refused with the budget's message when the
// result does not fit in memory. Records "Straighten 10.0°", shows "Straightened by 10.0°" and
// selects the move tool.
bool applyStraighten(EditorState& state, double x0, double y0, double x1, double y1);

} // namespace tc
