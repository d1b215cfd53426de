#include "core/composite_op.h"

#include "core/simd.h"
#include "core/surface.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tc {

std::optional<CompositeOp> compositeOpFromName(std::string_view name)
{
    for (const auto& info : kCompositeOps)
        if (info.name == name)
            return info.op;
    return std::nullopt;
}

std::string_view compositeOpName(CompositeOp op)
{
    for (const auto& info : kCompositeOps)
        if (info.op == op)
            return info.name;
    return "source-over";
}

std::optional<CompositeOp> blendModeFromName(std::string_view name)
{
    for (const auto& info : kBlendModes)
        if (info.name == name)
            return info.op;
    return std::nullopt;
}

namespace {

inline uint32_t scaleAll(uint32_t p, uint32_t k)
{
    // All four channels times k / 255, two at a time.
    uint32_t rb = (p & 0x00ff00ff) * k + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00ff00ff)) >> 8) & 0x00ff00ff;
    uint32_t ag = ((p >> 8) & 0x00ff00ff) * k + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00ff00ff)) & 0xff00ff00;
    return ag | rb;
}

// ---- integer operators (exact to rounding), scalar and on two pixels in 16-bit lanes ----

using simd::alphas;
using simd::div255;
using simd::inv;
using simd::mul255;

struct SourceOverOp {
    uint32_t operator()(uint32_t s, uint32_t d) const { return s + scaleAll(d, 255 - alphaOf(s)); }
    __m128i vec(__m128i s, __m128i d) const { return _mm_add_epi16(s, mul255(d, inv(alphas(s)))); }
};
struct SourceInOp {
    uint32_t operator()(uint32_t s, uint32_t d) const { return scaleAll(s, alphaOf(d)); }
    __m128i vec(__m128i s, __m128i d) const { return mul255(s, alphas(d)); }
};
struct DestinationInOp {
    uint32_t operator()(uint32_t s, uint32_t d) const { return scaleAll(d, alphaOf(s)); }
    __m128i vec(__m128i s, __m128i d) const { return mul255(d, alphas(s)); }
};
struct DestinationOutOp {
    uint32_t operator()(uint32_t s, uint32_t d) const { return scaleAll(d, 255 - alphaOf(s)); }
    __m128i vec(__m128i s, __m128i d) const { return mul255(d, inv(alphas(s))); }
};
struct DestinationOverOp {
    uint32_t operator()(uint32_t s, uint32_t d) const { return d + scaleAll(s, 255 - alphaOf(d)); }
    __m128i vec(__m128i s, __m128i d) const { return _mm_add_epi16(d, mul255(s, inv(alphas(d)))); }
};

template <class PerChannel>
inline uint32_t perChannel(uint32_t s, uint32_t d, PerChannel f)
{
    const uint32_t sa = alphaOf(s), da = alphaOf(d);
    return packArgb(f(sa, da, sa, da), f(redOf(s), redOf(d), sa, da), f(greenOf(s), greenOf(d), sa, da),
                    f(blueOf(s), blueOf(d), sa, da));
}

// Sums below stay under 255 * 255 for premultiplied inputs, so 16-bit lanes do not overflow.
struct SourceAtopOp {
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        return perChannel(s, d, [](uint32_t sc, uint32_t dc, uint32_t sa, uint32_t da) {
            return tc::div255(sc * da + dc * (255 - sa));
        });
    }
    __m128i vec(__m128i s, __m128i d) const
    {
        return div255(_mm_add_epi16(_mm_mullo_epi16(s, alphas(d)), _mm_mullo_epi16(d, inv(alphas(s)))));
    }
};
struct MultiplyOp {
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        return perChannel(s, d, [](uint32_t sc, uint32_t dc, uint32_t sa, uint32_t da) {
            return tc::div255(sc * (255 - da) + dc * (255 - sa) + sc * dc);
        });
    }
    __m128i vec(__m128i s, __m128i d) const
    {
        const __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, inv(alphas(d))), _mm_mullo_epi16(d, inv(alphas(s)))),
                                        _mm_mullo_epi16(s, d));
        return div255(t);
    }
};
struct ScreenOp {
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        return perChannel(s, d, [](uint32_t sc, uint32_t dc, uint32_t, uint32_t) {
            return sc + dc - tc::div255(sc * dc);
        });
    }
    __m128i vec(__m128i s, __m128i d) const { return _mm_sub_epi16(_mm_add_epi16(s, d), mul255(s, d)); }
};

// ---- floating-point blend modes: W3C Compositing and Blending Level 1 ----
//
// Written once over T, which is either float (one channel) or V4 (the same channel of four
// pixels), so the row kernel runs four pixels per step and the tail shares the same formulas.

using V4 = float __attribute__((vector_size(16)));
using M4 = int __attribute__((vector_size(16)));

inline float vmin(float a, float b) { return a < b ? a : b; }
inline float vmax(float a, float b) { return a > b ? a : b; }
inline V4 vmin(V4 a, V4 b) { return a < b ? a : b; }
inline V4 vmax(V4 a, V4 b) { return a > b ? a : b; }
inline float vsqrt(float a) { return std::sqrt(a); }
inline V4 vsqrt(V4 a) { return V4(_mm_sqrt_ps(__m128(a))); }
template <class T> inline T vabs(T a) { return vmax(a, -a); }
inline float pick(bool m, float a, float b) { return m ? a : b; }
inline V4 pick(M4 m, V4 a, V4 b) { return m ? a : b; }
template <class T> inline T splat(float v) { return T{} + v; }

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
    const T low = splat<T>(0.f);
    auto fixLow = [&](T v) { return pick(n < low, l + (v - l) * kLow, v); };
    c = {fixLow(c.r), fixLow(c.g), fixLow(c.b)};
    const T kHigh = (1.f - l) / pick(x > 1.f, x - l, splat<T>(1.f));
    auto fixHigh = [&](T v) { return pick(x > splat<T>(1.f), l + (v - l) * kHigh, v); };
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
inline T hardLight(T cb, T cs)
{
    const T s2 = 2.f * cs;
    return pick(cs <= 0.5f, cb * s2, cb + (s2 - 1.f) - cb * (s2 - 1.f));
}

template <class T>
inline T softLight(T cb, T cs)
{
    const T d = pick(cb <= 0.25f, ((16.f * cb - 12.f) * cb + 4.f) * cb, vsqrt(cb));
    return pick(cs <= 0.5f, cb - (1.f - 2.f * cs) * cb * (1.f - cb), cb + (2.f * cs - 1.f) * (d - cb));
}

template <class T>
inline T colorDodge(T cb, T cs)
{
    const T room = 1.f - cs;
    const T v = vmin(splat<T>(1.f), cb / pick(room > 0.f, room, splat<T>(1.f)));
    return pick(cb <= 0.f, splat<T>(0.f), pick(cs >= 1.f, splat<T>(1.f), v));
}

template <class T>
inline T colorBurn(T cb, T cs)
{
    const T v = 1.f - vmin(splat<T>(1.f), (1.f - cb) / pick(cs > 0.f, cs, splat<T>(1.f)));
    return pick(cb >= 1.f, splat<T>(1.f), pick(cs <= 0.f, splat<T>(0.f), v));
}

template <class T> inline T overlayF(T cb, T cs) { return hardLight(cs, cb); }
template <class T> inline T darkenF(T cb, T cs) { return vmin(cb, cs); }
template <class T> inline T lightenF(T cb, T cs) { return vmax(cb, cs); }
template <class T> inline T differenceF(T cb, T cs) { return vabs(cb - cs); }
template <class T> inline T exclusionF(T cb, T cs) { return cb + cs - 2.f * cb * cs; }

#define TC_SEPARABLE(Name, F)                                                                     \
    struct Name {                                                                                 \
        template <class T>                                                                        \
        RgbT<T> operator()(const RgbT<T>& cb, const RgbT<T>& cs) const                            \
        {                                                                                         \
            return {F(cb.r, cs.r), F(cb.g, cs.g), F(cb.b, cs.b)};                                 \
        }                                                                                         \
    };
TC_SEPARABLE(OverlayBlend, overlayF)
TC_SEPARABLE(DarkenBlend, darkenF)
TC_SEPARABLE(LightenBlend, lightenF)
TC_SEPARABLE(ColorDodgeBlend, colorDodge)
TC_SEPARABLE(ColorBurnBlend, colorBurn)
TC_SEPARABLE(HardLightBlend, hardLight)
TC_SEPARABLE(SoftLightBlend, softLight)
TC_SEPARABLE(DifferenceBlend, differenceF)
TC_SEPARABLE(ExclusionBlend, exclusionF)
#undef TC_SEPARABLE

struct HueBlend {
    template <class T> RgbT<T> operator()(const RgbT<T>& cb, const RgbT<T>& cs) const { return setLum(setSat(cs, sat(cb)), lum(cb)); }
};
struct SaturationBlend {
    template <class T> RgbT<T> operator()(const RgbT<T>& cb, const RgbT<T>& cs) const { return setLum(setSat(cb, sat(cs)), lum(cb)); }
};
struct ColorBlend {
    template <class T> RgbT<T> operator()(const RgbT<T>& cb, const RgbT<T>& cs) const { return setLum(cs, lum(cb)); }
};
struct LuminosityBlend {
    template <class T> RgbT<T> operator()(const RgbT<T>& cb, const RgbT<T>& cs) const { return setLum(cb, lum(cs)); }
};

// Premultiplied source-over compositing of the blend result: co = cs (1 - ab) + cb (1 - as) +
// as ab B, on channels in 0..1. The source colour is unpremultiplied before global alpha is
// applied: scaling the 8-bit source first would move it, and steep blends (dodge, burn) amplify
// that.
template <class T, class Blend>
inline void blendPremultiplied(const Blend& blend, T s[4], const T d[4], T ga)
{
    // s, d: r, g, b, a in 0..255; s receives the result.
    const T inv = splat<T>(1.f / 255.f);
    const T sa0 = s[3] * inv, da = d[3] * inv;
    const T sInv = pick(sa0 > 0.f, inv / pick(sa0 > 0.f, sa0, splat<T>(1.f)), splat<T>(0.f));
    const T dInv = pick(da > 0.f, inv / pick(da > 0.f, da, splat<T>(1.f)), splat<T>(0.f));
    const RgbT<T> cs{s[0] * sInv, s[1] * sInv, s[2] * sInv};
    const RgbT<T> cb{d[0] * dInv, d[1] * dInv, d[2] * dInv};
    const T sa = sa0 * ga;
    const RgbT<T> b = blend(cb, cs);
    const T sada = sa * da;
    const T ao = sa + da - sada;
    const T oneMinusDa = 1.f - da, oneMinusSa = 1.f - sa;
    auto channel = [&](T csc, T dc, T bc) { return vmin(csc * sa * oneMinusDa + dc * inv * oneMinusSa + sada * bc, ao); };
    s[0] = channel(cs.r, d[0], b.r) * 255.f + 0.5f;
    s[1] = channel(cs.g, d[1], b.g) * 255.f + 0.5f;
    s[2] = channel(cs.b, d[2], b.b) * 255.f + 0.5f;
    s[3] = ao * 255.f + 0.5f;
}

inline uint32_t to8(float v) { return uint32_t(std::clamp(v, 0.f, 255.f)); }

template <class Blend>
struct FloatBlendOp {
    static constexpr bool kAppliesAlpha = true;
    Blend blend;

    uint32_t operator()(uint32_t s, uint32_t d, uint32_t alpha) const
    {
        if (alphaOf(s) == 0 || alpha == 0)
            return d;
        if (alphaOf(d) == 0)
            return alpha == 255 ? s : scaleAll(s, alpha);
        float sv[4] = {float(redOf(s)), float(greenOf(s)), float(blueOf(s)), float(alphaOf(s))};
        const float dv[4] = {float(redOf(d)), float(greenOf(d)), float(blueOf(d)), float(alphaOf(d))};
        blendPremultiplied<float>(blend, sv, dv, alpha / 255.f);
        return packArgb(to8(sv[3]), to8(sv[0]), to8(sv[1]), to8(sv[2]));
    }

    // Four pixels at once.
    void vec4(const uint32_t* src, uint32_t* dst, V4 ga) const
    {
        const __m128i sp = src ? simd::load(src) : _mm_setzero_si128();
        const __m128i dp = simd::load(dst);
        const __m128i byte = _mm_set1_epi32(0xff);
        auto channel = [&](__m128i px, int shift) { return V4(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, shift), byte))); };
        V4 sv[4] = {channel(sp, 16), channel(sp, 8), channel(sp, 0), channel(sp, 24)};
        const V4 dv[4] = {channel(dp, 16), channel(dp, 8), channel(dp, 0), channel(dp, 24)};
        blendPremultiplied<V4>(blend, sv, dv, ga);
        // Where the source is transparent the destination stays exactly as it was.
        auto back = [&](V4 v) { return _mm_cvttps_epi32(__m128(vmin(vmax(v, splat<V4>(0.f)), splat<V4>(255.f)))); };
        __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(back(sv[3]), 24), _mm_slli_epi32(back(sv[0]), 16)),
                                   _mm_or_si128(_mm_slli_epi32(back(sv[1]), 8), back(sv[2])));
        const __m128i srcClear = _mm_cmpeq_epi32(_mm_srli_epi32(sp, 24), _mm_setzero_si128());
        const __m128i dstClear = _mm_cmpeq_epi32(_mm_srli_epi32(dp, 24), _mm_setzero_si128());
        out = _mm_or_si128(_mm_and_si128(srcClear, dp), _mm_andnot_si128(srcClear, out));
        // Over a transparent backdrop the result is the source itself (scaled by global alpha).
        if (_mm_movemask_epi8(_mm_andnot_si128(srcClear, dstClear)) != 0) {
            alignas(16) uint32_t o[4];
            simd::store(o, out);
            for (int i = 0; i < 4; ++i) {
                const uint32_t a = uint32_t(ga[i] * 255.f + 0.5f);
                if (alphaOf(dst[i]) == 0 && src && alphaOf(src[i]) != 0)
                    o[i] = a >= 255 ? src[i] : scaleAll(src[i], a);
            }
            out = simd::load(o);
        }
        simd::store(dst, out);
    }
};

template <class Op>
inline uint32_t apply(const Op& op, uint32_t s, uint32_t d, uint32_t alpha)
{
    if constexpr (requires { Op::kAppliesAlpha; })
        return op(s, d, alpha);
    else
        return op(alpha == 255 ? s : scaleAll(s, alpha), d);
}

template <class Op>
void runRow(uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* coverage, const uint8_t* srcAlpha, Op op)
{
    // Effective source alpha of pixel i: global alpha times the per-pixel factor.
    auto effective = [&](int i) { return srcAlpha ? tc::div255(alpha * srcAlpha[i]) : alpha; };
    int i = 0;
    if (!coverage) {
        if constexpr (requires(__m128i v) { op.vec(v, v); }) {
            const __m128i zero = _mm_setzero_si128();
            for (; i + 4 <= n; i += 4) {
                const uint32_t e0 = effective(i), e1 = effective(i + 1), e2 = effective(i + 2), e3 = effective(i + 3);
                __m128i s = src ? simd::load(src + i) : zero;
                if constexpr (std::is_same_v<Op, SourceOverOp>) {
                    // Layers are mostly empty or opaque: skip or copy those runs outright.
                    if ((e0 | e1 | e2 | e3) == 0 || simd::alphaMaskEquals(s, 0) == 15)
                        continue;
                    if ((e0 & e1 & e2 & e3) == 255 && simd::alphaMaskEquals(s, 255) == 15) {
                        simd::store(dst + i, s);
                        continue;
                    }
                }
                const __m128i d = simd::load(dst + i);
                __m128i slo = simd::widenLo(s), shi = simd::widenHi(s);
                if ((e0 & e1 & e2 & e3) != 255) {
                    slo = mul255(slo, _mm_set_epi16(short(e1), short(e1), short(e1), short(e1), short(e0), short(e0), short(e0), short(e0)));
                    shi = mul255(shi, _mm_set_epi16(short(e3), short(e3), short(e3), short(e3), short(e2), short(e2), short(e2), short(e2)));
                }
                simd::store(dst + i, simd::narrow(op.vec(slo, simd::widenLo(d)), op.vec(shi, simd::widenHi(d))));
            }
        }
        if constexpr (requires(const uint32_t* p, uint32_t* q, V4 a) { op.vec4(p, q, a); }) {
            for (; i + 4 <= n; i += 4) {
                const uint32_t e0 = effective(i), e1 = effective(i + 1), e2 = effective(i + 2), e3 = effective(i + 3);
                if ((e0 | e1 | e2 | e3) == 0)
                    continue;
                op.vec4(src ? src + i : nullptr, dst + i, V4{float(e0), float(e1), float(e2), float(e3)} * (1.f / 255.f));
            }
        }
        for (; i < n; ++i)
            dst[i] = apply(op, src ? src[i] : 0u, dst[i], effective(i));
        return;
    }
    for (; i < n; ++i) {
        const uint32_t c = coverage[i];
        if (c == 0)
            continue;
        const uint32_t r = apply(op, src ? src[i] : 0u, dst[i], effective(i));
        dst[i] = c == 255 ? r : scaleAll(r, c) + scaleAll(dst[i], 255 - c);
    }
}

template <class Op>
void dispatchRow(uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* coverage, const uint8_t* srcAlpha)
{
    runRow(dst, src, n, alpha, coverage, srcAlpha, Op{});
}

} // namespace

void compositeRow(uint32_t* dst, const uint32_t* src, int n, CompositeOp op, uint32_t alpha, const uint8_t* coverage,
                  const uint8_t* sourceAlpha)
{
    alpha = std::min<uint32_t>(alpha, 255);
    switch (op) {
    case CompositeOp::SourceOver:
        if (alpha == 0 && !coverage)
            return;
        return dispatchRow<SourceOverOp>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::SourceIn: return dispatchRow<SourceInOp>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::SourceAtop: return dispatchRow<SourceAtopOp>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::DestinationIn: return dispatchRow<DestinationInOp>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::DestinationOut: return dispatchRow<DestinationOutOp>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::DestinationOver: return dispatchRow<DestinationOverOp>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Multiply: return dispatchRow<MultiplyOp>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Screen: return dispatchRow<ScreenOp>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Overlay: return dispatchRow<FloatBlendOp<OverlayBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Darken: return dispatchRow<FloatBlendOp<DarkenBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Lighten: return dispatchRow<FloatBlendOp<LightenBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::ColorDodge: return dispatchRow<FloatBlendOp<ColorDodgeBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::ColorBurn: return dispatchRow<FloatBlendOp<ColorBurnBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::HardLight: return dispatchRow<FloatBlendOp<HardLightBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::SoftLight: return dispatchRow<FloatBlendOp<SoftLightBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Difference: return dispatchRow<FloatBlendOp<DifferenceBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Exclusion: return dispatchRow<FloatBlendOp<ExclusionBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Hue: return dispatchRow<FloatBlendOp<HueBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Saturation: return dispatchRow<FloatBlendOp<SaturationBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Color: return dispatchRow<FloatBlendOp<ColorBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Luminosity: return dispatchRow<FloatBlendOp<LuminosityBlend>>(dst, src, n, alpha, coverage, sourceAlpha);
    }
}

uint32_t compositePixel(uint32_t dst, uint32_t src, CompositeOp op, uint32_t alpha)
{
    compositeRow(&dst, &src, 1, op, alpha);
    return dst;
}

} // namespace tc
