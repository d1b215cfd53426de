/*
 * Bends painted text by moving and stretching each pixel column on its own. columnShift turns a
 * warp shape and a column's position into a vertical offset and scale. applyColumnWarp computes
 * every column first, sizes the taller output from them, then resamples the rows in parallel.
 * circleGeometry picks the circle warp's radius and square side, shrinking the radius when the
 * square would pass its cap.
 */
#include "text/text_warp.h"

#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tc {

using std::numbers::pi;

ColumnShift columnShift(TextWarp warp, double t, double a, double H, double size)
{
    // u runs from -1 at the left edge to 1 at the right.
    const double u = 2 * (t - 0.5);
    ColumnShift s;
    // Scales the column about its own middle. With H 100 and k 1.2, the offset is -10 and the
    // column spans -10 to 110.
    auto centred = [&](double k) {
        s.scale = k;
        s.offset = -H * (k - 1) / 2;
    };
    switch (warp) {
    // Arc and arch are zero at both ends and largest mid-line, in opposite directions. Wave makes
    // two full periods, flag one. Twist grows with t. Bulge, inflate and squeeze peak at the
    // centre. Fisheye acts only where |u| < 0.5. For bulge with a 0.5, the centre column scales by
    // 1.25.
    case TextWarp::Arc: s.offset = std::sin(pi * t) * a * H * 0.5; break;
    case TextWarp::Arch: s.offset = -std::sin(pi * t) * a * H * 0.4; break;
    case TextWarp::Wave: s.offset = std::sin(4 * pi * t) * a * size * 0.8; break;
    case TextWarp::Flag: s.offset = std::sin(2 * pi * t) * a * size * 0.8; break;
    case TextWarp::Bulge: centred(1 + 0.5 * a * (1 - u * u)); break;
    case TextWarp::Twist: s.offset = 0.3 * a * std::sin(pi * t) * H * t; break;
    case TextWarp::Inflate: centred(1 + 0.6 * a * std::sqrt(std::max(0.0, 1 - u * u))); break;
    case TextWarp::Squeeze: centred(1 - 0.4 * a * (1 - u * u)); break;
    case TextWarp::Fisheye: centred(1 + 0.5 * a * std::max(0.0, 1 - 2 * std::abs(u))); break;
    case TextWarp::None:
    case TextWarp::Circle: break;
    }
    return s;
}

Surface applyColumnWarp(const Surface& painted, TextWarp warp, double amount, double size)
{
    const int W = painted.width(), H = painted.height();
    const double a = amount / 100;
    struct Column {
        int top, height;
    };
    std::vector<Column> columns(W);
    // The base lowering: an amount of 40 lowers the columns by 30 and makes the output 60 rows
    // taller.
    int y0 = int(std::ceil(0.75 * std::abs(amount)));
    for (int c = 0; c < W; ++c) {
        const ColumnShift s = columnShift(warp, double(c) / W, a, H, size);
        columns[c] = {int(std::lround(s.offset)), int(std::lround(H * s.scale))};
    }
    long long outH = H + (long long)std::ceil(1.5 * std::abs(amount));
    // Arc and arch may raise a column above row 0 or drop it below the output. y0 lifts the
    // highest column to row 0, and the height is grown to hold the lowest bottom.
    if (warp == TextWarp::Arc || warp == TextWarp::Arch) {
        int lowest = 0, deepest = 0;
        for (const Column& col : columns) {
            lowest = std::min(lowest, col.top);
            deepest = std::max(deepest, col.top + col.height);
        }
        y0 = std::max(y0, -lowest);
        outH = std::max(outH, (long long)y0 + deepest);
    }
    // The height is capped at one past kMaxSurfaceSide; a null result is returned untouched.
    Surface out(W, int(std::min<long long>(outH, kMaxSurfaceSide + 1)));
    if (out.isNull())
        return out;
    // The common lowering is added only after the output is sized.
    for (Column& col : columns)
        col.top += y0;

    const uint32_t* src = painted.constBits();
    const int srcStride = painted.stride();
    uint32_t* dst = out.bits();
    const int dstStride = out.stride();
    const int outRows = out.height();
    // Each worker writes only its own output rows, in parts of at least 16 rows.
    parallelFor(0, outRows, [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            uint32_t* o = dst + size_t(y) * dstStride;
            for (int c = 0; c < W; ++c) {
                const Column& col = columns[c];
                const int v = y - col.top;
                if (v < 0 || v >= col.height)
                    continue;
                // Columns at their original height copy straight across.
                if (col.height == H) {
                    o[c] = src[size_t(v) * srcStride + c];
                    continue;
                }
                // Linear between the two nearest source rows, clamped to the column.
                const double sy = std::clamp((v + 0.5) * H / col.height - 0.5, 0.0, H - 1.0);
                const int i = int(sy);
                const int j = std::min(i + 1, H - 1);
                // The weight runs from 0 to 256. Each of the four 8-bit channels is blended
                // separately, and the +128 rounds the result.
                const uint32_t w = uint32_t(std::lround((sy - i) * 256));
                const uint32_t p = src[size_t(i) * srcStride + c], q = src[size_t(j) * srcStride + c];
                uint32_t mixed = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t pc = (p >> shift) & 0xff, qc = (q >> shift) & 0xff;
                    mixed |= ((pc * (256 - w) + qc * w + 128) >> 8) << shift;
                }
                o[c] = mixed;
            }
        }
    }, 16);
    return out;
}

CircleGeometry circleGeometry(double maxW, double a, double size, double effectPad)
{
    CircleGeometry g;
    // The radius makes the widest line span 0.8 x |a| x pi radians of arc. maxW 400 at a = 1 gives
    // about 159. It is never under 80.
    g.radius = std::max(80.0, maxW / (std::abs(a) * pi * 0.8));
    const double rim = 2 * size + 2 * effectPad;
    // An amount of 0 makes the radius infinite; that case and any oversized square fall back to
    // the largest radius that fits kMaxCircleSide.
    if (!std::isfinite(g.radius) || 2 * g.radius + rim > kMaxCircleSide)
        g.radius = std::max(80.0, std::floor((kMaxCircleSide - rim) / 2));
    g.side = (long long)std::ceil(2 * g.radius + rim);
    return g;
}

} // namespace tc
