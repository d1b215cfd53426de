#pragma once

// Helpers for 8-bit premultiplied ARGB32 kernels, as overloads for SSE2 (four pixels) and, in
// translation units compiled with AVX2, for AVX2 (eight pixels), so that one template serves
// both. SSE2 is part of every x86-64 processor; AVX2 code must be chosen at run time.
// Widened pixels hold 16-bit lanes: B0 G0 R0 A0 B1 G1 R1 A1.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace tc::simd {

template <class V>
inline constexpr int kPixels = sizeof(V) / 4;

inline __m128i add16(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
inline __m128i sub16(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
inline __m128i mul16(__m128i a, __m128i b) { return _mm_mullo_epi16(a, b); }
inline __m128i subsU16(__m128i a, __m128i b) { return _mm_subs_epu16(a, b); }
inline __m128i gt16(__m128i a, __m128i b) { return _mm_cmpgt_epi16(a, b); }
inline __m128i bitAnd(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
inline __m128i bitAndNot(__m128i a, __m128i b) { return _mm_andnot_si128(a, b); }
inline __m128i bitOr(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
inline __m128i shr16(__m128i a, int n) { return _mm_srli_epi16(a, n); }
inline __m128i splat16(__m128i, short v) { return _mm_set1_epi16(v); }
inline __m128i widenLo(__m128i px) { return _mm_unpacklo_epi8(px, _mm_setzero_si128()); }
inline __m128i widenHi(__m128i px) { return _mm_unpackhi_epi8(px, _mm_setzero_si128()); }
inline __m128i narrow(__m128i lo, __m128i hi) { return _mm_packus_epi16(lo, hi); }
inline __m128i alphas(__m128i w)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
inline __m128i alphaLanes(__m128i) { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }
inline void load(const uint32_t* p, __m128i& v) { v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// Whether every pixel's alpha byte equals value.
inline bool allAlphas(__m128i px, uint8_t value)
{
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(px, _mm_set1_epi8(char(value)))) & 0x8888) == 0x8888;
}
// Four bytes, each repeated over its pixel's four bytes.
inline void loadFactors(const uint8_t* p, __m128i& v)
{
    uint32_t bytes;
    std::memcpy(&bytes, p, 4);
    v = _mm_cvtsi32_si128(int(bytes));
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
}

#ifdef __AVX2__
// Every 256-bit operation works within 128-bit halves, so widening and narrowing again keep
// the pixel order although the widened halves hold pixels 0, 1, 4, 5 and 2, 3, 6, 7.
inline __m256i add16(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
inline __m256i sub16(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
inline __m256i mul16(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }
inline __m256i subsU16(__m256i a, __m256i b) { return _mm256_subs_epu16(a, b); }
inline __m256i gt16(__m256i a, __m256i b) { return _mm256_cmpgt_epi16(a, b); }
inline __m256i bitAnd(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
inline __m256i bitAndNot(__m256i a, __m256i b) { return _mm256_andnot_si256(a, b); }
inline __m256i bitOr(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
inline __m256i shr16(__m256i a, int n) { return _mm256_srli_epi16(a, n); }
inline __m256i splat16(__m256i, short v) { return _mm256_set1_epi16(v); }
inline __m256i widenLo(__m256i px) { return _mm256_unpacklo_epi8(px, _mm256_setzero_si256()); }
inline __m256i widenHi(__m256i px) { return _mm256_unpackhi_epi8(px, _mm256_setzero_si256()); }
inline __m256i narrow(__m256i lo, __m256i hi) { return _mm256_packus_epi16(lo, hi); }
inline __m256i alphas(__m256i w)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
inline __m256i alphaLanes(__m256i) { return _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0); }
inline void load(const uint32_t* p, __m256i& v) { v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline bool allAlphas(__m256i px, uint8_t value)
{
    const uint32_t bits = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(px, _mm256_set1_epi8(char(value)))));
    return (bits & 0x88888888u) == 0x88888888u;
}
inline void loadFactors(const uint8_t* p, __m256i& v)
{
    v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    v = _mm256_or_si256(v, _mm256_slli_epi32(v, 8));
    v = _mm256_or_si256(v, _mm256_slli_epi32(v, 16));
}
#endif

template <class V>
inline V div255(V t)
{
    t = add16(t, splat16(t, 128));
    return shr16(add16(t, shr16(t, 8)), 8);
}
// a * b / 255 rounded, lanes 0..255.
template <class V>
inline V mul255(V a, V b) { return div255(mul16(a, b)); }
template <class V>
inline V inv(V a) { return sub16(splat16(a, 255), a); }
template <class V>
inline V minU16(V a, V b) { return sub16(a, subsU16(a, b)); }
template <class V>
inline V maxU16(V a, V b) { return add16(b, subsU16(a, b)); }
template <class V>
inline V withAlphaOf(V colour, V alphaFrom)
{
    return bitOr(bitAndNot(alphaLanes(colour), colour), bitAnd(alphaLanes(colour), alphaFrom));
}

inline __m128i load(const uint32_t* p)
{
    __m128i v;
    load(p, v);
    return v;
}

} // namespace tc::simd
