#pragma once

// SSE2 helpers for 8-bit premultiplied ARGB32 kernels. SSE2 is part of every x86-64 CPU, so
// these need no run-time dispatch.
#include <emmintrin.h>

#include <cstdint>

namespace tc::simd {

// Two pixels widened to 16-bit lanes: B0 G0 R0 A0 B1 G1 R1 A1.
inline __m128i widenLo(__m128i px) { return _mm_unpacklo_epi8(px, _mm_setzero_si128()); }
inline __m128i widenHi(__m128i px) { return _mm_unpackhi_epi8(px, _mm_setzero_si128()); }
inline __m128i narrow(__m128i lo, __m128i hi) { return _mm_packus_epi16(lo, hi); }

// Each pixel's alpha copied to its four lanes.
inline __m128i alphas(__m128i w)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

inline __m128i div255(__m128i t)
{
    t = _mm_add_epi16(t, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// a * b / 255 rounded, lanes 0..255.
inline __m128i mul255(__m128i a, __m128i b) { return div255(_mm_mullo_epi16(a, b)); }

inline __m128i inv(__m128i a) { return _mm_sub_epi16(_mm_set1_epi16(255), a); }

inline __m128i load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Mask of the four pixels' alpha bytes equal to `value`, as a 4-bit mask.
inline int alphaMaskEquals(__m128i px, uint8_t value)
{
    const __m128i eq = _mm_cmpeq_epi8(px, _mm_set1_epi8(char(value)));
    const int bytes = _mm_movemask_epi8(eq);
    return ((bytes >> 3) & 1) | ((bytes >> 6) & 2) | ((bytes >> 9) & 4) | ((bytes >> 12) & 8);
}

} // namespace tc::simd
