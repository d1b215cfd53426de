#pragma once

#include "core/surface.h"

#include <QPointF>
#include <QRect>
#include <QTransform>

#include <array>

namespace tc {

// Resampling of whole layers through a geometric map, shared by the move tool's rotation and
// distortion, the free transform, the perspective transform and their previews. Source pixel
// (i, j) covers [i, i + 1) x [j, j + 1); each target pixel centre is mapped back into the source
// and sampled bilinearly from the premultiplied pixels, transparent beyond the source's edge, so
// the result's outline is soft over about one source pixel. Rows run in parallel; the caller's
// thread waits.

// Writes `source` mapped by `sourceToTarget` into the target pixels inside `area` (the whole
// target when empty), replacing what was there where the source lands.
void warpAffine(const Surface& source, const QTransform& sourceToTarget, Surface& target, QRect area = {});

// A quadrilateral mesh: the source divided into `cells` x `cells` cells, each cell's corners
// placed by bilinear interpolation of `corners` (the source's TL, TR, BR, BL in target
// coordinates) and drawn as two triangles, each through its own affine map.
struct QuadMesh {
    std::array<QPointF, 4> corners;
    int cells = 10;

    QRectF bounds() const;
    QuadMesh translated(QPointF by) const;
    QuadMesh mapped(const QTransform& t) const;
};

// Draws the mesh into the target pixels inside `area`. Each pixel is taken from exactly one
// triangle: neighbouring triangles never both draw a shared edge (no seam, no double blending),
// and where the quadrilateral folds over itself the later triangle replaces the earlier one.
// Cells are never narrower than one source pixel (their count is lowered for small sources).
void warpMesh(const Surface& source, const QuadMesh& mesh, Surface& target, QRect area = {});

// A layer's mask brought to the layer's size: its pixels where they overlap, hidden (black)
// everywhere else, so that it can be transformed with the same mapping as the layer.
Surface conformMask(const Surface& mask, QSize size);

// A mask that went through a warp is transparent where nothing landed; as a mask, that is
// hidden. Makes every pixel opaque grey again, keeping what each one shows.
void makeMaskOpaque(Surface& mask);

} // namespace tc
