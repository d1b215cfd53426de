/*
 * Composites rows of premultiplied ARGB32 pixels with the canvas operators, and maps operator
 * names to and from CompositeOp. compositeRow clamps alpha and picks a per-operator functor.
 * runRow then sends coverage-free rows to vector kernels chosen once at startup from the
 * processor's features: integer kernels for functors with kIntMode, float kernels for those with
 * kMode. The scalar functor finishes whatever the integer kernels leave. With coverage, each pixel
 * goes through the scalar functor and is then mixed back with its original destination.
 * compositePixel is compositeRow on one pixel, so single pixels take the same path as rows.
 */
#include "core/composite_op.h"

#include "core/float_blend.h"
#include "core/int_blend.h"
#include "core/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace tc {

// kCompositeOps has no entry named "normal", so it is matched first; any other unknown name gives
// nullopt.
std::optional<CompositeOp> compositeOpFromName(std::string_view name)
{
    // "normal" is the blend mode that composites source-over.
    if (name == "normal")
        return CompositeOp::SourceOver;
    for (const auto& info : kCompositeOps)
        if (info.name == name)
            return info.op;
    return std::nullopt;
}

std::string_view compositeOpName(CompositeOp op)
{
    // The "source-over" fallback is reached only for a value not listed in kCompositeOps.
    for (const auto& info : kCompositeOps)
        if (info.op == op)
            return info.name;
    return "source-over";
}

std::optional<CompositeOp> blendModeFromName(std::string_view name)
{
    // Only the sixteen layer modes match here: "source-in" or "normal" give nullopt.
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
    // Red and blue sit in 16-bit lanes, so x * k + 128 stays below 65536 for k up to 255; adding x
    // >> 8 and shifting by 8 rounds x / 255. Example: 255 * 128 + 128 = 32768, plus 128 is 32896,
    // and >> 8 gives 128.
    rb = ((rb + ((rb >> 8) & 0x00ff00ff)) >> 8) & 0x00ff00ff;
    uint32_t ag = ((p >> 8) & 0x00ff00ff) * k + 0x00800080;
    // Alpha and green were shifted down a byte, so masking with 0xff00ff00 leaves each result
    // already back in its own byte.
    ag = (ag + ((ag >> 8) & 0x00ff00ff)) & 0xff00ff00;
    return ag | rb;
}

// ---- integer operators (exact to rounding): scalar here, vectors in int_blend.h ----

using intblend::Mode;

// kIntMode tags a functor whose whole rows runRow may hand to the intblend vector kernels; the
// scalar call must match them exactly.
struct SourceOverOp {
    static constexpr Mode kIntMode = Mode::SourceOver;
    // Per channel: s + d * (255 - sa) / 255; an opaque source gives scaleAll(d, 0) = 0, so the
    // result is s.
    uint32_t operator()(uint32_t s, uint32_t d) const { return s + scaleAll(d, 255 - alphaOf(s)); }
};
struct SourceInOp {
    static constexpr Mode kIntMode = Mode::SourceIn;
    uint32_t operator()(uint32_t s, uint32_t d) const { return scaleAll(s, alphaOf(d)); }
};
struct DestinationInOp {
    static constexpr Mode kIntMode = Mode::DestinationIn;
    uint32_t operator()(uint32_t s, uint32_t d) const { return scaleAll(d, alphaOf(s)); }
};
struct DestinationOutOp {
    static constexpr Mode kIntMode = Mode::DestinationOut;
    uint32_t operator()(uint32_t s, uint32_t d) const { return scaleAll(d, 255 - alphaOf(s)); }
};
struct DestinationOverOp {
    static constexpr Mode kIntMode = Mode::DestinationOver;
    uint32_t operator()(uint32_t s, uint32_t d) const { return d + scaleAll(s, 255 - alphaOf(d)); }
};

// Alpha goes through the same f with the alphas as both colours, so one formula yields the alpha
// too. For SourceAtop that is div255(sa * da + da * (255 - sa)) = da.
template <class PerChannel>
inline uint32_t perChannel(uint32_t s, uint32_t d, PerChannel f)
{
    const uint32_t sa = alphaOf(s), da = alphaOf(d);
    return packArgb(f(sa, da, sa, da), f(redOf(s), redOf(d), sa, da), f(greenOf(s), greenOf(d), sa, da),
                    f(blueOf(s), blueOf(d), sa, da));
}

struct SourceAtopOp {
    static constexpr Mode kIntMode = Mode::SourceAtop;
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        return perChannel(s, d, [](uint32_t sc, uint32_t dc, uint32_t sa, uint32_t da) {
            return tc::div255(sc * da + dc * (255 - sa));
        });
    }
};
struct MultiplyOp {
    static constexpr Mode kIntMode = Mode::Multiply;
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        return perChannel(s, d, [](uint32_t sc, uint32_t dc, uint32_t sa, uint32_t da) {
            // In alpha, this reduces to sa + da - sa * da / 255, the source-over alpha.
            return tc::div255(sc * (255 - da) + dc * (255 - sa) + sc * dc);
        });
    }
};
struct ScreenOp {
    static constexpr Mode kIntMode = Mode::Screen;
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        return perChannel(s, d, [](uint32_t sc, uint32_t dc, uint32_t, uint32_t) {
            // Screen needs no alphas: sc + dc - sc * dc / 255 already gives source-over alpha when
            // applied to the alphas.
            return sc + dc - tc::div255(sc * dc);
        });
    }
};
template <bool Lighter>
struct DarkenLightenOp {
    static constexpr Mode kIntMode = Lighter ? Mode::Lighten : Mode::Darken;
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        return perChannel(s, d, [](uint32_t sc, uint32_t dc, uint32_t sa, uint32_t da) {
            // Both products are in units of 255 * 255, so min or max compares the colours weighted
            // by the other side's alpha.
            const uint32_t a = sc * da, b = dc * sa;
            return tc::div255((Lighter ? std::max(a, b) : std::min(a, b)) + sc * (255 - da) + dc * (255 - sa));
        });
    }
};
// The colour channels lose twice the overlap; alpha composites source-over as always.
struct DifferenceOp {
    static constexpr Mode kIntMode = Mode::Difference;
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        const uint32_t sa = alphaOf(s), da = alphaOf(d);
        // Example with both opaque, sc = 200, dc = 50: min(51000, 12750) = 12750, div255 gives 50,
        // and 200 + 50 - 100 = 150 = |200 - 50|.
        auto c = [&](uint32_t sc, uint32_t dc) { return sc + dc - 2 * tc::div255(std::min(sc * da, dc * sa)); };
        return packArgb(sa + da - tc::div255(sa * da), c(redOf(s), redOf(d)), c(greenOf(s), greenOf(d)), c(blueOf(s), blueOf(d)));
    }
};
struct ExclusionOp {
    static constexpr Mode kIntMode = Mode::Exclusion;
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        const uint32_t sa = alphaOf(s), da = alphaOf(d);
        // Opaque white over opaque white: 255 + 255 - 2 * 255 = 0.
        auto c = [&](uint32_t sc, uint32_t dc) { return sc + dc - 2 * tc::div255(sc * dc); };
        return packArgb(sa + da - tc::div255(sa * da), c(redOf(s), redOf(d)), c(greenOf(s), greenOf(d)), c(blueOf(s), blueOf(d)));
    }
};
// Hard light and overlay: see int_blend.h. The sum is 255 times a byte once it wraps to 16 bits.
template <bool Overlay>
struct HardLightOp {
    static constexpr Mode kIntMode = Overlay ? Mode::Overlay : Mode::HardLight;
    static uint32_t channel(uint32_t sc, uint32_t dc, uint32_t sa, uint32_t da)
    {
        // Overlay tests the destination, hard light the source: a colour at or below half its
        // alpha takes the multiply branch, e.g. sc = 100, sa = 255.
        const bool multiply = Overlay ? 2 * dc <= da : 2 * sc <= sa;
        const uint32_t b = multiply ? 2 * sc * dc : sa * da - 2 * (sa - sc) * (da - dc);
        return tc::div255(uint16_t(b + sc * (255 - da) + dc * (255 - sa)));
    }
    uint32_t operator()(uint32_t s, uint32_t d) const { return perChannel(s, d, channel); }
};

intblend::RowsFn pickIntRows()
{
    // g_intRows is set during static initialisation, so the CPU feature data is initialised here
    // before it is read.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return intblend::rowsAvx2;
    return intblend::rowsSse2;
}

// Both widths compute the same integers, so rows agree to the bit whichever runs.
const intblend::RowsFn g_intRows = pickIntRows();

// ---- floating-point blend modes: float_blend.h, four or eight pixels wide ----

floatblend::RowFn pickFloatRow()
{
    __builtin_cpu_init();
    // The eight-wide float kernel also needs FMA; without both features the four-wide SSE2 build
    // runs.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return floatblend::rowAvx2;
    return floatblend::rowSse2;
}

// Every float blend, a single pixel included, goes through the same build so that a row's tail
// and its body agree to the bit.
const floatblend::RowFn g_floatRow = pickFloatRow();

template <floatblend::Mode M>
struct FloatBlendOp {
    // kAppliesAlpha makes apply pass alpha to the float row instead of scaling the source first.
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
    // Operators without kAppliesAlpha get the source prescaled by alpha; at 255 the scaling is
    // skipped.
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
    // i counts pixels already written by a vector kernel; the scalar loop resumes from it.
    int i = 0;
    if (!coverage) {
        if constexpr (requires { Op::kIntMode; }) {
            // Integer kernels are tried only for rows of four or more pixels; shorter rows run
            // scalar.
            if (n >= 4) {
                i = g_intRows(Op::kIntMode, dst, src, n, alpha, srcAlpha);
                // A short tail still fills a narrower vector.
                if (i < n && g_intRows != intblend::rowsSse2) {
                    i += intblend::rowsSse2(Op::kIntMode, dst + i, src ? src + i : nullptr, n - i, alpha,
                                            srcAlpha ? srcAlpha + i : nullptr);
                }
            }
        }
        if constexpr (requires { Op::kMode; }) {
            // The float kernel always handles the whole row, so no scalar tail follows it.
            g_floatRow(Op::kMode, dst, src, n, alpha, srcAlpha);
            return;
        }
        for (; i < n; ++i)
            dst[i] = apply(op, src ? src[i] : 0u, dst[i], effective(i));
        return;
    }
    for (; i < n; ++i) {
        const uint32_t c = coverage[i];
        // Zero coverage leaves the destination pixel untouched.
        if (c == 0)
            continue;
        const uint32_t r = apply(op, src ? src[i] : 0u, dst[i], effective(i));
        // Partial coverage mixes result and old destination, e.g. c = 128 gives about half of
        // each.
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
    // scaleAll's 16-bit lanes hold only factors up to 255, so larger alphas are clamped.
    alpha = std::min<uint32_t>(alpha, 255);
    switch (op) {
    case CompositeOp::SourceOver:
        // Without coverage, source-over at zero alpha cannot change dst, so the row is skipped.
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
// The SSE2 builds of both kernel families are instantiated here; the AVX2 builds are in
// composite_op_avx2.cpp.
void rowSse2(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha)
{
    dispatchRow<4>(mode, dst, src, n, alpha, srcAlpha);
}
} // namespace floatblend

namespace intblend {
int rowsSse2(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha)
{
    return dispatchRows<__m128i>(mode, dst, src, n, alpha, srcAlpha);
}
} // namespace intblend

// dst is a local copy, composited in place and returned.
uint32_t compositePixel(uint32_t dst, uint32_t src, CompositeOp op, uint32_t alpha)
{
    compositeRow(&dst, &src, 1, op, alpha);
    return dst;
}

} // namespace tc
