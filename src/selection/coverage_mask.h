#pragma once

#include "core/selection_record.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <optional>

namespace tc {

// Coverage masks are Format_Alpha8 images, one byte per pixel, 255 fully selected. The kernels
// split rows over parallelFor; call them from the interface thread.

// The selection as a docW by docH mask: its own mask (cropped or padded with 0 when the document
// size changed since), else its shape, anti-aliased.
QImage selectionMask(const Selection& selection, int docW, int docH);

// Coverage of `area` of a pixel grid whose pixel (0, 0) lies at document point `origin` (a
// layer's pixels): area-sized, Format_Alpha8. Shapes are rasterised at the exact offset; a
// mask moves by the offset rounded to whole pixels.
QImage selectionCoverageIn(const Selection& selection, QRect area, QPointF origin);

enum class CoverageOp { Add, Subtract };
// Add keeps the larger coverage of mask and shape; Subtract keeps min(mask, 255 - shape).
void mergeShape(QImage& mask, const Selection& shape, CoverageOp op);
void invertCoverage(QImage& mask);
// A soft edge of `radius` pixels: a Gaussian of standard deviation radius / 2 as three box blurs
// each way, so coverage ramps over about radius pixels on either side of the old edge. The
// document's edge is not an edge of the selection: pixels beyond it repeat the border.
void featherCoverage(QImage& mask, int radius);
// Bounding box of the pixels with nonzero coverage; empty when none.
QRect coverageBounds(const QImage& mask);

// A selection made of `mask`: its bounding box as a "rect" record (what consumers that only
// know shapes use) holding the mask; nothing when no pixel is covered.
std::optional<Selection> selectionFromMask(QImage mask, int feather);

} // namespace tc
