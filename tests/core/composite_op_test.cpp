/*
 * Checks the compositing operators against a double-precision reference written from the W3C
 * Compositing and Blending formulas. It then checks that the row kernel, its two vector widths and
 * the single-pixel kernel agree bit for bit. Pixels are 32-bit premultiplied ARGB words built with
 * word and compared channel by channel with a rounding tolerance. Parameterised tests run once for
 * each entry of kCompositeOps. The remaining tests pin hand-worked values, coverage, dodge and
 * burn edge cases, and the name tables.
 */
#include "core/composite_op.h"
#include "core/int_blend.h"
#include "core/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace tc {
namespace {

// ---- an independent double-precision reading of W3C Compositing and Blending Level 1 ----

struct P {
    double r, g, b, a; // premultiplied, 0..1
};

// Converts a word to channels in 0..1 that are still premultiplied.
P fromWord(uint32_t w)
{
    return {redOf(w) / 255.0, greenOf(w) / 255.0, blueOf(w) / 255.0, alphaOf(w) / 255.0};
}

// Weighted luminosity of an unpremultiplied colour.
double lum(const double c[3]) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

// Pulls an out-of-gamut colour towards its luminosity l: first when a channel is below 0, then
// when one is above 1. n and x are read once, before either step.
void clipColor(double c[3])
{
    const double l = lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i) {
        if (n < 0)
            c[i] = l + (c[i] - l) * l / (l - n);
    }
    for (int i = 0; i < 3; ++i) {
        if (x > 1)
            c[i] = l + (c[i] - l) * (1 - l) / (x - l);
    }
}

// Shifts all channels equally to reach luminosity l, then clips. Red (1, 0, 0) taken to about
// 0.502 gives (1.202, 0.202, 0.202) before clipping.
void setLum(double c[3], double l)
{
    const double d = l - lum(c);
    for (int i = 0; i < 3; ++i)
        c[i] += d;
    clipColor(c);
}

double sat(const double c[3]) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

// Keeps the channel order while setting saturation s: the smallest channel becomes 0, the largest
// becomes s, and the middle one keeps its proportional place. A grey, with equal channels, becomes
// all zeros.
void setSat(double c[3], double s)
{
    int idx[3] = {0, 1, 2};
    std::sort(idx, idx + 3, [&](int a, int b) { return c[a] < c[b]; });
    const double mn = c[idx[0]], mid = c[idx[1]], mx = c[idx[2]];
    double out[3];
    if (mx > mn) {
        out[idx[1]] = (mid - mn) * s / (mx - mn);
        out[idx[2]] = s;
    } else {
        out[idx[1]] = out[idx[2]] = 0;
    }
    out[idx[0]] = 0;
    std::copy(out, out + 3, c);
}

// Per-channel blend with cb the backdrop and cs the source, both unpremultiplied. Operators not
// listed fall back to the source.
double separable(CompositeOp op, double cb, double cs)
{
    // Hard light. Overlay is the same function with backdrop and source swapped.
    auto hard = [](double b, double s) { return s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1); };
    switch (op) {
    case CompositeOp::Multiply: return cb * cs;
    case CompositeOp::Screen: return cb + cs - cb * cs;
    case CompositeOp::Overlay: return hard(cs, cb);
    case CompositeOp::Darken: return std::min(cb, cs);
    case CompositeOp::Lighten: return std::max(cb, cs);
    // A zero backdrop is tested before a full source, so black under white dodges to 0.
    case CompositeOp::ColorDodge: return cb == 0 ? 0 : cs >= 1 ? 1 : std::min(1.0, cb / (1 - cs));
    // A full backdrop is tested before a zero source, so white stays white under black.
    case CompositeOp::ColorBurn: return cb >= 1 ? 1 : cs == 0 ? 0 : 1 - std::min(1.0, (1 - cb) / cs);
    case CompositeOp::HardLight: return hard(cb, cs);
    case CompositeOp::SoftLight: {
        if (cs <= 0.5)
            return cb - (1 - 2 * cs) * cb * (1 - cb);
        // Above half, the backdrop is pushed towards a cubic when it is at most 0.25, and towards
        // its square root otherwise.
        const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        return cb + (2 * cs - 1) * (d - cb);
    }
    case CompositeOp::Difference: return std::abs(cb - cs);
    case CompositeOp::Exclusion: return cb + cs - 2 * cb * cs;
    default: return cs;
    }
}

// Reference result of compositing premultiplied source s onto premultiplied destination d, with
// any global alpha already applied to s.
P reference(CompositeOp op, P s, P d)
{
    switch (op) {
    // Porter-Duff operators are computed directly on the premultiplied values.
    case CompositeOp::SourceOver: return {s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a), s.a + d.a * (1 - s.a)};
    case CompositeOp::SourceIn: return {s.r * d.a, s.g * d.a, s.b * d.a, s.a * d.a};
    case CompositeOp::SourceAtop: return {s.r * d.a + d.r * (1 - s.a), s.g * d.a + d.g * (1 - s.a), s.b * d.a + d.b * (1 - s.a), d.a};
    case CompositeOp::DestinationIn: return {d.r * s.a, d.g * s.a, d.b * s.a, d.a * s.a};
    case CompositeOp::DestinationOut: return {d.r * (1 - s.a), d.g * (1 - s.a), d.b * (1 - s.a), d.a * (1 - s.a)};
    case CompositeOp::DestinationOver: return {s.r * (1 - d.a) + d.r, s.g * (1 - d.a) + d.g, s.b * (1 - d.a) + d.b, s.a * (1 - d.a) + d.a};
    default: break;
    }
    // Blend modes need unpremultiplied colours. A zero alpha yields black, which the formula below
    // then weights by zero.
    double cs[3] = {s.a > 0 ? s.r / s.a : 0, s.a > 0 ? s.g / s.a : 0, s.a > 0 ? s.b / s.a : 0};
    double cb[3] = {d.a > 0 ? d.r / d.a : 0, d.a > 0 ? d.g / d.a : 0, d.a > 0 ? d.b / d.a : 0};
    double bl[3];
    switch (op) {
    case CompositeOp::Hue:
        std::copy(cs, cs + 3, bl), setSat(bl, sat(cb)), setLum(bl, lum(cb));
        break;
    case CompositeOp::Saturation:
        std::copy(cb, cb + 3, bl), setSat(bl, sat(cs)), setLum(bl, lum(cb));
        break;
    case CompositeOp::Color:
        std::copy(cs, cs + 3, bl), setLum(bl, lum(cb));
        break;
    case CompositeOp::Luminosity:
        std::copy(cb, cb + 3, bl), setLum(bl, lum(cs));
        break;
    default:
        for (int i = 0; i < 3; ++i)
            bl[i] = separable(op, cb[i], cs[i]);
    }
    const double sp[3] = {s.r, s.g, s.b}, dp[3] = {d.r, d.g, d.b};
    double o[3];
    for (int i = 0; i < 3; ++i)
        o[i] = sp[i] * (1 - d.a) + dp[i] * (1 - s.a) + s.a * d.a * bl[i];
    // For every blend mode the alpha is the union s.a + d.a - s.a * d.a.
    return {o[0], o[1], o[2], s.a + d.a - s.a * d.a};
}

uint32_t word(int r, int g, int b, int a) { return packArgb(a, r, g, b); }

::testing::AssertionResult near(uint32_t actual, P expected, int tol)
{
    // Scales the expected channels to 0..255 in the same a, r, g, b order as got. The extra 0.5
    // allows for the kernel rounding the exact value.
    const double e[4] = {expected.a * 255, expected.r * 255, expected.g * 255, expected.b * 255};
    const uint32_t got[4] = {alphaOf(actual), redOf(actual), greenOf(actual), blueOf(actual)};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(double(got[i]) - e[i]) > tol + 0.5) {
            return ::testing::AssertionFailure() << "ARGB (" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3]
                                                 << ") vs (" << e[0] << ", " << e[1] << ", " << e[2] << ", " << e[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class EveryOperator : public ::testing::TestWithParam<CompositeOpInfo> {};

TEST_P(EveryOperator, MatchesTheW3CFormulasWithPartialAlphaAndGlobalAlpha)
{
    const CompositeOp op = GetParam().op;
    // A fixed seed keeps the 4000 random pairs the same on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> dist(0, 255);
    auto randomPremultiplied = [&] {
        const int a = dist(rng);
        // Colour channels are scaled by alpha so each random pixel is validly premultiplied.
        return word(dist(rng) * a / 255, dist(rng) * a / 255, dist(rng) * a / 255, a);
    };
    for (int i = 0; i < 4000; ++i) {
        const uint32_t s = randomPremultiplied(), d = randomPremultiplied();
        // Every third pair runs at global alpha 128 and the rest at 255.
        const uint32_t alpha = (i % 3 == 0) ? 128 : 255;
        P sp = fromWord(s);
        const double ga = alpha / 255.0;
        // The reference applies global alpha in doubles, while the kernel scales to 8 bits first.
        sp = {sp.r * ga, sp.g * ga, sp.b * ga, sp.a * ga};
        // The source is scaled to 8 bits before the operator, so allow for that rounding.
        const int tol = alpha == 255 ? 1 : 2;
        ASSERT_TRUE(near(compositePixel(d, s, op, alpha), reference(op, sp, fromWord(d)), tol))
            << GetParam().name << " s=" << std::hex << s << " d=" << d << " alpha=" << std::dec << alpha;
    }
}

TEST_P(EveryOperator, RowKernelAgreesWithThePixelKernel)
{
    const CompositeOp op = GetParam().op;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> dist(0, 255);
    constexpr int n = 1029; // past the widest vectors: a narrower vector, then single pixels
    std::vector<uint32_t> src(n), dst(n);
    for (int i = 0; i < n; ++i) {
        // Runs of transparent and opaque pixels exercise the shortcuts too.
        const int a = (i / 8) % 4 == 0 ? 0 : (i / 8) % 4 == 1 ? 255 : dist(rng);
        src[i] = word(dist(rng) * a / 255, dist(rng) * a / 255, dist(rng) * a / 255, a);
        const int b = dist(rng);
        dst[i] = word(dist(rng) * b / 255, dist(rng) * b / 255, dist(rng) * b / 255, b);
    }
    // Alpha 0 is included, so a fully faded source must give what the single-pixel kernel gives.
    for (uint32_t alpha : {255u, 128u, 0u}) {
        std::vector<uint32_t> row = dst;
        compositeRow(row.data(), src.data(), n, op, alpha);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(row[i], compositePixel(dst[i], src[i], op, alpha)) << GetParam().name << " at " << i << " alpha " << alpha;
        row = dst;
        // A null source row acts as a row of transparent pixels.
        compositeRow(row.data(), nullptr, n, op, alpha);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(row[i], compositePixel(dst[i], 0, op, alpha)) << GetParam().name << " at " << i;
        // A per-pixel source alpha (a mask) acts as that pixel's global alpha.
        std::vector<uint8_t> mask(n);
        for (int i = 0; i < n; ++i)
            mask[i] = uint8_t((i / 8) % 3 == 0 ? 255 : (i / 8) % 3 == 1 ? 0 : dist(rng));
        row = dst;
        compositeRow(row.data(), src.data(), n, op, alpha, nullptr, mask.data());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(row[i], compositePixel(dst[i], src[i], op, div255(alpha * mask[i]))) << GetParam().name << " masked at " << i;
    }
}

// Only one vector width runs on a given machine; the other must give the same bits.
TEST(CompositeOp, IntegerKernelsAgreeAtBothVectorWidths)
{
    // Loads the processor feature data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> dist(0, 255);
    constexpr int n = 64;
    std::vector<uint32_t> src(n), dst(n);
    std::vector<uint8_t> mask(n);
    for (int i = 0; i < n; ++i) {
        const int a = (i / 8) % 4 == 0 ? 0 : (i / 8) % 4 == 1 ? 255 : dist(rng);
        src[i] = word(dist(rng) * a / 255, dist(rng) * a / 255, dist(rng) * a / 255, a);
        const int b = dist(rng);
        dst[i] = word(dist(rng) * b / 255, dist(rng) * b / 255, dist(rng) * b / 255, b);
        mask[i] = uint8_t((i / 8) % 3 == 0 ? 255 : (i / 8) % 3 == 1 ? 0 : dist(rng));
    }
    // Walks the integer modes by number, from 0 up to Overlay.
    for (int m = 0; m <= int(intblend::Mode::Overlay); ++m) {
        const auto mode = intblend::Mode(m);
        for (const uint32_t alpha : {255u, 100u}) {
            for (const uint8_t* srcAlpha : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(mask.data())}) {
                std::vector<uint32_t> narrow = dst, wide = dst;
                // Each kernel returns how many pixels it handled. Requiring all 64 from both means
                // the comparison covers the vector code alone.
                ASSERT_EQ(intblend::rowsSse2(mode, narrow.data(), src.data(), n, alpha, srcAlpha), n);
                ASSERT_EQ(intblend::rowsAvx2(mode, wide.data(), src.data(), n, alpha, srcAlpha), n);
                EXPECT_EQ(narrow, wide) << "mode " << m << " alpha " << alpha << (srcAlpha ? " masked" : "");
            }
        }
    }
}

TEST_P(EveryOperator, StaysPremultipliedAndHonoursATransparentSource)
{
    const CompositeOp op = GetParam().op;
    // Destinations cover transparent, partial, opaque white and a barely visible pixel. The
    // sources are similar, and word(1, 1, 1, 6) tests rounding at low alpha.
    for (uint32_t d : {word(0, 0, 0, 0), word(10, 200, 30, 200), word(255, 255, 255, 255), word(0, 1, 2, 3)}) {
        for (uint32_t s : {word(0, 0, 0, 0), word(128, 0, 0, 128), word(255, 255, 255, 255), word(1, 1, 1, 6)}) {
            const uint32_t r = compositePixel(d, s, op);
            // No colour channel may exceed alpha.
            EXPECT_LE(redOf(r), alphaOf(r));
            EXPECT_LE(greenOf(r), alphaOf(r));
            EXPECT_LE(blueOf(r), alphaOf(r));
        }
        const uint32_t r = compositePixel(d, 0, op);
        // With a transparent source, operators that clear outside the source must leave nothing,
        // and every other operator must leave the destination as it was.
        if (clearsOutsideSource(op))
            EXPECT_EQ(r, 0u) << GetParam().name;
        else
            EXPECT_EQ(r, d) << GetParam().name;
    }
}

INSTANTIATE_TEST_SUITE_P(Composite, EveryOperator, ::testing::ValuesIn(kCompositeOps),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphens in operator names become underscores.
                             std::string n(info.param.name);
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// Values worked out by hand from the definitions.
// Burn keeps a white backdrop white and dodge makes a white source white, at every backdrop
// alpha: "full" must be recognised however the unpremultiplied channel was computed.
TEST(CompositeOp, DodgeAndBurnRecogniseFullChannels)
{
    for (uint32_t da = 1; da <= 255; ++da) {
        // white has every channel equal to its alpha, so it is unpremultiplied 1. grey holds about
        // half of that.
        const uint32_t white = word(int(da), int(da), int(da), int(da)), grey = word(int(da / 2), int(da / 2), int(da / 2), int(da));
        // Burn of a full backdrop is 1. With an opaque source the result is that blend weighted by
        // the backdrop alpha, da / 255, so each channel equals da at alpha 255.
        EXPECT_EQ(compositePixel(white, word(0, 0, 0, 255), CompositeOp::ColorBurn), word(int(da), int(da), int(da), 255)) << da;
        // Over an opaque source the backdrop's weight goes to the blend, which is 1, or 0 over black.
        const int dodged = da / 2 == 0 ? int(255 - da) : 255;
        EXPECT_EQ(compositePixel(grey, word(255, 255, 255, 255), CompositeOp::ColorDodge), word(dodged, dodged, dodged, 255)) << da;
    }
}

TEST(CompositeOp, HandComputedRows)
{
    struct Row {
        CompositeOp op;
        uint32_t s, d, alpha, expected;
    };
    // Multiply leaves blue at 255 x (1 - 128/255) = 127. Source-in gives 100 x 200 / 255 = 78.
    // Screen gives 100 + 50 - 100 x 50 / 255 = 130. Color lifts red to grey's luminosity, (1.202,
    // 0.202, 0.202), and clipping brings green and blue to about 0.289, which is 74. Soft light
    // with a source of 64 takes 128 to about 96.
    const Row rows[] = {
        // half-transparent red multiplied onto opaque blue: the blue shows through half.
        {CompositeOp::Multiply, word(128, 0, 0, 128), word(0, 0, 255, 255), 255, word(0, 0, 127, 255)},
        // source-in keeps the source scaled by the destination's alpha.
        {CompositeOp::SourceIn, word(0, 100, 0, 100), word(200, 0, 0, 200), 255, word(0, 78, 0, 78)},
        {CompositeOp::Screen, word(100, 100, 100, 255), word(50, 50, 50, 255), 255, word(130, 130, 130, 255)},
        // white at global alpha 0.5 over black
        {CompositeOp::SourceOver, word(255, 255, 255, 255), word(0, 0, 0, 255), 128, word(128, 128, 128, 255)},
        {CompositeOp::DestinationOut, word(0, 0, 0, 128), word(255, 255, 255, 255), 255, word(127, 127, 127, 127)},
        // hue of pure red on mid grey has no saturation to take: grey stays
        {CompositeOp::Hue, word(255, 0, 0, 255), word(128, 128, 128, 255), 255, word(128, 128, 128, 255)},
        // color of red at grey's luminosity, clipped into gamut
        {CompositeOp::Color, word(255, 0, 0, 255), word(128, 128, 128, 255), 255, word(255, 74, 74, 255)},
        {CompositeOp::ColorDodge, word(128, 128, 128, 255), word(128, 128, 128, 255), 255, word(255, 255, 255, 255)},
        {CompositeOp::SoftLight, word(64, 64, 64, 255), word(128, 128, 128, 255), 255, word(96, 96, 96, 255)},
        // blend modes over a transparent backdrop show the source unchanged
        {CompositeOp::Difference, word(40, 80, 120, 200), word(0, 0, 0, 0), 255, word(40, 80, 120, 200)},
    };
    for (const auto& row : rows) {
        // Each channel may differ by 1 from the hand value, which was rounded once.
        const uint32_t got = compositePixel(row.d, row.s, row.op, row.alpha);
        for (auto ch : {alphaOf, redOf, greenOf, blueOf})
            EXPECT_NEAR(int(ch(got)), int(ch(row.expected)), 1) << compositeOpName(row.op) << std::hex << " got " << got;
    }
}

TEST(CompositeOp, CoverageBlendsWithTheOriginalDestination)
{
    uint32_t dst[3] = {word(0, 0, 255, 255), word(0, 0, 255, 255), word(0, 0, 255, 255)};
    const uint32_t src[3] = {0, 0, 0};
    const uint8_t coverage[3] = {0, 128, 255};
    // source-in with a transparent source clears, but only as far as the clip covers.
    compositeRow(dst, src, 3, CompositeOp::SourceIn, 255, coverage);
    EXPECT_EQ(dst[0], word(0, 0, 255, 255));
    EXPECT_NEAR(int(alphaOf(dst[1])), 127, 1);
    EXPECT_EQ(dst[2], 0u);
}

TEST(CompositeOp, NamesAndBlendModeTable)
{
    for (const auto& info : kCompositeOps) {
        EXPECT_EQ(compositeOpFromName(info.name), info.op);
        EXPECT_EQ(compositeOpName(info.op), info.name);
    }
    EXPECT_EQ(kBlendModes.front().label, "Normal");
    // The blend-mode table holds blend modes only, so the Porter-Duff name source-in is not found
    // there. Names are case-sensitive, so Multiply is not found either.
    EXPECT_EQ(blendModeFromName("source-in"), std::nullopt);
    EXPECT_EQ(blendModeFromName("color-burn"), CompositeOp::ColorBurn);
    EXPECT_EQ(compositeOpFromName("Multiply"), std::nullopt);
}

} // namespace
} // namespace tc
