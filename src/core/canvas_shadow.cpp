#include "core/canvas_shadow.h"

#include "core/blur.h"
#include "core/parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tc {
namespace {

// Shadow pixels by coverage: the colour premultiplied in float and scaled by coverage / 255,
// rounded once.
std::array<uint32_t, 256> colourByCoverage(Rgba colour)
{
    const float a = float(std::clamp(colour.a, 0.0, 1.0));
    const float unit[4] = {a, colour.r / 255.f * a, colour.g / 255.f * a, colour.b / 255.f * a};
    std::array<uint32_t, 256> out{};
    for (int k = 0; k < 256; ++k) {
        const float cover = float(k) * (1.0f / 255.0f);
        uint32_t c[4];
        for (int i = 0; i < 4; ++i)
            c[i] = uint32_t(std::nearbyint(unit[i] * cover * 255.f));
        out[size_t(k)] = packArgb(c[0], c[1], c[2], c[3]);
    }
    return out;
}

// ---- the closed form for rectangles ----

// The integral of three boxes 2 sigma wide (a piecewise cubic) from x / (2 sigma) to infinity,
// in single precision as a browser computes it.
float gaussianIntegral(float x)
{
    if (x > 1.5f)
        return 0.0f;
    if (x < -1.5f)
        return 1.0f;
    const float x2 = x * x;
    const float x3 = x2 * x;
    if (x > 0.5f)
        return 0.5625f - (x3 / 6.0f - 3.0f * x2 * 0.25f + 1.125f * x);
    if (x > -0.5f)
        return 0.5f - (0.75f * x - x3 / 3.0f);
    return 0.4375f + (-x3 / 6.0f - 3.0f * x2 * 0.25f - 1.125f * x);
}

// Coverage by distance inside an edge: profile[i] for the i-th pixel from the profile's centre.
std::vector<uint8_t> edgeProfile(int size, float sigma)
{
    std::vector<uint8_t> profile(static_cast<size_t>(size));
    const int centre = size >> 1;
    const float invr = 1.f / (2 * sigma);
    profile[0] = 255;
    for (int x = 1; x < size; ++x) {
        const float gi = gaussianIntegral((float(centre - x) - .5f) * invr);
        profile[size_t(x)] = uint8_t(255 - uint8_t(255.f * gi));
    }
    return profile;
}

// One side's coverage across the rectangle blurred to `width` pixels (its own width plus the
// profile).
std::vector<uint8_t> blurredScanline(const std::vector<uint8_t>& profile, int width, float sigma)
{
    const int size = int(profile.size());
    const int sharp = width - size;
    const int centre = (size & ~1) - 1;
    const int w = sharp - centre;
    std::vector<uint8_t> out(size_t(std::max(0, width)));
    for (int x = 0; x < width; ++x) {
        if (size <= sharp) {
            const int dx = std::abs(((x << 1) + 1) - width) - w;
            out[size_t(x)] = profile[size_t(std::clamp(dx >> 1, 0, size - 1))];
        } else {
            const float span = float(sharp) / (2 * sigma);
            const float giX = 1.5f - (float(x) + .5f) / (2 * sigma);
            out[size_t(x)] = uint8_t(255 * (gaussianIntegral(giX) - gaussianIntegral(giX + span)));
        }
    }
    return out;
}

int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

// The closed-form blur of a rectangle: coverage div255(across[x] * down[y]) over `bounds`.
struct BlurredRect {
    QRect bounds;
    std::vector<uint8_t> across, down;
    uint32_t at(int i, int j) const { return div255(uint32_t(across[size_t(i)]) * down[size_t(j)]); }
};

QRect blurredBounds(QRectF r, int pad)
{
    return QRect(QPoint(roundHalfUp(r.left() - pad), roundHalfUp(r.top() - pad)),
                 QPoint(roundHalfUp(r.right() + pad) - 1, roundHalfUp(r.bottom() + pad) - 1));
}

BlurredRect blurRect(QRectF r, float sigma, int size)
{
    BlurredRect out;
    out.bounds = blurredBounds(r, size / 2);
    const auto profile = edgeProfile(size, sigma);
    out.across = blurredScanline(profile, out.bounds.width(), sigma);
    out.down = blurredScanline(profile, out.bounds.height(), sigma);
    return out;
}

// Where each pixel of a blurred side of `outer` pixels reads the small mask of `small` pixels:
// the first part as is, the middle from the stretched pixel `centre`, the last part as is.
std::vector<int> ninePatchIndex(int outer, int small, int centre)
{
    std::vector<int> index(static_cast<size_t>(outer));
    const int innerFrom = centre, innerTo = outer + centre + 1 - small;
    for (int i = 0; i < outer; ++i)
        index[size_t(i)] = i < innerFrom ? i : i < innerTo ? centre : small - (outer - i);
    return index;
}

} // namespace

std::optional<ShadowImage> rectShadow(QRectF rect, double sigma, Rgba colour, double fillAlpha, QRect area)
{
    rect = rect.normalized();
    if (!(sigma > 0) || rect.isEmpty() ||
        std::max({std::abs(rect.left()), std::abs(rect.right()), std::abs(rect.top()), std::abs(rect.bottom())}) > 32767)
        return std::nullopt;
    const int size = int(std::ceil(6 * sigma));
    const QRect outer = blurredBounds(rect, size / 2);
    // The blur of a smaller rectangle keeping the fractional left and top edges, whose middle
    // row and column stretch over the rest, as a browser draws it (a rectangle too small for
    // that takes the general path).
    const QRect pixels = rect.toAlignedRect();
    const int cx = outer.width() - pixels.width() + 2, cy = outer.height() - pixels.height() + 2;
    const int dx = pixels.width() - (cx + 1), dy = pixels.height() - (cy + 1);
    if (dx < 0 || dy < 0)
        return std::nullopt;
    const QRectF smallRect(rect.topLeft(), QPointF(rect.right() - dx, rect.bottom() - dy));
    if (smallRect.width() < 2 || smallRect.height() < 2)
        return std::nullopt;
    const BlurredRect small = blurRect(smallRect, float(sigma), size);
    const int mw = small.bounds.width(), mh = small.bounds.height();
    const auto mx = ninePatchIndex(outer.width(), mw, cx);
    const auto my = ninePatchIndex(outer.height(), mh, cy);
    const QRect inner(QPoint(outer.left() + cx, outer.top() + cy),
                      QPoint(outer.right() + cx + 1 - mw, outer.bottom() + cy + 1 - mh));

    ShadowImage out;
    const QRect drawn = outer & area;
    out.at = drawn.topLeft();
    if (drawn.isEmpty())
        return out;
    out.pixels = Surface(drawn.width(), drawn.height());
    if (out.pixels.isNull())
        return std::nullopt;
    // The shadow colour takes the fill's alpha, is premultiplied to bytes and then scaled by
    // coverage + 1 in 256ths, as a mask is blitted.
    const float a = float(std::clamp(colour.a, 0.0, 1.0)) * float(std::clamp(fillAlpha, 0.0, 1.0));
    const uint32_t pm[4] = {uint32_t(std::lround(a * 255.f)), uint32_t(std::lround(colour.r * a)),
                            uint32_t(std::lround(colour.g * a)), uint32_t(std::lround(colour.b * a))};
    uint32_t* base = out.pixels.bits();
    const int stride = out.pixels.stride();
    parallelFor(0, drawn.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int j = drawn.top() + y - outer.top();
            const bool innerRow = drawn.top() + y >= inner.top() && drawn.top() + y <= inner.bottom();
            uint32_t* row = base + size_t(y) * stride;
            for (int x = 0; x < drawn.width(); ++x) {
                const int docX = drawn.left() + x;
                const uint32_t k = innerRow && docX >= inner.left() && docX <= inner.right()
                                       ? 256
                                       : small.at(mx[size_t(docX - outer.left())], my[size_t(j)]) + 1;
                row[x] = packArgb((pm[0] * k) >> 8, (pm[1] * k) >> 8, (pm[2] * k) >> 8, (pm[3] * k) >> 8);
            }
        }
    }, 32);
    return out;
}

ShadowImage drawingShadow(const Surface& drawing, QPoint at, double sigma, Rgba colour, int extent)
{
    // The blur's spread past the drawing, as far as the largest surface allows.
    const int ex = std::max(0, std::min(extent, (kMaxSurfaceSide - drawing.width()) / 2));
    const int ey = std::max(0, std::min(extent, (kMaxSurfaceSide - drawing.height()) / 2));
    ShadowImage out{Surface(drawing.width() + 2 * ex, drawing.height() + 2 * ey), at - QPoint(ex, ey)};
    if (out.pixels.isNull())
        return out;
    uint32_t* base = out.pixels.bits();
    const int stride = out.pixels.stride();
    // The alpha in every channel, so the blur's result can be read from any of them.
    parallelFor(0, drawing.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* in = drawing.row(y);
            uint32_t* o = base + size_t(y + ey) * stride + ex;
            for (int x = 0; x < drawing.width(); ++x)
                o[x] = alphaOf(in[x]) * 0x01010101u;
        }
    }, 32);
    gaussianBlur(out.pixels, sigma);
    const auto shade = colourByCoverage(colour);
    parallelFor(0, out.pixels.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = base + size_t(y) * stride;
            for (int x = 0; x < out.pixels.width(); ++x)
                row[x] = shade[alphaOf(row[x])];
        }
    }, 32);
    return out;
}

std::optional<QRectF> axisAlignedRect(const QPainterPath& path)
{
    const int n = path.elementCount();
    if (n < 4 || n > 5 || !path.elementAt(0).isMoveTo())
        return std::nullopt;
    std::vector<QPointF> corners;
    for (int i = 0; i < n; ++i) {
        const auto e = path.elementAt(i);
        if (i > 0 && !e.isLineTo())
            return std::nullopt;
        corners.emplace_back(e.x, e.y);
    }
    if (n == 5 && corners.back() != corners.front())
        return std::nullopt;
    corners.resize(4);
    for (int i = 0; i < 4; ++i) {
        const QPointF a = corners[size_t(i)], b = corners[size_t((i + 1) % 4)];
        if ((a.x() == b.x()) == (a.y() == b.y()))
            return std::nullopt; // not one axis-aligned side
    }
    if ((corners[0].x() == corners[1].x()) == (corners[1].x() == corners[2].x()))
        return std::nullopt;
    return QRectF(corners[0], corners[2]).normalized();
}

} // namespace tc
