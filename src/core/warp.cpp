/*
 * Resamples a source surface into a target, either through one affine map or through a mesh of
 * triangles, each with its own affine map. Both paths map each target pixel centre back into the
 * source and read it with sampleFixed, whose position is kept in 32.32 fixed point and advanced by
 * a constant step per pixel along a row. warpAffine walks 16 x 64 tiles in row bands; warpMesh
 * first builds oriented triangles with outline flags, sorts them into 32-row bands, then fills
 * each band's triangles in mesh order on parallel workers. conformMask and makeMaskOpaque prepare
 * a mask before such a warp and restore it after.
 */
#include "core/warp.h"

#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tc {
namespace {

// Bilinear sample of premultiplied pixels, transparent beyond the edge, at source position
// (sx, sy) in pixel-centre coordinates (pixel i's centre at i + 0.5), given in 32.32 fixed point
// and shifted by half a pixel: fx = (sx - 0.5) * 2^32, which a row walk adds up exactly.
inline uint32_t sampleFixed(const Surface& s, int64_t fx, int64_t fy)
{
    // The integer parts name the top-left of the 2 x 2 neighbourhood. x0 = -1 means the position
    // lies within a pixel left of the source, blending its first column with transparency.
    const int x0 = int(fx >> 32), y0 = int(fy >> 32);
    const int w = s.width(), h = s.height();
    // Beyond these limits all four neighbours are outside the source, so the result is
    // transparent.
    if (x0 < -1 || y0 < -1 || x0 >= w || y0 >= h)
        return 0;
    // The weights are the top 8 bits of each fraction, 0 to 255, e.g. a fraction of 0.25 gives wx
    // = 64.
    const uint32_t wx = uint32_t(fx >> 24) & 0xff, wy = uint32_t(fy >> 24) & 0xff;
    uint32_t p00, p10, p01, p11;
    // When all four neighbours are inside, they are read straight from two rows; otherwise px
    // gives 0 for each neighbour outside.
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < w && y0 + 1 < h) {
        const uint32_t* r0 = s.row(y0) + x0;
        const uint32_t* r1 = r0 + s.stride();
        p00 = r0[0], p10 = r0[1], p01 = r1[0], p11 = r1[1];
    } else {
        auto px = [&](int x, int y) -> uint32_t { return (x >= 0 && y >= 0 && x < w && y < h) ? s.row(y)[x] : 0; };
        p00 = px(x0, y0), p10 = px(x0 + 1, y0), p01 = px(x0, y0 + 1), p11 = px(x0 + 1, y0 + 1);
    }
    // A flat neighbourhood is returned unchanged, without rounding.
    if (p00 == p10 && p00 == p01 && p00 == p11)
        return p00;
    // The four weights always sum to 256 x 256 = 65536, so adding 32768 and shifting right by 16
    // divides by the total, rounding halves up.
    const uint32_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy, w11 = wx * wy;
    // Two channels at a time, 32 bits apart: blue and red, then green and alpha.
    auto spread = [](uint32_t p) { return uint64_t(p & 0xff) | (uint64_t((p >> 16) & 0xff) << 32); };
    // Each lane sums at most 255 x 65536, which is below 2^24, so the low lane never carries into
    // the high lane 32 bits up.
    auto lanes = [&](int shift) {
        const uint64_t v = spread(p00 >> shift) * w00 + spread(p10 >> shift) * w10 + spread(p01 >> shift) * w01 +
                           spread(p11 >> shift) * w11;
        const uint32_t low = uint32_t(((v & 0xffffffffu) + 32768) >> 16), high = uint32_t(((v >> 32) + 32768) >> 16);
        return low | (high << 16);
    };
    // lanes(0) places blue at bit 0 and red at bit 16; lanes(8), shifted by 8, places green at bit
    // 8 and alpha at bit 24.
    return lanes(0) | (lanes(8) << 8);
}

// The reach is widened by one pixel on each side so the soft rim around the mapped source is drawn
// too.
QRect clampedArea(const Surface& target, QRect area, QRectF reach)
{
    const QRect whole = target.rect();
    area = area.isEmpty() ? whole : (area & whole);
    return area & reach.toAlignedRect().adjusted(-1, -1, 1, 1);
}

struct Triangle {
    QPointF p[3];       // target positions
    QTransform toSource; // target -> source
    bool outer[3];      // edge i (p[i] -> p[i+1]) lies on the mesh's outline
    // The triangle's bounds grown by 1.5 pixels, covering the one-pixel rim, used to assign bands
    // and to limit the pixel scan.
    QRectF box;
};

// Signed area test: > 0 when c lies left of a -> b (with y down, counter-clockwise on screen).
inline double edge(QPointF a, QPointF b, double x, double y)
{
    return (b.x() - a.x()) * (y - a.y()) - (b.y() - a.y()) * (x - a.x());
}

} // namespace

void warpAffine(const Surface& source, const QTransform& sourceToTarget, Surface& target, QRect area)
{
    bool invertible = false;
    // A map that cannot be inverted, such as a zero scale, draws nothing.
    const QTransform inv = sourceToTarget.inverted(&invertible);
    if (!invertible || source.isNull() || target.isNull())
        return;
    area = clampedArea(target, area, sourceToTarget.mapRect(QRectF(source.rect())));
    if (area.isEmpty())
        return;
    uint32_t* base = target.bits(area);
    const int stride = target.stride();
    const double sw = source.width(), sh = source.height();
    constexpr double kOne = 4294967296.0;
    // Moving one target pixel to the right moves the source position by inv's m11 and m12. Each
    // tile row restarts from an exact mapping at x0, so the rounding of this step adds up over at
    // most 63 pixels.
    const int64_t stepX = int64_t(std::llround(inv.m11() * kOne)), stepY = int64_t(std::llround(inv.m12() * kOne));
    // Only where the source lands (its pixels and the one-pixel soft rim around them).
    const int64_t lo = -int64_t(kOne), hiX = int64_t(sw * kOne), hiY = int64_t(sh * kOne);
    // Tiles of 16 rows by 64 columns: a turned row walks across the source's rows, and a tile
    // keeps the source lines it reads in cache.
    constexpr int kTileRows = 16, kTileCols = 64;
    const int bands = (area.height() + kTileRows - 1) / kTileRows;
    // Each band of 16 rows is handled entirely in one call, so no two calls write the same target
    // row.
    parallelFor(0, bands, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const int y0 = area.top() + b * kTileRows, y1 = std::min(area.bottom() + 1, y0 + kTileRows);
            for (int x0 = area.left(); x0 <= area.right(); x0 += kTileCols) {
                const int x1 = std::min(area.right() + 1, x0 + kTileCols);
                for (int y = y0; y < y1; ++y) {
                    uint32_t* row = base + size_t(y) * stride;
                    const QPointF start = inv.map(QPointF(x0 + 0.5, y + 0.5));
                    // Subtracting 0.5 converts to sampleFixed's convention: a target centre that
                    // maps to source x = 10.75 gives fx = 10.25 x 2^32, so x0 = 10 and wx = 64.
                    int64_t fx = int64_t(std::floor((start.x() - 0.5) * kOne)), fy = int64_t(std::floor((start.y() - 0.5) * kOne));
                    // Pixels whose source position falls outside [-1, size] keep what the target
                    // already held there.
                    for (int x = x0; x < x1; ++x, fx += stepX, fy += stepY)
                        if (fx >= lo && fy >= lo && fx <= hiX && fy <= hiY)
                            row[x] = sampleFixed(source, fx, fy);
                }
            }
        }
    }, 1);
}

QRectF QuadMesh::bounds() const
{
    // The axis-aligned box of the four corners, which may be a non-convex or self-crossing
    // quadrilateral.
    double x0 = corners[0].x(), x1 = x0, y0 = corners[0].y(), y1 = y0;
    for (const QPointF& p : corners) {
        x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QuadMesh QuadMesh::translated(QPointF by) const
{
    QuadMesh m = *this;
    for (QPointF& p : m.corners)
        p += by;
    return m;
}

QuadMesh QuadMesh::mapped(const QTransform& t) const
{
    QuadMesh m = *this;
    for (QPointF& p : m.corners)
        p = t.map(p);
    return m;
}

void warpMesh(const Surface& source, const QuadMesh& mesh, Surface& target, QRect area)
{
    if (source.isNull() || target.isNull())
        return;
    area = clampedArea(target, area, mesh.bounds());
    if (area.isEmpty())
        return;
    const int sw = source.width(), sh = source.height();
    // The cell count is kept between 1 and the source's size, so each cell is at least one source
    // pixel wide: with a 4-pixel-wide source and cells = 10, nx = 4.
    const int nx = std::clamp(mesh.cells, 1, sw), ny = std::clamp(mesh.cells, 1, sh);
    const auto& c = mesh.corners; // TL, TR, BR, BL
    // Bilinear placement: u runs along the top and bottom edges, v between them, e.g. at(0.5, 0.5)
    // is the midpoint of the top edge's and bottom edge's midpoints.
    auto at = [&](double u, double v) {
        const QPointF top = c[0] + (c[1] - c[0]) * u, bottom = c[3] + (c[2] - c[3]) * u;
        return top + (bottom - top) * v;
    };
    std::vector<Triangle> tris;
    tris.reserve(size_t(nx) * ny * 2);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double u0 = double(i) / nx, u1 = double(i + 1) / nx, v0 = double(j) / ny, v1 = double(j + 1) / ny;
            const QPointF d00 = at(u0, v0), d10 = at(u1, v0), d01 = at(u0, v1), d11 = at(u1, v1);
            const QPointF s00(u0 * sw, v0 * sh), s10(u1 * sw, v0 * sh), s01(u0 * sw, v1 * sh), s11(u1 * sw, v1 * sh);
            // (00, 10, 01) and (10, 11, 01); an edge is on the outline when it lies on the unit
            // square's border.
            const bool top = j == 0, bottom = j == ny - 1, left = i == 0, right = i == nx - 1;
            const struct {
                QPointF d[3], s[3];
                bool outer[3];
            } two[2] = {{{d00, d10, d01}, {s00, s10, s01}, {top, false, left}},
                        {{d10, d11, d01}, {s10, s11, s01}, {right, bottom, false}}};
            for (const auto& t : two) {
                // The affine map taking the source triangle to the target one.
                const QPointF a = t.s[1] - t.s[0], b = t.s[2] - t.s[0];
                const double det = a.x() * b.y() - a.y() * b.x();
                // A near-zero determinant means the source triangle has no area, and its map
                // cannot be inverted.
                if (std::abs(det) < 0.001)
                    continue;
                // sourceBasis takes the unit vectors (1, 0) and (0, 1) to the triangle's edges
                // from s[0] in the source; targetBasis does the same in the target. QTransform
                // applies the left factor first, so toSource maps a target point to the triangle's
                // own coordinates and then into the source.
                const QTransform sourceBasis(a.x(), a.y(), b.x(), b.y(), t.s[0].x(), t.s[0].y());
                const QPointF da = t.d[1] - t.d[0], db = t.d[2] - t.d[0];
                const QTransform targetBasis(da.x(), da.y(), db.x(), db.y(), t.d[0].x(), t.d[0].y());
                bool ok = false;
                const QTransform targetInv = targetBasis.inverted(&ok);
                // A target triangle collapsed to a line by the mesh's placement is skipped.
                if (!ok)
                    continue;
                Triangle tri;
                std::copy(std::begin(t.d), std::end(t.d), tri.p);
                std::copy(std::begin(t.outer), std::end(t.outer), tri.outer);
                tri.toSource = targetInv * sourceBasis;
                // Counter-clockwise on screen, so "inside" is the same sign for every triangle.
                if (edge(tri.p[0], tri.p[1], tri.p[2].x(), tri.p[2].y()) < 0) {
                    std::swap(tri.p[1], tri.p[2]);
                    // Edges were (0-1, 1-2, 2-0); now (0-2, 2-1, 1-0).
                    const bool o0 = tri.outer[0], o1 = tri.outer[1], o2 = tri.outer[2];
                    tri.outer[0] = o2, tri.outer[1] = o1, tri.outer[2] = o0;
                }
                // Repeating p[2] as the fourth corner lets bounds() give the triangle's box.
                tri.box = QuadMesh{{tri.p[0], tri.p[1], tri.p[2], tri.p[2]}, 1}.bounds().adjusted(-1.5, -1.5, 1.5, 1.5);
                tris.push_back(tri);
            }
        }
    if (tris.empty())
        return;

    // Bands of rows, each listing the triangles that reach it, in mesh order.
    constexpr int kBand = 32;
    const int bands = (area.height() + kBand - 1) / kBand;
    std::vector<std::vector<int>> inBand(static_cast<size_t>(bands));
    for (int k = 0; k < int(tris.size()); ++k) {
        // b0 is the first band the box reaches, clamped to 0; b1 is the last row offset it
        // reaches, clamped to the area. With area.top() = 100 and a box from 90 to 140, b0 = 0 and
        // b1 = 40, so bands 0 and 1. A box wholly above the area gives a negative b1 and no bands.
        const int b0 = std::max(0, int(std::floor(tris[size_t(k)].box.top())) - area.top()) / kBand;
        const int b1 = std::min(area.height() - 1, int(std::ceil(tris[size_t(k)].box.bottom())) - area.top());
        for (int b = b0; b1 >= 0 && b <= b1 / kBand && b < bands; ++b)
            inBand[size_t(b)].push_back(k);
    }
    uint32_t* base = target.bits(area);
    const int stride = target.stride();
    // Triangles are drawn in mesh order within a band, so where the mesh folds over itself, the
    // later triangle overwrites the earlier one.
    parallelFor(0, bands, [&](int bb0, int bb1) {
        for (int b = bb0; b < bb1; ++b) {
            const int y0 = area.top() + b * kBand, y1 = std::min(area.bottom() + 1, y0 + kBand);
            for (int k : inBand[size_t(b)]) {
                const Triangle& t = tris[size_t(k)];
                // Edge lengths turn edge values into distances, so outline edges can reach one
                // pixel outward for the soft rim.
                double len[3], rim[3];
                for (int e = 0; e < 3; ++e) {
                    const QPointF d = t.p[(e + 1) % 3] - t.p[e];
                    len[e] = std::hypot(d.x(), d.y());
                    // An edge value is the signed distance times the edge's length. Allowing -v up
                    // to the length lets outline edges take pixels up to one pixel outside.
                    rim[e] = t.outer[e] ? len[e] : 0;
                }
                const int ty0 = std::max(y0, int(std::floor(t.box.top()))), ty1 = std::min(y1, int(std::ceil(t.box.bottom())));
                const int tx0 = std::max(area.left(), int(std::floor(t.box.left())));
                const int tx1 = std::min(area.right() + 1, int(std::ceil(t.box.right())));
                struct Edge {
                    double ax, ay, dx, dy;
                    bool topLeft, outer;
                    double rim;
                } edges[3];
                for (int e = 0; e < 3; ++e) {
                    const QPointF a = t.p[e], d = t.p[(e + 1) % 3] - a;
                    // Shared edges: a pixel centre exactly on one belongs to the triangle for
                    // which the edge is a top or left edge.
                    edges[e] = {a.x(), a.y(), d.x(), d.y(), (d.y() == 0 && d.x() < 0) || d.y() > 0, t.outer[e], rim[e]};
                }
                const QTransform& m = t.toSource;
                constexpr double kOne = 4294967296.0;
                const int64_t stepX = int64_t(std::llround(m.m11() * kOne)), stepY = int64_t(std::llround(m.m12() * kOne));
                for (int y = ty0; y < ty1; ++y) {
                    uint32_t* row = base + size_t(y) * stride;
                    const double py = y + 0.5;
                    const double sx0 = m.m11() * (tx0 + 0.5) + m.m21() * py + m.dx(), sy0 = m.m12() * (tx0 + 0.5) + m.m22() * py + m.dy();
                    // The start is one step back because the step is added at the top of the loop.
                    // It is added even for skipped pixels, so fx and fy stay in line with x.
                    int64_t fx = int64_t(std::floor((sx0 - 0.5) * kOne)) - stepX, fy = int64_t(std::floor((sy0 - 0.5) * kOne)) - stepY;
                    for (int x = tx0; x < tx1; ++x) {
                        fx += stepX, fy += stepY;
                        const double px = x + 0.5;
                        bool inside = true, interior = true;
                        for (const Edge& g : edges) {
                            // This is edge()'s formula; after the orientation fix, v > 0 means the
                            // centre is on the triangle's inner side of this edge.
                            const double v = g.dx * (py - g.ay) - g.dy * (px - g.ax);
                            if (v > 0 || (v == 0 && g.topLeft))
                                continue;
                            // A centre outside any edge is no longer interior. It is still drawn
                            // only when every edge it fails is an outline edge it lies within one
                            // pixel of.
                            interior = false;
                            if (!(g.outer && -v <= g.rim)) {
                                inside = false;
                                break;
                            }
                        }
                        if (!inside)
                            continue;
                        const uint32_t p = sampleFixed(source, fx, fy);
                        // On the rim outside the outline, only what the soft edge gives.
                        if (interior || p != 0)
                            row[x] = p;
                    }
                }
            }
        }
    }, 1);
}

Surface conformMask(const Surface& mask, QSize size)
{
    Surface out(size.width(), size.height());
    if (out.isNull())
        return out;
    // Opaque black fills the parts the mask does not cover.
    out.fill(0xff000000);
    // Only the overlap of the mask and the new size is copied; a mask entirely outside gives all
    // black.
    const QRect common = mask.rect() & out.rect();
    if (common.isEmpty())
        return out;
    uint32_t* base = out.bits(common);
    const int stride = out.stride();
    for (int y = common.top(); y <= common.bottom(); ++y)
        std::copy_n(mask.row(y) + common.left(), common.width(), base + size_t(y) * stride + common.left());
    return out;
}

// Only the red channel is kept as the grey level. Since pixels are premultiplied, a
// half-transparent white becomes mid grey and a fully transparent pixel becomes black.
void makeMaskOpaque(Surface& mask)
{
    if (mask.isNull())
        return;
    uint32_t* base = mask.bits();
    const int stride = mask.stride(), w = mask.width();
    parallelFor(0, mask.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = base + size_t(y) * stride;
            for (int x = 0; x < w; ++x) {
                const uint32_t g = redOf(row[x]);
                row[x] = packArgb(255, g, g, g);
            }
        }
    }, 32);
}

} // namespace tc
