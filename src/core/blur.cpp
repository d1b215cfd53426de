/*
 * Turns a sigma into a box size, builds the three-box kernel and blurs a region in place, first
 * along rows and then down columns. Box sizes up to 254 run through the vector strips, chosen once
 * at start between AVX2 and SSE2; larger ones run a scalar loop with 64-bit sums per row and
 * column. Both passes spread their work over threads with parallelFor.
 */
#include "core/blur.h"

#include "core/blur_strip.h"
#include "core/parallel.h"
#include "core/surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace tc {

int boxBlurSize(double sigma)
{
    if (!(sigma > 0))
        return 0;
    // Sigma 2 gives 2 * 3 * 2.5066 / 4 + 0.5 = 4.26, so box size 4; zero, negative and NaN sigma
    // give 0.
    return int(std::floor(sigma * 3.0 * std::sqrt(2.0 * std::numbers::pi) / 4.0 + 0.5));
}

int blurExtent(double sigma)
{
    const int d = boxBlurSize(sigma);
    // Box size 4 reaches 3 * (2 + 1) = 9 pixels; sizes 0 and 1 blur nothing.
    return d <= 1 ? 0 : 3 * (d / 2 + 1);
}

namespace blur {

ThreeBoxes threeBoxesFor(int d)
{
    ThreeBoxes k;
    // For d = 4 the boxes span 2 left and 1 right, 1 left and 2 right, then 2 and 2, windows of 4,
    // 4 and 5 pixels, so div = 4 * 4 * 5 = 80.
    k.boxes = d % 2 == 1 ? std::array<Box, 3>{{{d / 2, d / 2}, {d / 2, d / 2}, {d / 2, d / 2}}}
                         : std::array<Box, 3>{{{d / 2, d / 2 - 1}, {d / 2 - 1, d / 2}, {d / 2, d / 2}}};
    k.div = uint64_t(d) * uint64_t(d) * uint64_t(d % 2 == 1 ? d : d + 1);
    k.half = uint32_t((k.div + 1) / 2);
    // mul is 2^32 / div rounded, so multiplying and keeping the high 32 bits divides; for d = 4,
    // reach is 1 + 2 + 2 = 5 steps.
    k.mul = uint32_t(std::llround(4294967296.0 / double(k.div)));
    k.reach = k.boxes[0].right + k.boxes[1].right + k.boxes[2].right;
    return k;
}

void stripSse2(uint32_t* io, size_t stride, int count, const ThreeBoxes& k, void* ring1, void* ring2)
{
    blurStrip<Sse2>(io, stride, count, k, ring1, ring2);
}

} // namespace blur

namespace {

using blur::kLanes;
using Kernel = blur::ThreeBoxes;

// Sums stay below 2^32 (255 div + half) only while d <= 254; wider windows divide exactly in
// 64 bits instead.
constexpr int kMaxVectorSize = 254;

// One line of `n` pixels `step` apart, in place, as blurStrip does it (see blur_strip.h).
void blurLineWide(uint32_t* line, ptrdiff_t step, int n, const Kernel& k)
{
    const int w1 = k.boxes[0].width(), w2 = k.boxes[1].width(), w3 = k.boxes[2].width();
    std::vector<uint64_t> ring1(size_t(w2) * 4, 0), ring2(size_t(w3) * 4, 0);
    uint64_t s1[4] = {}, s2[4] = {}, s3[4] = {};
    // Runs `reach` steps past the end so the last outputs, which trail the input, are still
    // written; pixels beyond either end read as zero.
    for (int t = 0, slot1 = 0, slot2 = 0; t < n + k.reach; ++t) {
        const uint32_t in = t < n ? line[t * step] : 0;
        const uint32_t out = t >= w1 && t - w1 < n ? line[(t - w1) * step] : 0;
        uint32_t result = 0;
        for (int c = 0; c < 4; ++c) {
            s1[c] += ((in >> (8 * c)) & 0xff);
            s1[c] -= ((out >> (8 * c)) & 0xff);
            // Each later box adds the newest sum from the box before it and subtracts the one its
            // ring saved a full window earlier.
            s2[c] += s1[c] - ring1[size_t(slot1) * 4 + c];
            ring1[size_t(slot1) * 4 + c] = s1[c];
            s3[c] += s2[c] - ring2[size_t(slot2) * 4 + c];
            ring2[size_t(slot2) * 4 + c] = s2[c];
            // Round-half-up division in 64 bits, which stays exact past the 254 limit of the
            // 32-bit vector sums.
            result |= uint32_t((s3[c] + k.div / 2) / k.div) << (8 * c);
        }
        slot1 = slot1 + 1 == w2 ? 0 : slot1 + 1;
        slot2 = slot2 + 1 == w3 ? 0 : slot2 + 1;
        // Pixel p is overwritten at step p + reach but last read, as the pixel leaving the first
        // box, at step p + w1, which is no later, so the line needs no copy.
        if (t >= k.reach)
            line[(t - k.reach) * step] = result;
    }
}

blur::StripFn pickStrip()
{
    __builtin_cpu_init();
    // Runs once, when the static below is initialised; AVX2 only when the processor reports it.
    return __builtin_cpu_supports("avx2") ? blur::stripAvx2 : blur::stripSse2;
}

const blur::StripFn g_strip = pickStrip();

// Ring memory for one strip worker, 32-byte aligned for either width.
struct StripState {
    struct alignas(32) Chunk {
        uint8_t bytes[32];
    };
    std::vector<Chunk> ring1, ring2;
    // Each ring needs kLanes x 16 bytes per window step, that is kLanes / 2 chunks of 32 bytes.
    explicit StripState(const Kernel& k)
        : ring1(size_t(k.boxes[1].width()) * kLanes / 2), ring2(size_t(k.boxes[2].width()) * kLanes / 2)
    {
    }
    void run(uint32_t* io, size_t stride, int count, const Kernel& k)
    {
        g_strip(io, stride, count, k, ring1.data(), ring2.data());
    }
};

void blurVector(uint32_t* base, int stride, int w, int h, const Kernel& k)
{
    // Horizontal: transpose bands of kLanes rows so the sums run down contiguous lanes.
    const int bands = (h + kLanes - 1) / kLanes;
    parallelFor(0, bands, [&](int b0, int b1) {
        std::vector<uint32_t> t(size_t(w) * kLanes);
        StripState st(k);
        for (int band = b0; band < b1; ++band) {
            const int y0 = band * kLanes, rows = std::min(kLanes, h - y0);
            // Rows past the bottom of the area are zeroed so every lane of the last band holds a
            // defined value; they are never written back.
            for (int r = 0; r < kLanes; ++r) {
                if (r >= rows) {
                    for (int x = 0; x < w; ++x)
                        t[size_t(x) * kLanes + r] = 0;
                    continue;
                }
                const uint32_t* row = base + size_t(y0 + r) * stride;
                for (int x = 0; x < w; ++x)
                    t[size_t(x) * kLanes + r] = row[x];
            }
            st.run(t.data(), kLanes, w, k);
            for (int r = 0; r < rows; ++r) {
                uint32_t* row = base + size_t(y0 + r) * stride;
                for (int x = 0; x < w; ++x)
                    row[x] = t[size_t(x) * kLanes + r];
            }
        }
    }, 1);

    // Vertical: strips of kLanes columns run straight down the rows; a narrower last strip goes
    // through a padded copy.
    const int strips = (w + kLanes - 1) / kLanes;
    parallelFor(0, strips, [&](int s0, int s1) {
        std::vector<uint32_t> pad;
        StripState st(k);
        for (int s = s0; s < s1; ++s) {
            const int x0 = s * kLanes, cols = std::min(kLanes, w - x0);
            if (cols == kLanes) {
                st.run(base + x0, size_t(stride), h, k);
                continue;
            }
            pad.assign(size_t(h) * kLanes, 0);
            for (int y = 0; y < h; ++y)
                std::copy_n(base + size_t(y) * stride + x0, cols, pad.data() + size_t(y) * kLanes);
            st.run(pad.data(), kLanes, h, k);
            for (int y = 0; y < h; ++y)
                std::copy_n(pad.data() + size_t(y) * kLanes, cols, base + size_t(y) * stride + x0);
        }
    }, 1);
}

void blurWide(uint32_t* base, int stride, int w, int h, const Kernel& k)
{
    parallelFor(0, h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            blurLineWide(base + size_t(y) * stride, 1, w, k);
    }, 8);
    parallelFor(0, w, [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            blurLineWide(base + x, stride, h, k);
    }, 8);
}

} // namespace

void gaussianBlur(Surface& surface, double sigma, QRect area)
{
    const int d = boxBlurSize(sigma);
    if (d <= 1 || surface.isNull())
        return;
    area = area.isEmpty() ? surface.rect() : area.intersected(surface.rect());
    if (area.isEmpty())
        return;
    uint32_t* base = surface.bits(area) + size_t(area.top()) * surface.stride() + area.left();
    const Kernel k = blur::threeBoxesFor(d);
    // Box sizes above 254 take the 64-bit path, whose sums cannot overflow.
    if (d <= kMaxVectorSize)
        blurVector(base, surface.stride(), area.width(), area.height(), k);
    else
        blurWide(base, surface.stride(), area.width(), area.height(), k);
}

} // namespace tc
