/*
 * Builds an auto-enhance pixel function from one pass over the region. The pass collects each
 * channel's minimum and maximum and the average luma of pixels with alpha at least kMinAlpha, in
 * parallel row bands merged under a lock. The function stretches each channel to 0..255, shifts it
 * toward mid-grey by 30% of the luma gap, then raises saturation by 15%.
 */
#include "imaging/auto_enhance.h"

#include "core/parallel.h"
#include "core/surface.h"
#include "imaging/pixel_math.h"

#include <algorithm>
#include <mutex>

namespace tc {
namespace {

constexpr int kMinAlpha = 10;

struct Analysis {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    double lumaSum = 0; // in thousandths
    uint64_t count = 0;
    void merge(const Analysis& o)
    {
        for (int c = 0; c < 3; ++c)
            lo[c] = std::min(lo[c], o.lo[c]), hi[c] = std::max(hi[c], o.hi[c]);
        lumaSum += o.lumaSum;
        count += o.count;
    }
};

Analysis analyse(const PointSource& source)
{
    Analysis total;
    std::mutex merge;
    const QRect r = source.region;
    parallelFor(r.top(), r.bottom() + 1, [&](int y0, int y1) {
        Analysis part;
        uint64_t luma = 0; // exact within a part
        uint8_t p[4];
        for (int y = y0; y < y1; ++y) {
            const uint32_t* row = source.surface.row(y);
            for (int x = r.left(); x <= r.right(); ++x) {
                // Nearly transparent pixels are left out here and are later left unchanged by the
                // function.
                if (alphaOf(row[x]) < kMinAlpha)
                    continue;
                unpremultiply(row[x], p);
                for (int c = 0; c < 3; ++c)
                    part.lo[c] = std::min(part.lo[c], int(p[c])), part.hi[c] = std::max(part.hi[c], int(p[c]));
                luma += uint64_t(luma1000(p[0], p[1], p[2]));
                ++part.count;
            }
        }
        part.lumaSum = double(luma);
        // Each band merges once, so the lock is taken once per band rather than once per pixel.
        std::lock_guard lock(merge);
        total.merge(part);
    }, 16);
    return total;
}

} // namespace

PixelFn autoEnhanceKernel(const FilterSettings&, const PointSource& source)
{
    const Analysis a = analyse(source);
    // With no counted pixels, the result is an empty function.
    if (a.count == 0)
        return {};
    const double avg = a.lumaSum / 1000 / double(a.count);
    // Example: an average luma of 100 gives a shift of (128 - 100) * 0.3 = 8.4.
    const double shift = (128 - avg) * 0.3;
    std::array<std::array<uint8_t, 256>, 3> stretch;
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            stretch[c][v] = clamp((v - a.lo[c]) / double(std::max(1, a.hi[c] - a.lo[c])) * 255 + shift);
    return [stretch](uint8_t* p, int n, int, int) {
        for (int i = 0; i < n; ++i, p += 4) {
            if (p[3] < kMinAlpha)
                continue;
            const int r = stretch[0][p[0]], g = stretch[1][p[1]], b = stretch[2][p[2]];
            const double grey = 0.299 * r + 0.587 * g + 0.114 * b;
            // Each channel's distance from the weighted grey grows by 1.15.
            p[0] = clamp(grey + (r - grey) * 1.15);
            p[1] = clamp(grey + (g - grey) * 1.15);
            p[2] = clamp(grey + (b - grey) * 1.15);
        }
    };
}

} // namespace tc
