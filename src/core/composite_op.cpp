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

struct Rgbf {
    float r, g, b;
};

inline float lum(Rgbf c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

inline Rgbf clipColor(Rgbf c)
{
    const float l = lum(c);
    const float n = std::min({c.r, c.g, c.b});
    const float x = std::max({c.r, c.g, c.b});
    if (n < 0.f) {
        const float k = l / (l - n);
        c = {l + (c.r - l) * k, l + (c.g - l) * k, l + (c.b - l) * k};
    }
    if (x > 1.f) {
        const float k = (1.f - l) / (x - l);
        c = {l + (c.r - l) * k, l + (c.g - l) * k, l + (c.b - l) * k};
    }
    return c;
}

inline Rgbf setLum(Rgbf c, float l)
{
    const float d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

inline float sat(Rgbf c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

inline Rgbf setSat(Rgbf c, float s)
{
    float* ch[3] = {&c.r, &c.g, &c.b};
    std::sort(ch, ch + 3, [](float* a, float* b) { return *a < *b; });
    float &mn = *ch[0], &mid = *ch[1], &mx = *ch[2];
    if (mx > mn) {
        mid = (mid - mn) * s / (mx - mn);
        mx = s;
    } else {
        mid = mx = 0.f;
    }
    mn = 0.f;
    return c;
}

inline float hardLight(float cb, float cs)
{
    return cs <= 0.5f ? cb * 2.f * cs : cb + (2.f * cs - 1.f) - cb * (2.f * cs - 1.f);
}

inline float softLight(float cb, float cs)
{
    if (cs <= 0.5f)
        return cb - (1.f - 2.f * cs) * cb * (1.f - cb);
    const float d = cb <= 0.25f ? ((16.f * cb - 12.f) * cb + 4.f) * cb : std::sqrt(cb);
    return cb + (2.f * cs - 1.f) * (d - cb);
}

inline float colorDodge(float cb, float cs)
{
    if (cb <= 0.f)
        return 0.f;
    if (cs >= 1.f)
        return 1.f;
    return std::min(1.f, cb / (1.f - cs));
}

inline float colorBurn(float cb, float cs)
{
    if (cb >= 1.f)
        return 1.f;
    if (cs <= 0.f)
        return 0.f;
    return 1.f - std::min(1.f, (1.f - cb) / cs);
}

inline uint32_t to8(float v) { return uint32_t(std::clamp(v * 255.f + 0.5f, 0.f, 255.f)); }

// Global alpha is applied in floating point: scaling the 8-bit source first would move the
// unpremultiplied source colour, which steep blend functions (dodge, burn) amplify.
template <class Blend>
struct FloatBlendOp {
    static constexpr bool kAppliesAlpha = true;
    Blend blend;
    uint32_t operator()(uint32_t s, uint32_t d, uint32_t alpha) const
    {
        const uint32_t sa8 = alphaOf(s), da8 = alphaOf(d);
        if (sa8 == 0 || alpha == 0)
            return d;
        if (da8 == 0)
            return alpha == 255 ? s : scaleAll(s, alpha);
        const float inv = 1.f / 255.f;
        const float ga = alpha * inv;
        const float sa0 = sa8 * inv, da = da8 * inv;
        const Rgbf cs{redOf(s) * inv / sa0, greenOf(s) * inv / sa0, blueOf(s) * inv / sa0};
        const Rgbf cb{redOf(d) * inv / da, greenOf(d) * inv / da, blueOf(d) * inv / da};
        const float sa = sa0 * ga;
        const Rgbf sp{cs.r * sa, cs.g * sa, cs.b * sa};
        const Rgbf dp{redOf(d) * inv, greenOf(d) * inv, blueOf(d) * inv};
        const Rgbf b = blend(cb, cs);
        const float sada = sa * da;
        const float ao = sa + da - sada;
        auto channel = [&](float sc, float dc, float bc) {
            return std::min(to8(sc * (1.f - da) + dc * (1.f - sa) + sada * bc), to8(ao));
        };
        return packArgb(to8(ao), channel(sp.r, dp.r, b.r), channel(sp.g, dp.g, b.g), channel(sp.b, dp.b, b.b));
    }
};

template <float (*F)(float, float)>
struct Separable {
    Rgbf operator()(Rgbf cb, Rgbf cs) const { return {F(cb.r, cs.r), F(cb.g, cs.g), F(cb.b, cs.b)}; }
};

inline float overlayF(float cb, float cs) { return hardLight(cs, cb); }
inline float darkenF(float cb, float cs) { return std::min(cb, cs); }
inline float lightenF(float cb, float cs) { return std::max(cb, cs); }
inline float differenceF(float cb, float cs) { return std::abs(cb - cs); }
inline float exclusionF(float cb, float cs) { return cb + cs - 2.f * cb * cs; }

struct HueBlend {
    Rgbf operator()(Rgbf cb, Rgbf cs) const { return setLum(setSat(cs, sat(cb)), lum(cb)); }
};
struct SaturationBlend {
    Rgbf operator()(Rgbf cb, Rgbf cs) const { return setLum(setSat(cb, sat(cs)), lum(cb)); }
};
struct ColorBlend {
    Rgbf operator()(Rgbf cb, Rgbf cs) const { return setLum(cs, lum(cb)); }
};
struct LuminosityBlend {
    Rgbf operator()(Rgbf cb, Rgbf cs) const { return setLum(cb, lum(cs)); }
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
void runRow(uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* coverage, Op op)
{
    int i = 0;
    if constexpr (requires(__m128i v) { op.vec(v, v); }) {
        if (!coverage) {
            const __m128i ga = _mm_set1_epi16(short(alpha));
            const __m128i zero = _mm_setzero_si128();
            for (; i + 4 <= n; i += 4) {
                __m128i s = src ? simd::load(src + i) : zero;
                const __m128i d = simd::load(dst + i);
                if constexpr (std::is_same_v<Op, SourceOverOp>) {
                    // Layers are mostly empty or opaque: skip or copy those runs outright.
                    const int transparent = simd::alphaMaskEquals(s, 0);
                    if (transparent == 15)
                        continue;
                    if (alpha == 255 && simd::alphaMaskEquals(s, 255) == 15) {
                        simd::store(dst + i, s);
                        continue;
                    }
                }
                __m128i slo = simd::widenLo(s), shi = simd::widenHi(s);
                if (alpha != 255) {
                    slo = mul255(slo, ga);
                    shi = mul255(shi, ga);
                }
                const __m128i lo = op.vec(slo, simd::widenLo(d));
                const __m128i hi = op.vec(shi, simd::widenHi(d));
                simd::store(dst + i, simd::narrow(lo, hi));
            }
        }
    }
    if (!coverage) {
        for (; i < n; ++i)
            dst[i] = apply(op, src ? src[i] : 0u, dst[i], alpha);
        return;
    }
    for (; i < n; ++i) {
        const uint32_t c = coverage[i];
        if (c == 0)
            continue;
        const uint32_t r = apply(op, src ? src[i] : 0u, dst[i], alpha);
        dst[i] = c == 255 ? r : scaleAll(r, c) + scaleAll(dst[i], 255 - c);
    }
}

template <class Op>
void dispatchRow(uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* coverage)
{
    runRow(dst, src, n, alpha, coverage, Op{});
}

} // namespace

void compositeRow(uint32_t* dst, const uint32_t* src, int n, CompositeOp op, uint32_t alpha, const uint8_t* coverage)
{
    alpha = std::min<uint32_t>(alpha, 255);
    switch (op) {
    case CompositeOp::SourceOver:
        if (alpha == 0 && !coverage)
            return;
        return dispatchRow<SourceOverOp>(dst, src, n, alpha, coverage);
    case CompositeOp::SourceIn: return dispatchRow<SourceInOp>(dst, src, n, alpha, coverage);
    case CompositeOp::SourceAtop: return dispatchRow<SourceAtopOp>(dst, src, n, alpha, coverage);
    case CompositeOp::DestinationIn: return dispatchRow<DestinationInOp>(dst, src, n, alpha, coverage);
    case CompositeOp::DestinationOut: return dispatchRow<DestinationOutOp>(dst, src, n, alpha, coverage);
    case CompositeOp::DestinationOver: return dispatchRow<DestinationOverOp>(dst, src, n, alpha, coverage);
    case CompositeOp::Multiply: return dispatchRow<MultiplyOp>(dst, src, n, alpha, coverage);
    case CompositeOp::Screen: return dispatchRow<ScreenOp>(dst, src, n, alpha, coverage);
    case CompositeOp::Overlay: return dispatchRow<FloatBlendOp<Separable<overlayF>>>(dst, src, n, alpha, coverage);
    case CompositeOp::Darken: return dispatchRow<FloatBlendOp<Separable<darkenF>>>(dst, src, n, alpha, coverage);
    case CompositeOp::Lighten: return dispatchRow<FloatBlendOp<Separable<lightenF>>>(dst, src, n, alpha, coverage);
    case CompositeOp::ColorDodge: return dispatchRow<FloatBlendOp<Separable<colorDodge>>>(dst, src, n, alpha, coverage);
    case CompositeOp::ColorBurn: return dispatchRow<FloatBlendOp<Separable<colorBurn>>>(dst, src, n, alpha, coverage);
    case CompositeOp::HardLight: return dispatchRow<FloatBlendOp<Separable<hardLight>>>(dst, src, n, alpha, coverage);
    case CompositeOp::SoftLight: return dispatchRow<FloatBlendOp<Separable<softLight>>>(dst, src, n, alpha, coverage);
    case CompositeOp::Difference: return dispatchRow<FloatBlendOp<Separable<differenceF>>>(dst, src, n, alpha, coverage);
    case CompositeOp::Exclusion: return dispatchRow<FloatBlendOp<Separable<exclusionF>>>(dst, src, n, alpha, coverage);
    case CompositeOp::Hue: return dispatchRow<FloatBlendOp<HueBlend>>(dst, src, n, alpha, coverage);
    case CompositeOp::Saturation: return dispatchRow<FloatBlendOp<SaturationBlend>>(dst, src, n, alpha, coverage);
    case CompositeOp::Color: return dispatchRow<FloatBlendOp<ColorBlend>>(dst, src, n, alpha, coverage);
    case CompositeOp::Luminosity: return dispatchRow<FloatBlendOp<LuminosityBlend>>(dst, src, n, alpha, coverage);
    }
}

uint32_t compositePixel(uint32_t dst, uint32_t src, CompositeOp op, uint32_t alpha)
{
    compositeRow(&dst, &src, 1, op, alpha);
    return dst;
}

} // namespace tc
