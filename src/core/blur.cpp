#include "core/blur.h"

#include "core/parallel.h"
#include "core/surface.h"

#include <emmintrin.h>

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
    return int(std::floor(sigma * 3.0 * std::sqrt(2.0 * std::numbers::pi) / 4.0 + 0.5));
}

int blurExtent(double sigma)
{
    const int d = boxBlurSize(sigma);
    return d <= 1 ? 0 : 3 * (d / 2 + 1);
}

namespace {

struct Box {
    int left, right;
    int width() const { return left + right + 1; }
};

// The three boxes of Filter Effects: odd d gives three centred boxes; even d two boxes offset
// half a pixel left and right, then one centred box of d + 1.
std::array<Box, 3> boxesFor(int d)
{
    if (d % 2 == 1)
        return {{{d / 2, d / 2}, {d / 2, d / 2}, {d / 2, d / 2}}};
    return {{{d / 2, d / 2 - 1}, {d / 2 - 1, d / 2}, {d / 2, d / 2}}};
}

// The three boxes run as cascaded integer sums and are divided once per direction, by
// d^3 (odd d) or d^2 (d + 1) (even d), as ((sum + ceil(div / 2)) * round(2^32 / div)) >> 32:
// rounding once, not after every box, is what keeps the blur level with a browser's.
struct Kernel {
    std::array<Box, 3> boxes;
    uint64_t div;
    uint32_t half, mul;
    int reach; // outputs trail the input by this many steps

    explicit Kernel(int d)
        : boxes(boxesFor(d)), div(uint64_t(d) * uint64_t(d) * uint64_t(d % 2 == 1 ? d : d + 1)),
          half(uint32_t((div + 1) / 2)), mul(uint32_t(std::llround(4294967296.0 / double(div)))),
          reach(boxes[0].right + boxes[1].right + boxes[2].right)
    {
    }
};

// Sums stay below 2^32 (255 div + half) only while d <= 254; wider windows divide exactly in
// 64 bits instead.
constexpr int kMaxVectorSize = 254;

// A line of `n` pixels blurred in place, transparent beyond both ends: the window's first box
// reads ahead of the output by `reach` steps and forgets pixels at least one step before any
// output written so far (left + 1 <= the other boxes' right reach), so no copy is needed.
void blurLineWide(uint32_t* line, ptrdiff_t step, int n, const Kernel& k)
{
    const int w1 = k.boxes[0].width(), w2 = k.boxes[1].width(), w3 = k.boxes[2].width();
    std::vector<uint64_t> ring1(size_t(w2) * 4, 0), ring2(size_t(w3) * 4, 0);
    uint64_t s1[4] = {}, s2[4] = {}, s3[4] = {};
    for (int t = 0, slot1 = 0, slot2 = 0; t < n + k.reach; ++t) {
        const uint32_t in = t < n ? line[t * step] : 0;
        const uint32_t out = t >= w1 && t - w1 < n ? line[(t - w1) * step] : 0;
        uint32_t result = 0;
        for (int c = 0; c < 4; ++c) {
            s1[c] += ((in >> (8 * c)) & 0xff);
            s1[c] -= ((out >> (8 * c)) & 0xff);
            s2[c] += s1[c] - ring1[size_t(slot1) * 4 + c];
            ring1[size_t(slot1) * 4 + c] = s1[c];
            s3[c] += s2[c] - ring2[size_t(slot2) * 4 + c];
            ring2[size_t(slot2) * 4 + c] = s2[c];
            result |= uint32_t((s3[c] + k.div / 2) / k.div) << (8 * c);
        }
        slot1 = slot1 + 1 == w2 ? 0 : slot1 + 1;
        slot2 = slot2 + 1 == w3 ? 0 : slot2 + 1;
        if (t >= k.reach)
            line[(t - k.reach) * step] = result;
    }
}

// ---- vectorised form: kLanes pixels side by side, each as four 32-bit channel sums ----

constexpr int kLanes = 16;

__m128i divideLanes(__m128i sum, __m128i half, __m128i mul)
{
    const __m128i v = _mm_add_epi32(sum, half);
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(v, mul), 32);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), mul);
    return _mm_or_si128(even, _mm_and_si128(odd, _mm_set_epi32(-1, 0, -1, 0)));
}

// The sums the second and third boxes will forget, kLanes vectors per step of their windows.
struct alignas(16) Sums {
    __m128i v;
};

struct StripState {
    std::vector<Sums> ring1, ring2;
    explicit StripState(const Kernel& k)
        : ring1(size_t(k.boxes[1].width()) * kLanes), ring2(size_t(k.boxes[2].width()) * kLanes)
    {
    }
};

// A strip of kLanes contiguous pixels per step, `count` steps `stride` pixels apart, blurred in
// place along the steps (see blurLineWide for why in place is safe).
void blurStrip(uint32_t* io, size_t stride, int count, const Kernel& k, StripState& st)
{
    const int w1 = k.boxes[0].width(), w2 = k.boxes[1].width(), w3 = k.boxes[2].width();
    std::fill(st.ring1.begin(), st.ring1.end(), Sums{_mm_setzero_si128()});
    std::fill(st.ring2.begin(), st.ring2.end(), Sums{_mm_setzero_si128()});
    __m128i s1[kLanes], s2[kLanes], s3[kLanes];
    for (int i = 0; i < kLanes; ++i)
        s1[i] = s2[i] = s3[i] = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(int(k.half)), mul = _mm_set1_epi32(int(k.mul));
    // Four pixels' bytes to four vectors of 32-bit channels.
    auto widen = [&](__m128i px, __m128i* out) {
        const __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
        out[0] = _mm_unpacklo_epi16(lo, zero);
        out[1] = _mm_unpackhi_epi16(lo, zero);
        out[2] = _mm_unpacklo_epi16(hi, zero);
        out[3] = _mm_unpackhi_epi16(hi, zero);
    };
    for (int t = 0, slot1 = 0, slot2 = 0; t < count + k.reach; ++t) {
        __m128i in[kLanes], gone[kLanes];
        for (int g = 0; g < kLanes / 4; ++g) {
            if (t < count)
                widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(io + size_t(t) * stride + 4 * g)), in + 4 * g);
            else
                in[4 * g] = in[4 * g + 1] = in[4 * g + 2] = in[4 * g + 3] = zero;
            if (t >= w1 && t - w1 < count)
                widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(io + size_t(t - w1) * stride + 4 * g)), gone + 4 * g);
            else
                gone[4 * g] = gone[4 * g + 1] = gone[4 * g + 2] = gone[4 * g + 3] = zero;
        }
        Sums* r1 = st.ring1.data() + size_t(slot1) * kLanes;
        Sums* r2 = st.ring2.data() + size_t(slot2) * kLanes;
        for (int i = 0; i < kLanes; ++i) {
            s1[i] = _mm_sub_epi32(_mm_add_epi32(s1[i], in[i]), gone[i]);
            s2[i] = _mm_sub_epi32(_mm_add_epi32(s2[i], s1[i]), r1[i].v);
            r1[i].v = s1[i];
            s3[i] = _mm_sub_epi32(_mm_add_epi32(s3[i], s2[i]), r2[i].v);
            r2[i].v = s2[i];
        }
        slot1 = slot1 + 1 == w2 ? 0 : slot1 + 1;
        slot2 = slot2 + 1 == w3 ? 0 : slot2 + 1;
        if (t < k.reach)
            continue;
        uint32_t* o = io + size_t(t - k.reach) * stride;
        for (int g = 0; g < kLanes / 4; ++g) {
            const __m128i a = _mm_packs_epi32(divideLanes(s3[4 * g], half, mul), divideLanes(s3[4 * g + 1], half, mul));
            const __m128i b = _mm_packs_epi32(divideLanes(s3[4 * g + 2], half, mul), divideLanes(s3[4 * g + 3], half, mul));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4 * g), _mm_packus_epi16(a, b));
        }
    }
}

void blurVector(uint32_t* base, int stride, int w, int h, const Kernel& k)
{
    // Horizontal: transpose bands of kLanes rows so the sums run down contiguous lanes.
    const int bands = (h + kLanes - 1) / kLanes;
    parallelFor(0, bands, [&](int b0, int b1) {
        std::vector<uint32_t> t(size_t(w) * kLanes);
        StripState st(k);
        for (int band = b0; band < b1; ++band) {
            const int y0 = band * kLanes, rows = std::min(kLanes, h - y0);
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
            blurStrip(t.data(), kLanes, w, k, st);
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
                blurStrip(base + x0, size_t(stride), h, k, st);
                continue;
            }
            pad.assign(size_t(h) * kLanes, 0);
            for (int y = 0; y < h; ++y)
                std::copy_n(base + size_t(y) * stride + x0, cols, pad.data() + size_t(y) * kLanes);
            blurStrip(pad.data(), kLanes, h, k, st);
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
    const Kernel k(d);
    if (d <= kMaxVectorSize)
        blurVector(base, surface.stride(), area.width(), area.height(), k);
    else
        blurWide(base, surface.stride(), area.width(), area.height(), k);
}

} // namespace tc
