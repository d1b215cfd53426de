/*
 * Noise and vignette are per-pixel kernels and pixelate is a block kernel, each built from a
 * filter's settings and handed back to the filter engine. Noise takes every channel offset from
 * uniformAt, keyed on y times the region width plus x, so the result does not depend on how rows
 * are split. Vignette darkens pixels by their distance from the region's centre. Pixelate copies
 * the colour of each 8x8 block's top-left pixel and keeps each pixel's own alpha.
 */
#include "imaging/stylize_filters.h"

#include "core/surface.h"
#include "imaging/filter_engine.h"
#include "imaging/pixel_math.h"

#include <algorithm>
#include <cmath>

namespace tc {

double uniformAt(uint64_t seed, uint64_t counter)
{
    // splitmix64 of the two, keeping 53 bits.
    uint64_t z = seed + 0x9e3779b97f4a7c15ull * (counter + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // The top 53 bits scaled by 2^-53 give a value in [0, 1), and every step of it is exact in a
    // double.
    return double(z >> 11) * 0x1.0p-53;
}

PixelFn noiseKernel(const FilterSettings& s, const PointSource& source)
{
    const double amount = param(s.values, "amount", 25);
    const bool mono = param(s.values, "monochrome") != 0;
    const uint64_t seed = s.seed, width = uint64_t(source.region.width());
    return [=](uint8_t* p, int n, int x0, int y) {
        for (int i = 0; i < n; ++i, p += 4) {
            const uint64_t pixel = uint64_t(y) * width + uint64_t(x0 + i);
            if (mono) {
                // Monochrome makes one draw per pixel and applies it to all three channels; colour
                // draws pixel*3+c for each channel. The offset spans -amount..+amount, so amount
                // 25 and a draw of 0.9 add 20.
                const double offset = (uniformAt(seed, pixel * 3) - 0.5) * 2 * amount;
                for (int c = 0; c < 3; ++c)
                    p[c] = clamp(p[c] + offset);
            } else {
                for (int c = 0; c < 3; ++c)
                    p[c] = clamp(p[c] + (uniformAt(seed, pixel * 3 + c) - 0.5) * 2 * amount);
            }
        }
    };
}

PixelFn vignetteKernel(const FilterSettings& s, const PointSource& source)
{
    const double a = param(s.values, "amount", 50) / 100, z = param(s.values, "size", 60) / 100;
    const double cx = source.region.width() / 2.0, cy = source.region.height() / 2.0;
    const double m = std::hypot(cx, cy);
    // With amount 0 nothing darkens, and with size at 1 or more no pixel lies past the clear
    // radius; this also keeps 1 - z away from zero below.
    if (a == 0 || z >= 1)
        return [](uint8_t*, int, int, int) {};
    return [=](uint8_t* p, int n, int x0, int y) {
        const double dy = y - cy;
        for (int i = 0; i < n; ++i, p += 4) {
            // The distance is divided by the half-diagonal, so the corners sit at 1.
            const double e = std::hypot(x0 + i - cx, dy) / m;
            if (e <= z)
                continue;
            // For z 0.6, a 0.5 and e 0.8: (0.2/0.4)^1.5 ≈ 0.354, times 0.5 is 0.177, so v ≈ 0.823.
            const double v = std::max(0.0, 1 - std::pow((e - z) / (1 - z), 1.5) * a);
            for (int c = 0; c < 3; ++c)
                p[c] = clamp(p[c] * v);
        }
    };
}

// A row reads back to the first row of its 8-row block, at most 7 rows above.
int pixelateMargin(const FilterSettings&)
{
    return 7;
}

bool pixelateKernel(const FilterSettings&, const PixelBlock& src, OutputRows& dst, Work& work)
{
    constexpr int kBlock = 8;
    const int w = src.width;
    return dst.forRows(work, bandRowsFor(w, 2), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* corner = src.at(0, y - y % kBlock);
            const uint8_t* own = src.at(0, y);
            uint8_t* out = dst.row(y);
            for (int x = 0; x < w; ++x) {
                // The block's first column: x 13 reads column 8.
                const uint8_t* c = corner + 4 * (x - x % kBlock);
                out[4 * x] = c[0], out[4 * x + 1] = c[1], out[4 * x + 2] = c[2];
                out[4 * x + 3] = own[4 * x + 3];
            }
        }
    });
}

} // namespace tc
