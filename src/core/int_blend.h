#pragma once

// The composite operators that integer arithmetic computes exactly (the Porter-Duff ones and
// the separable blend modes without division), written once over the vector type so that one
// translation unit builds them four pixels wide with SSE2 and another eight wide with AVX2.
// Internal to composite_op.cpp and its AVX2 companion. Pixels are widened to 16-bit lanes;
// every sum below stays under 255 * 255 for premultiplied inputs, so the lanes do not overflow.

#include "core/simd.h"

#include <cstdint>
#include <type_traits>

namespace tc::intblend {

enum class Mode { SourceOver, SourceIn, SourceAtop, DestinationIn, DestinationOut, DestinationOver, Multiply, Screen,
                  Darken, Lighten, Difference, Exclusion, HardLight, Overlay };

// Composites the longest prefix of the row that fills whole vectors and returns its length;
// the caller finishes the rest. `src` and `srcAlpha` may be null.
using RowsFn = int (*)(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha);
int rowsSse2(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha);
int rowsAvx2(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha);

using namespace simd;

// ---- the operators on premultiplied source s and destination d ----

struct SourceOver {
    template <class V> V operator()(V s, V d) const { return add16(s, mul255(d, inv(alphas(s)))); }
};
struct SourceIn {
    template <class V> V operator()(V s, V d) const { return mul255(s, alphas(d)); }
};
struct DestinationIn {
    template <class V> V operator()(V s, V d) const { return mul255(d, alphas(s)); }
};
struct DestinationOut {
    template <class V> V operator()(V s, V d) const { return mul255(d, inv(alphas(s))); }
};
struct DestinationOver {
    template <class V> V operator()(V s, V d) const { return add16(d, mul255(s, inv(alphas(d)))); }
};
struct SourceAtop {
    template <class V> V operator()(V s, V d) const { return div255(add16(mul16(s, alphas(d)), mul16(d, inv(alphas(s))))); }
};
struct Multiply {
    template <class V> V operator()(V s, V d) const
    {
        return div255(add16(add16(mul16(s, inv(alphas(d))), mul16(d, inv(alphas(s)))), mul16(s, d)));
    }
};
struct Screen {
    template <class V> V operator()(V s, V d) const { return sub16(add16(s, d), mul255(s, d)); }
};
// Darken and lighten need no division: in premultiplied terms each is sums of products of bytes.
template <bool Lighter>
struct DarkenLighten {
    template <class V> V operator()(V s, V d) const
    {
        const V a = mul16(s, alphas(d)), b = mul16(d, alphas(s));
        const V pick = Lighter ? maxU16(a, b) : minU16(a, b);
        return div255(add16(pick, add16(mul16(s, inv(alphas(d))), mul16(d, inv(alphas(s))))));
    }
};
// The colour channels lose twice the overlap; alpha composites source-over as always.
struct Difference {
    template <class V> V operator()(V s, V d) const
    {
        const V overlap = div255(minU16(mul16(s, alphas(d)), mul16(d, alphas(s))));
        const V sum = add16(s, d);
        return withAlphaOf(sub16(sum, add16(overlap, overlap)), sub16(sum, mul255(s, d)));
    }
};
struct Exclusion {
    template <class V> V operator()(V s, V d) const
    {
        const V product = mul255(s, d);
        const V sum = add16(s, d);
        return withAlphaOf(sub16(sum, add16(product, product)), sub16(sum, product));
    }
};
// Hard light and overlay: the screen branch as·ab − 2(as − cs)(ab − cb) and the multiply branch
// 2·cs·cb are chosen by 2cs ≤ as (hard light) or 2cb ≤ ab (overlay). The full sum is 255 times
// a byte, so 16-bit lanes hold it even where the terms wrap around on the way. The alpha lanes
// come out as source-over alpha by the same formula.
template <bool Overlay>
struct HardLight {
    template <class V> V operator()(V s, V d) const
    {
        const V sa = alphas(s), da = alphas(d);
        const V product = mul16(s, d);
        const V multiplyBranch = add16(product, product);
        const V diff = mul16(sub16(sa, s), sub16(da, d));
        const V screenBranch = sub16(mul16(sa, da), add16(diff, diff));
        // 2c <= a, on bytes held in 16-bit lanes (no sign trouble below 32768).
        const V c = Overlay ? d : s, a = Overlay ? da : sa;
        const V useMultiply = gt16(add16(a, splat16(a, 1)), add16(c, c));
        const V b = bitOr(bitAnd(useMultiply, multiplyBranch), bitAndNot(useMultiply, screenBranch));
        return div255(add16(b, add16(mul16(s, inv(da)), mul16(d, inv(sa)))));
    }
};

template <class V, class Op>
int rows(Op op, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha)
{
    constexpr int P = kPixels<V>;
    const V zero{};
    const V global = splat16(zero, short(alpha));
    int i = 0;
    for (; i + P <= n; i += P) {
        // Per-pixel factors only when a source alpha row is given; the global alpha alone is one
        // constant. Factors are 16-bit lanes, one per channel.
        bool noFactors = false, allOpaqueFactors = alpha == 255;
        V elo = global, ehi = global;
        if (srcAlpha) {
            V f;
            loadFactors(srcAlpha + i, f);
            noFactors = allAlphas(f, 0);
            allOpaqueFactors = allOpaqueFactors && allAlphas(f, 255);
            elo = widenLo(f);
            ehi = widenHi(f);
            if (alpha != 255) {
                elo = mul255(elo, global);
                ehi = mul255(ehi, global);
            }
        }
        V s = zero;
        if (src)
            load(src + i, s);
        if constexpr (std::is_same_v<Op, SourceOver>) {
            // Layers are mostly empty or opaque: skip or copy those runs outright.
            if (noFactors || allAlphas(s, 0))
                continue;
            if (allOpaqueFactors && allAlphas(s, 255)) {
                store(dst + i, s);
                continue;
            }
        }
        V d;
        load(dst + i, d);
        V slo = widenLo(s), shi = widenHi(s);
        if (!allOpaqueFactors) {
            slo = mul255(slo, elo);
            shi = mul255(shi, ehi);
        }
        store(dst + i, narrow(op(slo, widenLo(d)), op(shi, widenHi(d))));
    }
    return i;
}

template <class V>
int dispatchRows(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha)
{
    switch (mode) {
    case Mode::SourceOver: return rows<V>(SourceOver{}, dst, src, n, alpha, srcAlpha);
    case Mode::SourceIn: return rows<V>(SourceIn{}, dst, src, n, alpha, srcAlpha);
    case Mode::SourceAtop: return rows<V>(SourceAtop{}, dst, src, n, alpha, srcAlpha);
    case Mode::DestinationIn: return rows<V>(DestinationIn{}, dst, src, n, alpha, srcAlpha);
    case Mode::DestinationOut: return rows<V>(DestinationOut{}, dst, src, n, alpha, srcAlpha);
    case Mode::DestinationOver: return rows<V>(DestinationOver{}, dst, src, n, alpha, srcAlpha);
    case Mode::Multiply: return rows<V>(Multiply{}, dst, src, n, alpha, srcAlpha);
    case Mode::Screen: return rows<V>(Screen{}, dst, src, n, alpha, srcAlpha);
    case Mode::Darken: return rows<V>(DarkenLighten<false>{}, dst, src, n, alpha, srcAlpha);
    case Mode::Lighten: return rows<V>(DarkenLighten<true>{}, dst, src, n, alpha, srcAlpha);
    case Mode::Difference: return rows<V>(Difference{}, dst, src, n, alpha, srcAlpha);
    case Mode::Exclusion: return rows<V>(Exclusion{}, dst, src, n, alpha, srcAlpha);
    case Mode::HardLight: return rows<V>(HardLight<false>{}, dst, src, n, alpha, srcAlpha);
    case Mode::Overlay: return rows<V>(HardLight<true>{}, dst, src, n, alpha, srcAlpha);
    }
    return 0;
}

} // namespace tc::intblend
