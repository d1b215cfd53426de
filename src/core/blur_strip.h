#pragma once

// The three-box blur's inner loop as one template for SSE2 (one pixel's four channels per
// register) and, in the translation unit compiled with AVX2, for AVX2 (two pixels per register).
// Both compute the same integers, so results agree to the bit whichever runs.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace tc::blur {

struct Box {
    int left, right;
    int width() const { return left + right + 1; }
};

// The three boxes run as cascaded integer sums and are divided once per direction, by
// d^3 (odd d) or d^2 (d + 1) (even d), as ((sum + ceil(div / 2)) * round(2^32 / div)) >> 32:
// rounding once, not after every box, is what keeps the blur level with a browser's.
struct ThreeBoxes {
    std::array<Box, 3> boxes;
    uint64_t div;
    uint32_t half, mul;
    int reach; // outputs trail the input by this many steps
};

// The three boxes of Filter Effects for box size d: odd d gives three centred boxes; even d two
// boxes offset half a pixel left and right, then one centred box of d + 1.
ThreeBoxes threeBoxesFor(int d);

// Pixels side by side in one strip: four groups of four.
inline constexpr int kLanes = 16;

// The sums the second and third boxes will forget, one step of their windows each.
using StripFn = void (*)(uint32_t* io, size_t stride, int count, const ThreeBoxes& k, void* ring1, void* ring2);

// A strip of kLanes contiguous pixels per step, `count` steps `stride` pixels apart, blurred in
// place along the steps, transparent beyond both ends. The first box reads `reach` steps ahead
// of the output and forgets pixels at least one step before any output written so far (its
// left reach + 1 <= the other boxes' right reach), so no copy is needed. `ring1` and `ring2`
// hold kLanes x 16 bytes for every step of the second and third windows, 32-byte aligned.
void stripSse2(uint32_t* io, size_t stride, int count, const ThreeBoxes& k, void* ring1, void* ring2);
void stripAvx2(uint32_t* io, size_t stride, int count, const ThreeBoxes& k, void* ring1, void* ring2);

template <class Ops>
void blurStrip(uint32_t* io, size_t stride, int count, const ThreeBoxes& k, void* ring1Memory, void* ring2Memory)
{
    using V = typename Ops::V;
    constexpr int perGroup = 4 / Ops::kPixels; // vectors per four pixels
    constexpr int n = kLanes / Ops::kPixels;   // vectors per step
    const int w1 = k.boxes[0].width(), w2 = k.boxes[1].width(), w3 = k.boxes[2].width();
    V* ring1 = static_cast<V*>(ring1Memory);
    V* ring2 = static_cast<V*>(ring2Memory);
    for (int i = 0; i < w2 * n; ++i)
        ring1[i] = Ops::zero();
    for (int i = 0; i < w3 * n; ++i)
        ring2[i] = Ops::zero();
    V s1[n], s2[n], s3[n];
    for (int i = 0; i < n; ++i)
        s1[i] = s2[i] = s3[i] = Ops::zero();
    const V half = Ops::splat(k.half), mul = Ops::splat(k.mul);
    for (int t = 0, slot1 = 0, slot2 = 0; t < count + k.reach; ++t) {
        V in[n], gone[n];
        for (int g = 0; g < kLanes / 4; ++g) {
            if (t < count)
                Ops::widen(io + size_t(t) * stride + 4 * g, in + perGroup * g);
            else
                for (int i = 0; i < perGroup; ++i)
                    in[perGroup * g + i] = Ops::zero();
            if (t >= w1 && t - w1 < count)
                Ops::widen(io + size_t(t - w1) * stride + 4 * g, gone + perGroup * g);
            else
                for (int i = 0; i < perGroup; ++i)
                    gone[perGroup * g + i] = Ops::zero();
        }
        V* r1 = ring1 + size_t(slot1) * n;
        V* r2 = ring2 + size_t(slot2) * n;
        for (int i = 0; i < n; ++i) {
            s1[i] = Ops::sub(Ops::add(s1[i], in[i]), gone[i]);
            s2[i] = Ops::sub(Ops::add(s2[i], s1[i]), r1[i]);
            r1[i] = s1[i];
            s3[i] = Ops::sub(Ops::add(s3[i], s2[i]), r2[i]);
            r2[i] = s2[i];
        }
        slot1 = slot1 + 1 == w2 ? 0 : slot1 + 1;
        slot2 = slot2 + 1 == w3 ? 0 : slot2 + 1;
        if (t < k.reach)
            continue;
        uint32_t* o = io + size_t(t - k.reach) * stride;
        for (int g = 0; g < kLanes / 4; ++g) {
            V q[perGroup];
            for (int i = 0; i < perGroup; ++i)
                q[i] = Ops::divide(s3[perGroup * g + i], half, mul);
            Ops::narrow(q, o + 4 * g);
        }
    }
}

struct Sse2 {
    using V = __m128i;
    static constexpr int kPixels = 1;
    static V zero() { return _mm_setzero_si128(); }
    static V splat(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static V add(V a, V b) { return _mm_add_epi32(a, b); }
    static V sub(V a, V b) { return _mm_sub_epi32(a, b); }
    static void widen(const uint32_t* p, V* out)
    {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), z = _mm_setzero_si128();
        const __m128i lo = _mm_unpacklo_epi8(px, z), hi = _mm_unpackhi_epi8(px, z);
        out[0] = _mm_unpacklo_epi16(lo, z);
        out[1] = _mm_unpackhi_epi16(lo, z);
        out[2] = _mm_unpacklo_epi16(hi, z);
        out[3] = _mm_unpackhi_epi16(hi, z);
    }
    static V divide(V sum, V half, V mul)
    {
        const __m128i v = _mm_add_epi32(sum, half);
        const __m128i even = _mm_srli_epi64(_mm_mul_epu32(v, mul), 32);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), mul);
        return _mm_or_si128(even, _mm_and_si128(odd, _mm_set_epi32(-1, 0, -1, 0)));
    }
    static void narrow(const V* q, uint32_t* p)
    {
        const __m128i a = _mm_packs_epi32(q[0], q[1]), b = _mm_packs_epi32(q[2], q[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(a, b));
    }
};

#ifdef __AVX2__
struct Avx2 {
    using V = __m256i;
    static constexpr int kPixels = 2;
    static V zero() { return _mm256_setzero_si256(); }
    static V splat(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    static V add(V a, V b) { return _mm256_add_epi32(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi32(a, b); }
    static void widen(const uint32_t* p, V* out)
    {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        out[0] = _mm256_cvtepu8_epi32(px);
        out[1] = _mm256_cvtepu8_epi32(_mm_srli_si128(px, 8));
    }
    static V divide(V sum, V half, V mul)
    {
        const __m256i v = _mm256_add_epi32(sum, half);
        const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(v, mul), 32);
        const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(v, 32), mul);
        return _mm256_or_si256(even, _mm256_and_si256(odd, _mm256_set_epi32(-1, 0, -1, 0, -1, 0, -1, 0)));
    }
    // Each vector holds pixels (0, 1) and (2, 3), one per 128-bit half; packing works within
    // halves, so the halves come out as pixels 0, 2 and 1, 3 and are interleaved back.
    static void narrow(const V* q, uint32_t* p)
    {
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_setzero_si256());
        const __m128i lo = _mm256_castsi256_si128(packed), hi = _mm256_extracti128_si256(packed, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi32(lo, hi));
    }
};
#endif

} // namespace tc::blur
