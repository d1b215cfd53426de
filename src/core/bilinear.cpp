/*
 * Builds a column tap table and a row tap table once, then blends four premultiplied source pixels
 * per device pixel with weights in sixteenths. Because the transform only scales and translates,
 * each output pixel combines its column's tap with its row's tap, and rows are spread over threads
 * by parallelFor.
 */
#include "core/bilinear.h"

#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tc {
namespace {

// Along one axis: the two source pixels (clamped) and the weight of the second, in 16ths.
struct Tap {
    int first, second;
    uint32_t weight;
};

// Maps each of `count` device pixels from `from` back into the source: at scale 2 and offset 0,
// pixel 1 gives u = 0.25, so taps 0 and 1 with weight 4.
std::vector<Tap> taps(int from, int count, double scale, double offset, int lo, int hi)
{
    std::vector<Tap> out(static_cast<size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        // The device pixel centre in source pixels, less half a pixel: between two centres.
        const double u = (from + i + 0.5 - offset) / scale - 0.5;
        const double whole = std::floor(u);
        const int at = int(whole);
        // A hair of tolerance keeps exact sixteenths (a 2x enlargement) from flooring one lower.
        const uint32_t weight = std::min(15u, uint32_t(std::floor((u - whole) * 16 + 1e-9)));
        out[size_t(i)] = Tap{std::clamp(at, lo, hi), std::clamp(at + 1, lo, hi), weight};
    }
    return out;
}

} // namespace

QRect pixelsCovered(const QRectF& r)
{
    // Edges round to the nearest whole pixel, halves upward: a rect from 0.5 to 2.5 covers pixels
    // 1 and 2.
    const auto edge = [](double v) { return int(std::floor(v + 0.5)); };
    return QRect(QPoint(edge(r.left()), edge(r.top())), QPoint(edge(r.right()) - 1, edge(r.bottom()) - 1));
}

void sampleBilinearLow(const Surface& source, QRect clampTo, const QTransform& sourceToDevice, QRect covered,
                       Surface& target, QPoint origin)
{
    clampTo &= source.rect();
    const QRect area = covered & QRect(origin, target.size());
    // A zero scale on either axis would divide by zero in taps, so nothing is drawn.
    if (clampTo.isEmpty() || area.isEmpty() || sourceToDevice.m11() == 0 || sourceToDevice.m22() == 0)
        return;
    const auto across = taps(area.left(), area.width(), sourceToDevice.m11(), sourceToDevice.dx(), clampTo.left(),
                             clampTo.right());
    const auto down = taps(area.top(), area.height(), sourceToDevice.m22(), sourceToDevice.dy(), clampTo.top(),
                           clampTo.bottom());
    uint32_t* base = target.bits();
    const int stride = target.stride();
    parallelFor(0, area.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Tap& ty = down[size_t(y)];
            const uint32_t* r0 = source.row(ty.first);
            const uint32_t* r1 = source.row(ty.second);
            // `out` points at the first covered pixel of this row inside `target`, whose top-left
            // is device point `origin`.
            uint32_t* out = base + size_t(area.top() + y - origin.y()) * stride + (area.left() - origin.x());
            for (int x = 0; x < area.width(); ++x) {
                const Tap& tx = across[size_t(x)];
                const uint32_t p00 = r0[tx.first], p10 = r0[tx.second], p01 = r1[tx.first], p11 = r1[tx.second];
                uint32_t result = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t top = ((p00 >> shift) & 0xff) * (16 - tx.weight) + ((p10 >> shift) & 0xff) * tx.weight;
                    const uint32_t bottom = ((p01 >> shift) & 0xff) * (16 - tx.weight) + ((p11 >> shift) & 0xff) * tx.weight;
                    // Each axis weighs in sixteenths, so the product carries a factor of 256 that
                    // the shift by 8 removes, rounding down.
                    result |= ((top * (16 - ty.weight) + bottom * ty.weight) >> 8) << shift;
                }
                out[x] = result;
            }
        }
    }, 16);
}

} // namespace tc
