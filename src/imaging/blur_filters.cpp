/*
 * Box, motion and radial blur kernels and the in-place stackBlur, all averaging colour weighted by
 * alpha so that transparent pixels lend no colour. boxBlur runs a sliding-window sum along each
 * row into a ring of rows, then a sliding sum down each column, band by band through
 * OutputRows::forEachBand. The column sums and the `computed` count are carried from one band to
 * the next, so they assume the bands come top to bottom, one after another. Fully opaque images
 * take a float, vector path that skips the weights. Motion blur turns distance and angle into
 * integer offsets with repeat counts and sums shifted rows; radial blur samples each pixel towards
 * the centre.
 */
#include "imaging/blur_filters.h"

#include "core/parallel.h"
#include "imaging/filter_engine.h"
#include "imaging/pixel_math.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace tc {
namespace {

// Running sums of one window: alpha, and each colour times its alpha.
struct Sums {
    // Colour sums hold colour times alpha, at most 65025 per pixel, so a uint32_t window stays
    // exact for windows under about 66,000 pixels.
    uint32_t a = 0, r = 0, g = 0, b = 0;
    void add(const uint8_t* p)
    {
        const uint32_t al = p[3];
        a += al, r += p[0] * al, g += p[1] * al, b += p[2] * al;
    }
    void remove(const uint8_t* p)
    {
        const uint32_t al = p[3];
        // Subtracting in unsigned arithmetic is exact because the removed pixel was added earlier.
        a -= al, r -= p[0] * al, g -= p[1] * al, b -= p[2] * al;
    }
};

// The window's mean: alpha over n pixels, colour weighted by alpha. `fullInverse` is
// 1 / (255 n), the weight of an opaque window, which needs no division.
inline void storeMean(uint8_t* out, uint32_t a, uint32_t r, uint32_t g, uint32_t b, uint32_t n, double inverseN,
                      double fullInverse)
{
    // Alpha is the plain mean over all n pixels, so a half-transparent window also gives a
    // half-transparent result.
    out[3] = weightedMean(a, n, inverseN);
    // A window with no alpha has no colour to average; this also keeps the later division from
    // being by zero.
    if (a == 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    // When every pixel is opaque, a equals 255 n and fullInverse is the same value as 1.0 / a. For
    // example, n = 3 gives a = 765, so the division is skipped.
    const double inverse = a == 255 * n ? fullInverse : 1.0 / a;
    out[0] = weightedMean(r, a, inverse);
    out[1] = weightedMean(g, a, inverse);
    out[2] = weightedMean(b, a, inverse);
}

// Radius 10 on a 5 by 100 block gives min(10, 4) = 4. Any radius below 1, or a block one pixel
// thick, gives 0, which boxBlur treats as a plain copy.
int effectiveRadius(int radius, int w, int h)
{
    return radius < 1 ? 0 : std::min(radius, std::min(w, h) - 1);
}

// Opaque rows need no weights: every channel, alpha too, is a plain mean. In single precision:
// sums stay below 2^15, so the quotient is within 0.004 of exact while a mean of an odd count
// lies at least 1 / (2n) from any half: rounding still gives the exact result.
using Lanes = uint32_t __attribute__((vector_size(16)));
using FloatLanes = float __attribute__((vector_size(16)));

// Widens the four bytes of a pixel into 32-bit lanes, so that window sums of all four channels add
// in one vector operation without overflowing a byte.
inline Lanes pixelLanes(const uint8_t* p)
{
    return Lanes{p[0], p[1], p[2], p[3]};
}

// Adding 0.5 and truncating rounds half up, which is correct because sums are never negative.
inline uint8_t plainMean(uint32_t sum, float inverseN)
{
    return uint8_t(float(sum) * inverseN + 0.5f);
}

void blurOpaqueRow(const uint8_t* in, uint8_t* out, int w, int r)
{
    // The first window for x = 0 covers -r..r with clamped indices, so the left edge pixel counts
    // r + 1 times. With r = 2 it reads pixels 0, 0, 0, 1, 2.
    const float inverseN = 1.0f / float(2 * r + 1);
    Lanes s{};
    for (int i = -r; i <= r; ++i)
        s += pixelLanes(in + 4 * std::clamp(i, 0, w - 1));
    for (int x = 0; x < w; ++x) {
        // Converts the lanes to float, scales and adds 0.5, then truncates back to integers: a
        // half-up rounding of all four channels at once.
        const Lanes q = __builtin_convertvector(__builtin_convertvector(s, FloatLanes) * inverseN + 0.5f, Lanes);
        out[4 * x] = uint8_t(q[0]), out[4 * x + 1] = uint8_t(q[1]), out[4 * x + 2] = uint8_t(q[2]), out[4 * x + 3] = uint8_t(q[3]);
        // Slides the window from x to x + 1: adds pixel x + r + 1 and drops pixel x - r, both
        // clamped to the row. The lane difference may wrap, but the total stays exact modulo 2^32.
        s += pixelLanes(in + 4 * std::min(w - 1, x + r + 1)) - pixelLanes(in + 4 * std::max(0, x - r));
    }
}

bool allOpaque(const uint8_t* data, int w, int h)
{
    // Rows are ANDed in parallel. The relaxed load lets other chunks stop scanning once any row
    // has found a non-opaque pixel; the flag is only read after parallelFor returns.
    std::atomic<bool> opaque{true};
    parallelFor(0, h, [&](int y0, int y1) {
        for (int y = y0; y < y1 && opaque.load(std::memory_order_relaxed); ++y) {
            const uint8_t* p = data + size_t(y) * w * 4;
            uint8_t all = 255;
            for (int x = 0; x < w; ++x)
                all &= p[4 * x + 3];
            if (all != 255)
                opaque = false;
        }
    }, 64);
    return opaque;
}

void blurRow(const uint8_t* in, uint8_t* out, int w, int r)
{
    // Same sliding window as blurOpaqueRow, but with alpha-weighted Sums and storeMean.
    const uint32_t n = 2 * r + 1;
    const double inverseN = 1.0 / n, fullInverse = 1.0 / (255.0 * n);
    Sums s;
    for (int i = -r; i <= r; ++i)
        s.add(in + 4 * std::clamp(i, 0, w - 1));
    for (int x = 0; x < w; ++x) {
        storeMean(out + 4 * x, s.a, s.r, s.g, s.b, n, inverseN, fullInverse);
        s.add(in + 4 * std::min(w - 1, x + r + 1));
        s.remove(in + 4 * std::max(0, x - r));
    }
}

// The vertical pass over opaque rows: one plain running sum per channel of every column.
template <class RowOf>
void blurOpaqueColumns(std::vector<uint32_t>& sums, RowOf rowOf, OutputRows& out, int y0, int y1, int w, int r, bool first)
{
    // Each entry of `sums` is one byte position (four per pixel), and each parallel chunk touches
    // only its own columns' entries.
    const float inverseN = 1.0f / float(2 * r + 1);
    parallelFor(0, w, [&](int x0, int x1) {
        const int i0 = 4 * x0, i1 = 4 * x1;
        uint32_t* s = sums.data();
        // Only the first band seeds each column with rows -r..r. Later bands pick up the sums
        // where the previous band left them, already positioned for row y0.
        if (first)
            for (int k = -r; k <= r; ++k) {
                const uint8_t* p = rowOf(k);
                for (int i = i0; i < i1; ++i)
                    s[i] += p[i];
            }
        for (int y = y0; y < y1; ++y) {
            uint8_t* o = out.row(y);
            const uint8_t* in = rowOf(y + r + 1);
            const uint8_t* gone = rowOf(y - r);
            for (int i = i0; i < i1; ++i) {
                o[i] = plainMean(s[i], inverseN);
                // The output for row y is stored before the update, so it uses the window y - r..y
                // + r. The unsigned difference may wrap, but the total stays exact.
                s[i] += uint32_t(in[i]) - uint32_t(gone[i]);
            }
        }
    }, 128);
}

// Both passes from `src` into `out`. The horizontal pass goes into a ring of rows just large
// enough for one band of the vertical pass and its window; the vertical pass walks down the
// rows with one running sum per column carried from band to band, so every row is read in order
// and no band starts its sums again.
bool boxBlur(const uint8_t* src, OutputRows& out, int w, int h, int radius, Work& work)
{
    // A radius that works out to 0 copies the source rows unchanged.
    const int r = effectiveRadius(radius, w, h);
    const size_t rowBytes = size_t(w) * 4;
    if (r == 0)
        return out.forRows(work, bandRowsFor(w, 1), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                std::copy(src + rowBytes * y, src + rowBytes * (y + 1), out.row(y));
        });
    const bool opaque = allOpaque(src, w, h);
    const int band = bandRowsFor(w, 8);
    // A band reads rows y0 - r through y1 + r, that is band + 2r + 1 rows, so every row it needs
    // sits in the ring at once without one slot overwriting another.
    const int ringRows = std::min(h, band + 2 * r + 2);
    std::unique_ptr<uint8_t[]> ring(new uint8_t[size_t(ringRows) * rowBytes]);
    // Clamping into the image before taking the slot repeats the edge rows above and below.
    auto across = [&](int y) -> const uint8_t* { return ring.get() + size_t(std::clamp(y, 0, h - 1) % ringRows) * rowBytes; };
    int computed = 0; // horizontal rows [0, computed) are in the ring
    const uint32_t n = 2 * r + 1;
    const double inverseN = 1.0 / n, fullInverse = 1.0 / (255.0 * n);
    std::vector<uint32_t> sums(size_t(w) * 4, 0);
    return out.forEachBand(work, band, [&](int y0, int y1) {
        // y1 + r is the row that enters the window for the band's last output row.
        const int last = std::min(h - 1, y1 + r);
        // Only rows not yet in the ring are blurred horizontally; earlier bands already produced
        // the rest.
        parallelFor(computed, last + 1, [&](int a, int b) {
            for (int y = a; y < b; ++y)
                (opaque ? blurOpaqueRow : blurRow)(src + rowBytes * y, ring.get() + size_t(y % ringRows) * rowBytes, w, r);
        }, 2);
        const bool first = computed == 0;
        computed = std::max(computed, last + 1);
        if (opaque) {
            blurOpaqueColumns(sums, [&](int y) { return across(y); }, out, y0, y1, w, r, first);
            return;
        }
        parallelFor(0, w, [&](int x0, int x1) {
            if (first) {
                // Seeds the weighted column sums with rows -r..r; the clamp in `across` repeats
                // row 0 for the negative rows.
                for (int i = -r; i <= r; ++i) {
                    const uint8_t* p = across(i);
                    for (int x = x0; x < x1; ++x) {
                        const uint32_t al = p[4 * x + 3];
                        uint32_t* s = &sums[4 * size_t(x)];
                        s[0] += p[4 * x] * al, s[1] += p[4 * x + 1] * al, s[2] += p[4 * x + 2] * al, s[3] += al;
                    }
                }
            }
            for (int y = y0; y < y1; ++y) {
                uint8_t* o = out.row(y);
                const uint8_t* in = across(y + r + 1);
                const uint8_t* gone = across(y - r);
                for (int x = x0; x < x1; ++x) {
                    uint32_t* s = &sums[4 * size_t(x)];
                    storeMean(o + 4 * x, s[3], s[0], s[1], s[2], n, inverseN, fullInverse);
                    const uint32_t ai = in[4 * x + 3], ag = gone[4 * x + 3];
                    // Products of unsigned values may wrap when subtracted, but the carried sum
                    // stays exact because the outgoing row was added earlier.
                    s[0] += in[4 * x] * ai - gone[4 * x] * ag;
                    s[1] += in[4 * x + 1] * ai - gone[4 * x + 1] * ag;
                    s[2] += in[4 * x + 2] * ai - gone[4 * x + 2] * ag;
                    s[3] += ai - ag;
                }
            }
        }, 128);
    });
}

// round(v) half up, where v is known to be a multiple of a sine or cosine: values within a hair
// of a half count as the half, so that 60 degrees steps as its exact cosine of 1/2 does.
int roundOffset(double v)
{
    // If cos 60 degrees comes out a hair above 0.5, v = -0.5000…1 would floor to -1 after adding
    // 0.5. Snapped to -0.5 it gives 0, as an exact 1/2 would.
    const double nearHalf = std::floor(v) + 0.5;
    if (std::abs(v - nearHalf) < 1e-9)
        v = nearHalf;
    return int(std::floor(v + 0.5));
}

// One distinct pixel displacement, and how many of the blur's steps land on it.
struct Offset {
    int dx, dy;
    uint32_t count;
};

// Step s lies s pixels against the angle's direction. Steps that round to the same displacement
// are merged, so the counts always total `distance`. Distance 3 at angle 0 gives (0,0), (-1,0) and
// (-2,0), each with count 1.
std::vector<Offset> motionOffsets(int distance, double angleDegrees)
{
    const double a = angleDegrees * std::numbers::pi / 180;
    const double ux = std::cos(a), uy = std::sin(a);
    std::vector<Offset> out;
    for (int s = 0; s < distance; ++s) {
        const int dx = roundOffset(-ux * s), dy = roundOffset(-uy * s);
        auto same = std::find_if(out.begin(), out.end(), [&](const Offset& o) { return o.dx == dx && o.dy == dy; });
        if (same != out.end())
            ++same->count;
        else
            out.push_back({dx, dy, 1});
    }
    return out;
}

} // namespace

void stackBlur(uint8_t* data, int w, int h, int radius)
{
    if (w < 1 || h < 1 || effectiveRadius(radius, w, h) == 0)
        return;
    // boxBlur reads from this copy while OutputRows writes into `data`.
    const std::vector<uint8_t> copy(data, data + size_t(w) * h * 4);
    OutputRows out(data, w, h);
    Work work;
    boxBlur(copy.data(), out, w, h, radius, work);
}

// The window reaches `radius` pixels on each side; a negative radius needs no margin.
int boxBlurMargin(const FilterSettings& settings)
{
    return std::max(0, int(param(settings.values, "radius", 5)));
}

bool boxBlurKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work)
{
    return boxBlur(src.data.data(), dst, src.width, src.height, int(param(settings.values, "radius", 5)), work);
}

// The furthest step lies distance - 1 pixels away, so distance 10 needs a margin of 9.
int motionBlurMargin(const FilterSettings& settings)
{
    return std::max(0, int(param(settings.values, "distance", 10)) - 1);
}

bool motionBlurKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work)
{
    const int w = src.width, h = src.height;
    const int d = std::max(1, int(param(settings.values, "distance", 10)));
    const std::vector<Offset> offsets = motionOffsets(d, param(settings.values, "angle", 0));
    // Dividing by d is right because the offset counts always add up to d.
    const double inverseD = 1.0 / d, fullInverse = 1.0 / (255.0 * d);
    // minDy and maxDy start at 0 because step 0 always contributes the offset (0,0).
    int pad = 0, minDy = 0, maxDy = 0;
    for (const Offset& o : offsets) {
        pad = std::max(pad, std::abs(o.dx));
        minDy = std::min(minDy, o.dy);
        maxDy = std::max(maxDy, o.dy);
    }
    // Straight across (the dialog's default angle): a running window along each row.
    const bool across = std::all_of(offsets.begin(), offsets.end(), [](const Offset& o) { return o.dy == 0 && o.count == 1; });
    if (across) {
        int lo = 0, hi = 0;
        for (const Offset& o : offsets)
            lo = std::min(lo, o.dx), hi = std::max(hi, o.dx);
        return dst.forRows(work, bandRowsFor(w, 4), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const uint8_t* in = src.at(0, y);
                uint8_t* out = dst.row(y);
                Sums s;
                // Seeds the window for x = 0, repeating the edge pixel for any negative indices.
                for (int i = lo; i <= hi; ++i)
                    s.add(in + 4 * std::clamp(i, 0, w - 1));
                for (int x = 0; x < w; ++x) {
                    storeMean(out + 4 * x, s.a, s.r, s.g, s.b, d, inverseD, fullInverse);
                    s.add(in + 4 * std::min(w - 1, x + hi + 1));
                    s.remove(in + 4 * std::clamp(x + lo, 0, w - 1));
                }
            }
        });
    }
    // Each needed source row once per band as 16-bit alpha-weighted colour and alpha, widened by
    // its repeated edge pixels, so that every sample is a plain add over a contiguous row.
    const int paddedW = w + 2 * pad;
    return dst.forEachBand(work, bandRowsFor(w, 0.5 * d + 4), [&](int y0, int y1) {
        // The band needs source rows y0 + minDy through y1 - 1 + maxDy, clipped to the image.
        const int first = std::max(0, y0 + minDy), last = std::min(h - 1, y1 - 1 + maxDy);
        std::vector<uint16_t> weighted(size_t(last - first + 1) * paddedW * 4);
        parallelFor(first, last + 1, [&](int r0, int r1) {
            for (int y = r0; y < r1; ++y) {
                uint16_t* out = weighted.data() + size_t(y - first) * paddedW * 4;
                const uint8_t* in = src.at(0, y);
                for (int x = 0; x < paddedW; ++x) {
                    const uint8_t* p = in + 4 * std::clamp(x - pad, 0, w - 1);
                    const uint16_t a = p[3];
                    // Colour times alpha is at most 65025, so each weighted value fits in 16 bits.
                    out[4 * x] = uint16_t(p[0] * a), out[4 * x + 1] = uint16_t(p[1] * a), out[4 * x + 2] = uint16_t(p[2] * a);
                    out[4 * x + 3] = a;
                }
            }
        }, 4);
        parallelFor(y0, y1, [&](int r0, int r1) {
            std::vector<uint32_t> sum(size_t(w) * 4);
            for (int y = r0; y < r1; ++y) {
                std::fill(sum.begin(), sum.end(), 0u);
                for (const Offset& o : offsets) {
                    const int sy = std::clamp(y + o.dy, 0, h - 1);
                    // Offsetting by pad + dx makes row[4x] the sample for pixel x + dx. Because
                    // |dx| never exceeds pad, the read stays inside the padded row.
                    const uint16_t* row = weighted.data() + (size_t(sy - first) * paddedW + pad + o.dx) * 4;
                    uint32_t* acc = sum.data();
                    const int n = w * 4;
                    if (o.count == 1)
                        for (int i = 0; i < n; ++i)
                            acc[i] += row[i];
                    else
                        for (int i = 0; i < n; ++i)
                            acc[i] += row[i] * o.count;
                }
                uint8_t* out = dst.row(y);
                for (int x = 0; x < w; ++x) {
                    const uint32_t* s = &sum[4 * size_t(x)];
                    storeMean(out + 4 * x, s[3], s[0], s[1], s[2], d, inverseD, fullInverse);
                }
            }
        }, 2);
    });
}

// Samples reach up to a tenth of the way to the centre, so the kernel needs the whole region.
int radialBlurMargin(const FilterSettings&)
{
    return kWholeRegion;
}

bool radialBlurKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work)
{
    const int w = src.width, h = src.height;
    const int amount = std::max(1, int(param(settings.values, "amount", 5)));
    const double cx = w / 2.0, cy = h / 2.0, larger = std::max(w, h);
    return dst.forRows(work, bandRowsFor(w, 4 * amount), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const double dy = y - cy;
            for (int x = 0; x < w; ++x) {
                const double dx = x - cx;
                const double e = std::sqrt(dx * dx + dy * dy);
                // Every value rounded here is at least 0: truncating v + 0.5 is rounding half up.
                const int steps = std::clamp(int(e * amount / larger * 0.5 + 0.5), 1, amount);
                uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
                for (int s = 0; s < steps; ++s) {
                    // t runs from 1 down towards 0.9. With 2 steps it is 1 and then 0.95, so
                    // samples move from the pixel itself towards the centre.
                    const double t = 1 - (double(s) / steps) * 0.1;
                    // cx + dx * t equals x * t + cx * (1 - t), which is never negative, so
                    // truncating v + 0.5 rounds half up.
                    const int sx = std::min(int(cx + dx * t + 0.5), w - 1);
                    const int sy = std::min(int(cy + dy * t + 0.5), h - 1);
                    const uint8_t* p = src.at(sx, sy);
                    const uint32_t a = p[3];
                    sa += a, sr += p[0] * a, sg += p[1] * a, sb += p[2] * a;
                }
                const uint8_t* own = src.at(x, y);
                uint8_t* out = dst.row(y) + 4 * x;
                // Only colour is blurred; each pixel keeps its own alpha.
                out[3] = own[3];
                // If every sample is transparent, there is no weighted colour, so the pixel keeps
                // its own.
                if (sa == 0) {
                    out[0] = own[0], out[1] = own[1], out[2] = own[2];
                    continue;
                }
                const double inverse = 1.0 / double(sa);
                out[0] = weightedMean(sr, sa, inverse);
                out[1] = weightedMean(sg, sa, inverse);
                out[2] = weightedMean(sb, sa, inverse);
            }
        }
    });
}

} // namespace tc
