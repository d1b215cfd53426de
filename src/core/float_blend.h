#pragma once

// The blend modes that need floating point (soft light, dodge, burn and the four non-separable
// modes), written once over a lane count so that one translation unit builds them four pixels
// wide with SSE2 and another eight wide with AVX2. Internal to composite_op.cpp and its AVX2
// companion.

#include "core/surface.h"

#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace tc::floatblend {

// The modes this file implements, in the order both builds export them.
enum class Mode { SoftLight, ColorDodge, ColorBurn, Hue, Saturation, Color, Luminosity, Count };

// One row: dst = blend(src scaled by alpha and the optional per-pixel source alpha) over dst.
// `src` may be null for a transparent source.
using RowFn = void (*)(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha);

void rowSse2(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha);
void rowAvx2(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha);

// The vector types for N lanes (vector sizes cannot depend on a template parameter).
template <int N>
struct Lanes;
template <>
struct Lanes<4> {
    using F = float __attribute__((vector_size(16)));
    using I = int32_t __attribute__((vector_size(16)));
    using U = uint32_t __attribute__((vector_size(16)));
};
template <>
struct Lanes<8> {
    using F = float __attribute__((vector_size(32)));
    using I = int32_t __attribute__((vector_size(32)));
    using U = uint32_t __attribute__((vector_size(32)));
};

template <class F> inline F vmin(F a, F b) { return a < b ? a : b; }
template <class F> inline F vmax(F a, F b) { return a > b ? a : b; }
template <class F> inline F splat(float v) { return F{} + v; }
template <class F, class M> inline F pick(M m, F a, F b) { return m ? a : b; }

inline Lanes<4>::F vsqrt(Lanes<4>::F a) { return Lanes<4>::F(_mm_sqrt_ps(__m128(a))); }
// 1 / x: an estimate refined by one Newton step, as good as a division and far cheaper.
inline Lanes<4>::F recip(Lanes<4>::F x)
{
    const auto r = Lanes<4>::F(_mm_rcp_ps(__m128(x)));
    return r * (2.f - x * r);
}
// Whether any lane of a comparison mask is set.
inline bool anyLane(Lanes<4>::I m) { return _mm_movemask_ps(__m128(m)) != 0; }
#ifdef __AVX2__
inline bool anyLane(Lanes<8>::I m) { return _mm256_movemask_ps(__m256(m)) != 0; }
inline Lanes<8>::F vsqrt(Lanes<8>::F a) { return Lanes<8>::F(_mm256_sqrt_ps(__m256(a))); }
inline Lanes<8>::F recip(Lanes<8>::F x)
{
    const auto r = Lanes<8>::F(_mm256_rcp_ps(__m256(x)));
    return r * (2.f - x * r);
}
#endif

template <class T>
struct RgbT {
    T r, g, b;
};

template <class T> inline T lum(const RgbT<T>& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
template <class T> inline T min3(const RgbT<T>& c) { return vmin(vmin(c.r, c.g), c.b); }
template <class T> inline T max3(const RgbT<T>& c) { return vmax(vmax(c.r, c.g), c.b); }

template <class T>
inline RgbT<T> clipColor(RgbT<T> c)
{
    const T l = lum(c), n = min3(c), x = max3(c);
    // Below 0: pull towards the luminosity; above 1: likewise. Guards keep the unused side of
    // each choice free of division by zero.
    const T kLow = l / pick(n < 0.f, l - n, splat<T>(1.f));
    auto fixLow = [&](T v) { return pick(n < 0.f, l + (v - l) * kLow, v); };
    c = {fixLow(c.r), fixLow(c.g), fixLow(c.b)};
    const T kHigh = (1.f - l) / pick(x > 1.f, x - l, splat<T>(1.f));
    auto fixHigh = [&](T v) { return pick(x > 1.f, l + (v - l) * kHigh, v); };
    return {fixHigh(c.r), fixHigh(c.g), fixHigh(c.b)};
}

template <class T>
inline RgbT<T> setLum(const RgbT<T>& c, T l)
{
    const T d = l - lum(c);
    return clipColor(RgbT<T>{c.r + d, c.g + d, c.b + d});
}

template <class T> inline T sat(const RgbT<T>& c) { return max3(c) - min3(c); }

// Maps the smallest channel to 0, the largest to s and the middle one in proportion, which is
// the same linear map for every channel.
template <class T>
inline RgbT<T> setSat(const RgbT<T>& c, T s)
{
    const T mn = min3(c), mx = max3(c);
    const T range = mx - mn;
    const T k = pick(range > 0.f, s / pick(range > 0.f, range, splat<T>(1.f)), splat<T>(0.f));
    return {(c.r - mn) * k, (c.g - mn) * k, (c.b - mn) * k};
}

template <class T>
inline T softLight(T cb, T cs)
{
    const T d = pick(cb <= 0.25f, ((16.f * cb - 12.f) * cb + 4.f) * cb, vsqrt(cb));
    return pick(cs <= 0.5f, cb - (1.f - 2.f * cs) * cb * (1.f - cb), cb + (2.f * cs - 1.f) * (d - cb));
}

// Unpremultiplied channels come from a reciprocal estimate, so a full channel may read as
// 0.99999994. Any value within half a level of 1 is 1: the next lower one, (a - 1) / a, is at
// most 254 / 255.
inline constexpr float kFull = 1.f - 0.5f / 255.f;

template <class T>
inline T colorDodge(T cb, T cs)
{
    const T room = 1.f - cs;
    const T v = vmin(splat<T>(1.f), cb / pick(room > 0.f, room, splat<T>(1.f)));
    return pick(cb <= 0.f, splat<T>(0.f), pick(cs >= kFull, splat<T>(1.f), v));
}

template <class T>
inline T colorBurn(T cb, T cs)
{
    const T v = 1.f - vmin(splat<T>(1.f), (1.f - cb) / pick(cs > 0.f, cs, splat<T>(1.f)));
    return pick(cb >= kFull, splat<T>(1.f), pick(cs <= 0.f, splat<T>(0.f), v));
}

template <Mode M, class T>
inline RgbT<T> blendFn(const RgbT<T>& cb, const RgbT<T>& cs)
{
    if constexpr (M == Mode::SoftLight)
        return {softLight(cb.r, cs.r), softLight(cb.g, cs.g), softLight(cb.b, cs.b)};
    else if constexpr (M == Mode::ColorDodge)
        return {colorDodge(cb.r, cs.r), colorDodge(cb.g, cs.g), colorDodge(cb.b, cs.b)};
    else if constexpr (M == Mode::ColorBurn)
        return {colorBurn(cb.r, cs.r), colorBurn(cb.g, cs.g), colorBurn(cb.b, cs.b)};
    else if constexpr (M == Mode::Hue)
        return setLum(setSat(cs, sat(cb)), lum(cb));
    else if constexpr (M == Mode::Saturation)
        return setLum(setSat(cb, sat(cs)), lum(cb));
    else if constexpr (M == Mode::Color)
        return setLum(cs, lum(cb));
    else
        return setLum(cb, lum(cs));
}

// Premultiplied source-over compositing of the blend result: co = cs (1 - ab) + cb (1 - as) +
// as ab B, on channels in 0..1. The source colour is unpremultiplied before global alpha is
// applied: scaling the 8-bit source first would move it, and steep blends (dodge, burn) amplify
// that.
template <Mode M, int N>
inline void blendLanes(const uint32_t* src, uint32_t* dst, typename Lanes<N>::F ga)
{
    using F = typename Lanes<N>::F;
    using I = typename Lanes<N>::I;
    using U = typename Lanes<N>::U;
    U sp{}, dp;
    if (src)
        std::memcpy(&sp, src, sizeof sp);
    std::memcpy(&dp, dst, sizeof dp);
    auto channel = [](U px, int shift) { return __builtin_convertvector(I((px >> shift) & 0xffu), F); };
    const F inv = splat<F>(1.f / 255.f);
    const F sa0 = channel(sp, 24) * inv, da = channel(dp, 24) * inv;
    const F sInv = pick(sa0 > 0.f, inv * recip(pick(sa0 > 0.f, sa0, splat<F>(1.f))), splat<F>(0.f));
    const F dInv = pick(da > 0.f, inv * recip(pick(da > 0.f, da, splat<F>(1.f))), splat<F>(0.f));
    const RgbT<F> cs{channel(sp, 16) * sInv, channel(sp, 8) * sInv, channel(sp, 0) * sInv};
    const F dr = channel(dp, 16), dg = channel(dp, 8), db = channel(dp, 0);
    const RgbT<F> cb{dr * dInv, dg * dInv, db * dInv};
    const F sa = sa0 * ga;
    const RgbT<F> b = blendFn<M>(cb, cs);
    const F sada = sa * da;
    const F ao = sa + da - sada;
    const F oneMinusDa = 1.f - da, oneMinusSa = 1.f - sa;
    auto out = [&](F csc, F dc, F bc) {
        const F v = vmin(csc * sa * oneMinusDa + dc * inv * oneMinusSa + sada * bc, ao) * 255.f + 0.5f;
        return U(__builtin_convertvector(vmin(vmax(v, splat<F>(0.f)), splat<F>(255.f)), I));
    };
    const U a8 = U(__builtin_convertvector(vmin(vmax(ao * 255.f + 0.5f, splat<F>(0.f)), splat<F>(255.f)), I));
    U result = (a8 << 24) | (out(cs.r, dr, b.r) << 16) | (out(cs.g, dg, b.g) << 8) | out(cs.b, db, b.b);
    // Where the source is transparent the destination stays exactly as it was; over a
    // transparent backdrop the result is the source itself, scaled by its alpha.
    const auto srcClear = (sp >> 24) == 0u;
    const auto dstClear = (dp >> 24) == 0u;
    result = srcClear ? dp : result;
    if (!anyLane(typename Lanes<N>::I(dstClear & ~srcClear))) {
        std::memcpy(dst, &result, sizeof result);
        return;
    }
    uint32_t r[N];
    std::memcpy(r, &result, sizeof r);
    for (int i = 0; i < N; ++i) {
        if (dstClear[i] && !srcClear[i]) {
            const uint32_t a = uint32_t(ga[i] * 255.f + 0.5f);
            const uint32_t s = sp[i];
            r[i] = a >= 255 ? s : packArgb(div255(alphaOf(s) * a), div255(redOf(s) * a), div255(greenOf(s) * a), div255(blueOf(s) * a));
        }
    }
    std::memcpy(dst, r, sizeof r);
}

template <Mode M, int N>
inline void blendRow(uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha)
{
    using F = typename Lanes<N>::F;
    if (alpha == 0)
        return;
    const F global = splat<F>(float(alpha) / 255.f);
    for (int i = 0; i < n; i += N) {
        const int count = n - i < N ? n - i : N;
        F ga = global;
        if (srcAlpha) {
            float g[N] = {};
            bool any = false;
            for (int k = 0; k < count; ++k) {
                const uint32_t e = div255(alpha * srcAlpha[i + k]);
                g[k] = float(e) / 255.f;
                any = any || e != 0;
            }
            if (!any)
                continue;
            std::memcpy(&ga, g, sizeof ga);
        }
        if (count == N) {
            blendLanes<M, N>(src ? src + i : nullptr, dst + i, ga);
            continue;
        }
        // The row's tail goes through the same lanes, padded with transparent pixels.
        uint32_t s[N] = {}, d[N] = {};
        if (src)
            std::memcpy(s, src + i, size_t(count) * 4);
        std::memcpy(d, dst + i, size_t(count) * 4);
        blendLanes<M, N>(src ? s : nullptr, d, ga);
        std::memcpy(dst + i, d, size_t(count) * 4);
    }
}

template <int N>
inline void dispatchRow(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha)
{
    switch (mode) {
    case Mode::SoftLight: return blendRow<Mode::SoftLight, N>(dst, src, n, alpha, srcAlpha);
    case Mode::ColorDodge: return blendRow<Mode::ColorDodge, N>(dst, src, n, alpha, srcAlpha);
    case Mode::ColorBurn: return blendRow<Mode::ColorBurn, N>(dst, src, n, alpha, srcAlpha);
    case Mode::Hue: return blendRow<Mode::Hue, N>(dst, src, n, alpha, srcAlpha);
    case Mode::Saturation: return blendRow<Mode::Saturation, N>(dst, src, n, alpha, srcAlpha);
    case Mode::Color: return blendRow<Mode::Color, N>(dst, src, n, alpha, srcAlpha);
    case Mode::Luminosity:
    case Mode::Count: return blendRow<Mode::Luminosity, N>(dst, src, n, alpha, srcAlpha);
    }
}

} // namespace tc::floatblend
