/*
 * Builds the kernels for warming, cooling, HDR toning and chromatic-aberration correction. Warming
 * and cooling map each channel through its own 256-entry table. HDR toning maps all channels
 * through one curve and then spreads them away from their mean. The aberration kernel copies red
 * and blue from pixels shifted sideways, by an amount that grows with distance from the centre.
 */
#include "imaging/photo_filters.h"

#include "core/surface.h"
#include "imaging/channel_tables.h"
#include "imaging/filter_engine.h"
#include "imaging/pixel_math.h"

#include <algorithm>
#include <cmath>

namespace tc {

PixelFn warmingKernel(const FilterSettings&, const PointSource&)
{
    // Red and green are raised and blue is lowered. For example, 200 gives 230, 209 and 160. The
    // min/max pin the ends, and storeByte rounds ties to even.
    return channelTables(makeTable([](int v) { return storeByte(std::min(255.0, v * 1.1 + 10)); }),
                         makeTable([](int v) { return storeByte(std::min(255.0, v * 1.02 + 5)); }),
                         makeTable([](int v) { return storeByte(std::max(0.0, v * 0.85 - 10)); }));
}

PixelFn coolingKernel(const FilterSettings&, const PointSource&)
{
    // The reverse tint: 100 gives 80, 103 and 130.
    return channelTables(makeTable([](int v) { return storeByte(std::max(0.0, v * 0.85 - 5)); }),
                         makeTable([](int v) { return storeByte(std::min(255.0, v + 3.0)); }),
                         makeTable([](int v) { return storeByte(std::min(255.0, v * 1.15 + 15)); }));
}

PixelFn hdrToningKernel(const FilterSettings&, const PointSource&)
{
    // The tone curve per channel, stored; then the colours pushed away from their mean.
    const ByteTable curve = makeTable([](int value) {
        const double v = value / 255.0;
        // Both branches give 0.5 at v = 0.5, so the curve is continuous. Both lie above the
        // straight line. The 1.1 gain can pass 255: input 255 gives 281, which storeByte limits.
        const double m = v < 0.5 ? 0.5 * std::pow(2 * v, 0.7) : 1 - 0.5 * std::pow(2 * (1 - v), 1.3);
        return storeByte(roundHalfUp(m * 255 * 1.1));
    });
    return [curve](uint8_t* p, int n, int, int) {
        for (int i = 0; i < n; ++i, p += 4) {
            const int r = curve[p[0]], g = curve[p[1]], b = curve[p[2]];
            // For example, 100, 130 and 160 average 130 and become 91, 130 and 169. clamp rounds
            // half up and limits the result.
            const double avg = (r + g + b) / 3.0;
            p[0] = clamp(avg + (r - avg) * 1.3);
            p[1] = clamp(avg + (g - avg) * 1.3);
            p[2] = clamp(avg + (b - avg) * 1.3);
        }
    };
}

int chromaticAberrationMargin(const FilterSettings&)
{
    // The largest shift the kernel uses, which is reached at the corners.
    return 2;
}

bool chromaticAberrationKernel(const FilterSettings&, const PixelBlock& src, OutputRows& dst, Work& work)
{
    const int w = src.width, h = src.height;
    const double cx = w / 2.0, cy = h / 2.0, corner = std::hypot(cx, cy);
    return dst.forRows(work, bandRowsFor(w, 6), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const double dy = y - cy;
            for (int x = 0; x < w; ++x) {
                // The shift is 0 at the centre and 2 at the corners. On 100×100, pixel (0, 0) is
                // 70.7 away, a ratio of 1, so the shift is 2. Pixel (50, 20) is 30 away: 0.85
                // rounds to 1.
                const int shift = int(roundHalfUp(std::hypot(x - cx, dy) / corner * 2));
                const uint8_t* own = src.at(x, y);
                uint8_t* out = dst.row(y) + 4 * x;
                // Red comes from the left and blue from the right. Both indices are held inside
                // the row, so edge pixels reuse the edge column.
                out[0] = src.at(std::max(0, x - shift), y)[0];
                out[1] = own[1];
                out[2] = src.at(std::min(w - 1, x + shift), y)[2];
                out[3] = own[3];
            }
        }
    });
}

} // namespace tc
