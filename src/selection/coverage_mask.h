#pragma once

#include "core/selection_record.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <optional>

namespace tc {

// Coverage masks are Format_Alpha8 images, one byte per pixel, 255 fully selected. The kernels
// split rows over parallelFor; call them from the interface thread.

// The selection as a docW by docH mask: a mask selection's coverage where it falls on the
// document (0 elsewhere), else its shape, anti-aliased.
QImage selectionMask(const Selection& selection, int docW, int docH);

// Coverage of `area` of a pixel grid whose pixel (0, 0) lies at document point `origin` (a
// layer's pixels): area-sized, Format_Alpha8. Shapes are rasterised at the exact offset; a
// mask's coverage moves by the offset rounded to whole pixels.
QImage selectionCoverageIn(const Selection& selection, QRect area, QPointF origin);

enum class CoverageOp { Add, Subtract };
// Add keeps the larger coverage of mask (document-sized) and shape; Subtract keeps
// min(mask, 255 - shape). The shape may be a mask selection itself.
void mergeShape(QImage& mask, const Selection& shape, CoverageOp op);
void invertCoverage(QImage& mask);
// A soft edge of `radius` pixels: a Gaussian of standard deviation radius / 2 as three box blurs
// each way, so coverage ramps over about radius pixels on either side of the old edge. The
// document's edge is not an edge of the selection: pixels beyond it repeat the border.
void featherCoverage(QImage& mask, int radius);
// Bounding box of the pixels with nonzero coverage; empty when none.
QRect coverageBounds(const QImage& mask);

// A mask selection of a document-sized `mask`, keeping only the bounding box of its covered
// pixels; nothing when no pixel is covered.
std::optional<Selection> selectionFromMask(QImage mask, int feather);

} // namespace tc
