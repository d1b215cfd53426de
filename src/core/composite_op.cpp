#include "core/composite_op.h"

#include "core/float_blend.h"
#include "core/simd.h"
#include "core/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Darken, lighten, difference and exclusion need no division: in premultiplied terms each is
// sums of products of bytes, so they run in 16-bit lanes like the Porter-Duff operators.
inline __m128i minU16(__m128i a, __m128i b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }
inline __m128i maxU16(__m128i a, __m128i b) { return _mm_add_epi16(b, _mm_subs_epu16(a, b)); }
// Lanes 3 and 7 hold the two pixels' alpha.
inline __m128i alphaLanes() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }
inline __m128i withAlphaOf(__m128i colour, __m128i alphaFrom)
{
    return _mm_or_si128(_mm_andnot_si128(alphaLanes(), colour), _mm_and_si128(alphaLanes(), alphaFrom));
}

template <bool Lighter>
struct DarkenLightenOp {
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        return perChannel(s, d, [](uint32_t sc, uint32_t dc, uint32_t sa, uint32_t da) {
            const uint32_t a = sc * da, b = dc * sa;
            return tc::div255((Lighter ? std::max(a, b) : std::min(a, b)) + sc * (255 - da) + dc * (255 - sa));
        });
    }
    __m128i vec(__m128i s, __m128i d) const
    {
        const __m128i a = _mm_mullo_epi16(s, alphas(d)), b = _mm_mullo_epi16(d, alphas(s));
        const __m128i pick = Lighter ? maxU16(a, b) : minU16(a, b);
        return div255(_mm_add_epi16(pick, _mm_add_epi16(_mm_mullo_epi16(s, inv(alphas(d))), _mm_mullo_epi16(d, inv(alphas(s))))));
    }
};

// The colour channels lose twice the overlap; alpha composites source-over as always.
struct DifferenceOp {
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        const uint32_t sa = alphaOf(s), da = alphaOf(d);
        auto c = [&](uint32_t sc, uint32_t dc) { return sc + dc - 2 * tc::div255(std::min(sc * da, dc * sa)); };
        return packArgb(sa + da - tc::div255(sa * da), c(redOf(s), redOf(d)), c(greenOf(s), greenOf(d)), c(blueOf(s), blueOf(d)));
    }
    __m128i vec(__m128i s, __m128i d) const
    {
        const __m128i overlap = div255(minU16(_mm_mullo_epi16(s, alphas(d)), _mm_mullo_epi16(d, alphas(s))));
        const __m128i sum = _mm_add_epi16(s, d);
        return withAlphaOf(_mm_sub_epi16(sum, _mm_add_epi16(overlap, overlap)), _mm_sub_epi16(sum, mul255(s, d)));
    }
};
struct ExclusionOp {
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        const uint32_t sa = alphaOf(s), da = alphaOf(d);
        auto c = [&](uint32_t sc, uint32_t dc) { return sc + dc - 2 * tc::div255(sc * dc); };
        return packArgb(sa + da - tc::div255(sa * da), c(redOf(s), redOf(d)), c(greenOf(s), greenOf(d)), c(blueOf(s), blueOf(d)));
    }
    __m128i vec(__m128i s, __m128i d) const
    {
        const __m128i product = mul255(s, d);
        const __m128i sum = _mm_add_epi16(s, d);
        return withAlphaOf(_mm_sub_epi16(sum, _mm_add_epi16(product, product)), _mm_sub_epi16(sum, product));
    }
};

// Hard light and overlay: the screen branch as·ab − 2(as − cs)(ab − cb) and the multiply branch
// 2·cs·cb are chosen by 2cs ≤ as (hard light) or 2cb ≤ ab (overlay). The full sum is 255 times
// a byte, so 16-bit lanes hold it even where the terms wrap around on the way. The alpha lanes
// come out as source-over alpha by the same formula.
template <bool Overlay>
struct HardLightOp {
    static uint32_t channel(uint32_t sc, uint32_t dc, uint32_t sa, uint32_t da)
    {
        const bool multiply = Overlay ? 2 * dc <= da : 2 * sc <= sa;
        const uint32_t b = multiply ? 2 * sc * dc : sa * da - 2 * (sa - sc) * (da - dc);
        return tc::div255(uint16_t(b + sc * (255 - da) + dc * (255 - sa)));
    }
    uint32_t operator()(uint32_t s, uint32_t d) const { return perChannel(s, d, channel); }
    __m128i vec(__m128i s, __m128i d) const
    {
        const __m128i sa = alphas(s), da = alphas(d);
        const __m128i mul = _mm_mullo_epi16(s, d);
        const __m128i multiplyBranch = _mm_add_epi16(mul, mul);
        const __m128i diff = _mm_mullo_epi16(_mm_sub_epi16(sa, s), _mm_sub_epi16(da, d));
        const __m128i screenBranch = _mm_sub_epi16(_mm_mullo_epi16(sa, da), _mm_add_epi16(diff, diff));
        // 2c <= a, on bytes held in 16-bit lanes (no sign trouble below 32768).
        const __m128i c = Overlay ? d : s, a = Overlay ? da : sa;
        const __m128i useMultiply = _mm_cmpgt_epi16(_mm_add_epi16(a, _mm_set1_epi16(1)), _mm_add_epi16(c, c));
        const __m128i b = _mm_or_si128(_mm_and_si128(useMultiply, multiplyBranch), _mm_andnot_si128(useMultiply, screenBranch));
        const __m128i sum = _mm_add_epi16(b, _mm_add_epi16(_mm_mullo_epi16(s, inv(da)), _mm_mullo_epi16(d, inv(sa))));
        return div255(sum);
    }
};

// ---- floating-point blend modes: float_blend.h, four or eight pixels wide ----

floatblend::RowFn pickFloatRow()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return floatblend::rowAvx2;
    return floatblend::rowSse2;
}

// Every float blend, a single pixel included, goes through the same build so that a row's tail
// and its body agree to the bit.
const floatblend::RowFn g_floatRow = pickFloatRow();

template <floatblend::Mode M>
struct FloatBlendOp {
    static constexpr bool kAppliesAlpha = true;
    static constexpr floatblend::Mode kMode = M;
    uint32_t operator()(uint32_t s, uint32_t d, uint32_t alpha) const
    {
        g_floatRow(M, &d, &s, 1, alpha, nullptr);
        return d;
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
            const __m128i global = _mm_set1_epi16(short(alpha));
            for (; i + 4 <= n; i += 4) {
                // Per-pixel factors only when a source alpha row is given; the global alpha
                // alone is one constant. Factors are 16-bit lanes, one per channel.
                uint32_t a4 = 0xffffffffu;
                __m128i elo = global, ehi = global;
                if (srcAlpha) {
                    std::memcpy(&a4, srcAlpha + i, 4);
                    __m128i a = _mm_cvtsi32_si128(int(a4));
                    a = _mm_unpacklo_epi8(a, a);
                    a = _mm_unpacklo_epi16(a, a);
                    elo = _mm_unpacklo_epi8(a, zero);
                    ehi = _mm_unpackhi_epi8(a, zero);
                    if (alpha != 255) {
                        elo = mul255(elo, global);
                        ehi = mul255(ehi, global);
                    }
                }
                const bool allOpaqueFactors = alpha == 255 && a4 == 0xffffffffu;
                __m128i s = src ? simd::load(src + i) : zero;
                if constexpr (std::is_same_v<Op, SourceOverOp>) {
                    // Layers are mostly empty or opaque: skip or copy those runs outright.
                    if (a4 == 0 || simd::alphaMaskEquals(s, 0) == 15)
                        continue;
                    if (allOpaqueFactors && simd::alphaMaskEquals(s, 255) == 15) {
                        simd::store(dst + i, s);
                        continue;
                    }
                }
                const __m128i d = simd::load(dst + i);
                __m128i slo = simd::widenLo(s), shi = simd::widenHi(s);
                if (!allOpaqueFactors) {
                    slo = mul255(slo, elo);
                    shi = mul255(shi, ehi);
                }
                simd::store(dst + i, simd::narrow(op.vec(slo, simd::widenLo(d)), op.vec(shi, simd::widenHi(d))));
            }
        }
        if constexpr (requires { Op::kMode; }) {
            g_floatRow(Op::kMode, dst, src, n, alpha, srcAlpha);
            return;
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
    case CompositeOp::Overlay: return dispatchRow<HardLightOp<true>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Darken: return dispatchRow<DarkenLightenOp<false>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Lighten: return dispatchRow<DarkenLightenOp<true>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::ColorDodge: return dispatchRow<FloatBlendOp<floatblend::Mode::ColorDodge>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::ColorBurn: return dispatchRow<FloatBlendOp<floatblend::Mode::ColorBurn>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::HardLight: return dispatchRow<HardLightOp<false>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::SoftLight: return dispatchRow<FloatBlendOp<floatblend::Mode::SoftLight>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Difference: return dispatchRow<DifferenceOp>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Exclusion: return dispatchRow<ExclusionOp>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Hue: return dispatchRow<FloatBlendOp<floatblend::Mode::Hue>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Saturation: return dispatchRow<FloatBlendOp<floatblend::Mode::Saturation>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Color: return dispatchRow<FloatBlendOp<floatblend::Mode::Color>>(dst, src, n, alpha, coverage, sourceAlpha);
    case CompositeOp::Luminosity: return dispatchRow<FloatBlendOp<floatblend::Mode::Luminosity>>(dst, src, n, alpha, coverage, sourceAlpha);
    }
}

namespace floatblend {
void rowSse2(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha)
{
    dispatchRow<4>(mode, dst, src, n, alpha, srcAlpha);
}
} // namespace floatblend

uint32_t compositePixel(uint32_t dst, uint32_t src, CompositeOp op, uint32_t alpha)
{
    compositeRow(&dst, &src, 1, op, alpha);
    return dst;
}

} // namespace tc
