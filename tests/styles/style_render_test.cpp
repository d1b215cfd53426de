/*
 * Renders a 60 x 60 document holding one styled 20 x 20 square at (20, 20) and probes single
 * pixels, checking where each effect lands and how strong it is. Other tests cover the fast path,
 * which draws no effects, and an inner shadow that must not draw the layer twice. The style cache
 * must rebuild only after a pixel or style change, and noise must come out the same on every
 * render. Other tests call buildStylePasses, patternCoverage and styleReach directly to check
 * spread, pattern repeat and how far effects reach beyond the layer.
 */
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "io/image_codec.h"
#include "styles/style_passes.h"
#include "styles/style_render.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

using test::rgbaAt;
using test::rgbaNear;
using Px = std::array<int, 4>;

// Every effect off: each test turns on what it looks at.
LayerStyles noStyles()
{
    LayerStyles s;
    // The drop shadow is the effect this turns off.
    s.dropShadow.enabled = false;
    return s;
}

class StyleRendering : public test::EditorFixture {
protected:
    void SetUp() override { registerLayerStyles(); }

    // A 60 x 60 document with one opaque 20 x 20 layer at (20, 20) wearing `styles`.
    void styledSquare(const LayerStyles& styles, uint32_t argb = 0xffff0000, double opacity = 1)
    {
        // The square covers pixels 20 to 39 on both axes, so x = 40 is the first pixel outside it.
        Layer l = solidLayer("Square", 20, 20, argb, 20, 20);
        l.opacity = opacity;
        l.styles = std::make_shared<const LayerStyles>(styles);
        makeDocument(60, 60, {l});
    }

    Surface render(bool fast = false)
    {
        Surface out(state.docW, state.docH);
        Canvas2D c(out);
        _drawLayers(state, c, fast);
        return out;
    }
};

TEST_F(StyleRendering, ShadowAtBlurZeroAndHalfOpacityIsTheHardSilhouetteOffsetByTheAngle)
{
    LayerStyles s = noStyles();
    // Opacity 50, angle 0, distance 5 and blur 0 give a hard silhouette covering x 25 to 44 and y
    // 20 to 39. Half of 255 rounds to 128, within the tolerance of 1.
    s.dropShadow = {true, "#000000", 50, 0, 5, 0, 0}; // 0 degrees: to the right
    styledSquare(s);
    const Surface out = render();
    EXPECT_EQ(rgbaAt(out, 30, 30), (Px{255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(rgbaAt(out, 42, 30), Px{0, 0, 0, 128}, 1));
    EXPECT_TRUE(rgbaNear(rgbaAt(out, 44, 39), Px{0, 0, 0, 128}, 1));
    EXPECT_EQ(rgbaAt(out, 45, 30)[3], 0);
    // Angle 0 moves the shadow only horizontally, so the strip below the square stays clear.
    EXPECT_EQ(rgbaAt(out, 30, 41)[3], 0) << "nothing below at angle 0";
    // The fast path draws the layer alone.
    EXPECT_EQ(rgbaAt(render(true), 42, 30)[3], 0);
}

TEST_F(StyleRendering, DefaultStylesCastTheShadowBelowAndToTheLeft)
{
    styledSquare(LayerStyles{});
    const Surface out = render();
    // (18, 42) lies below and left of the square and (42, 18) above and right. The first must
    // carry over three times the alpha of the second.
    EXPECT_GT(rgbaAt(out, 18, 42)[3], 40);
    EXPECT_GT(rgbaAt(out, 18, 42)[3], 3 * rgbaAt(out, 42, 18)[3]);
}

TEST_F(StyleRendering, EachPassLandsWhereItShould)
{
    struct Case {
        const char* name;
        std::function<void(LayerStyles&)> enable;
        QPoint at;
        Px expected;
        int tolerance;
    };
    const Case cases[] = {
        {"outside stroke just outside the edge", [](LayerStyles& s) { s.stroke.enabled = true; }, {41, 30}, {255, 0, 0, 255}, 0},
        {"centre stroke covers the inner edge",
         [](LayerStyles& s) { s.stroke = {true, "#00FF00", 4, StrokePosition::Center}; }, {21, 30}, {0, 255, 0, 255}, 0},
        {"inside stroke stays inside",
         [](LayerStyles& s) { s.stroke = {true, "#00FF00", 4, StrokePosition::Inside}; }, {18, 30}, {0, 0, 0, 0}, 0},
        {"outer glow outside", [](LayerStyles& s) { s.outerGlow.enabled = true; }, {42, 30}, {255, 215, 0, 80}, 40},
        {"gradient overlay at angle 0 starts with colour 1 at the left",
         [](LayerStyles& s) { s.gradientOverlay = {true, "#0000FF", "#00FF00", 100, 0, CompositeOp::SourceOver}; },
         {20, 30}, {0, 6, 249, 255}, 3},
        {"inner glow along the rectangle's edge",
         [](LayerStyles& s) { s.innerGlow = {true, "#FFFFFF", 100, 5}; }, {20, 30}, {255, 128, 128, 255}, 30},
        {"inner glow leaves the middle", [](LayerStyles& s) { s.innerGlow = {true, "#FFFFFF", 100, 5}; }, {30, 30}, {255, 0, 0, 255}, 0},
        {"inner shadow on the top edge",
         [](LayerStyles& s) { s.innerShadow = {true, "#000000", 100, 3, 0}; }, {30, 21}, {0, 0, 0, 255}, 0},
        {"no inner shadow on the bottom edge",
         [](LayerStyles& s) { s.innerShadow = {true, "#000000", 100, 3, 0}; }, {30, 38}, {255, 0, 0, 255}, 0},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the document, so the cases do not affect one another, and the trace
        // names the failing case.
        SCOPED_TRACE(c.name);
        LayerStyles s = noStyles();
        c.enable(s);
        styledSquare(s);
        // An outside stroke covers x = 41 and a size-4 centre stroke reaches x = 21 inside. An
        // inside stroke leaves x = 18 empty. The gradient at angle 0 is almost entirely its first
        // colour at the left edge.
        EXPECT_TRUE(rgbaNear(rgbaAt(render(), c.at.x(), c.at.y()), c.expected, c.tolerance));
    }
}

TEST_F(StyleRendering, InnerShadowDoesNotDrawTheLayerASecondTime)
{
    LayerStyles s = noStyles();
    s.innerShadow = {true, "#000000", 50, 3, 0};
    // Layer opacity 0.3 gives alpha 76.5, so 77 in the middle. Drawing the layer again under the
    // shadow would push that higher.
    styledSquare(s, 0xffff0000, 0.3);
    const Surface out = render();
    EXPECT_TRUE(rgbaNear(rgbaAt(out, 30, 30), Px{255, 0, 0, 77}, 1));
    EXPECT_GT(rgbaAt(out, 30, 21)[3], 77) << "the shadow lies on the top edge";
}

TEST_F(StyleRendering, PassesAreMadeOnceAndAgainOnlyWhenPixelsOrStylesChange)
{
    LayerStyles s = LayerStyles{};
    s.outerGlow.enabled = true;
    s.stroke.enabled = true;
    styledSquare(s);
    const Surface first = render();
    // The build counter is read after the first render. An identical second render must reuse the
    // cached passes.
    const long long built = styleCacheStats(state).builds;
    EXPECT_TRUE(test::surfacesMatch(render(), first));
    EXPECT_EQ(styleCacheStats(state).builds, built);

    // Refilling the canvas forces one rebuild, and a new styles pointer forces another.
    state.layers[0].canvas.fill(0xff0000ff);
    render();
    EXPECT_EQ(styleCacheStats(state).builds, built + 1);
    auto changed = std::make_shared<LayerStyles>(s);
    changed->stroke.size = 5;
    state.layers[0].styles = changed;
    // With stroke size 5 the outside stroke covers x 40 to 44, so x = 44 is stroked.
    EXPECT_EQ(rgbaAt(render(), 44, 30), (Px{255, 0, 0, 255}));
    EXPECT_EQ(styleCacheStats(state).builds, built + 2);
}

TEST_F(StyleRendering, NoiseIsTheSameAtEveryRedrawAndEveryExport)
{
    LayerStyles s = noStyles();
    s.patternOverlay = {true, PatternType::Noise, 10, 100, "#000000"};
    styledSquare(s);
    const Surface first = render();
    // Dropping the cache makes the second render build from nothing, yet pixels and PNG bytes must
    // match, so the noise depends on neither the build count nor the time.
    state._styleCache.reset();
    const Surface second = render();
    EXPECT_TRUE(test::surfacesMatch(second, first));
    const auto a = encodeImage(first, ImageFormat::Png), b = encodeImage(second, ImageFormat::Png);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    // It is noise: neighbours differ.
    EXPECT_NE(rgbaAt(first, 30, 30), rgbaAt(first, 31, 30));
}

TEST(StylePasses, SpreadAtFullMakesAnyShadowCoverageFull)
{
    Surface dot(40, 40);
    dot.fill(0);
    // A 4 x 4 block at 18 to 21 on both axes, written straight into the surface words, row by row
    // via the stride.
    for (int y = 18; y < 22; ++y)
        for (int x = 18; x < 22; ++x)
            dot.bits()[y * dot.stride() + x] = 0xff000000;
    LayerStyles s = noStyles();
    s.dropShadow = {true, "#000000", 100, 0, 0, 100, 4};
    StylePlaneCache cache;
    const StylePasses passes = buildStylePasses(dot, s, 1, cache);
    ASSERT_FALSE(passes.under.isNull());
    const QPoint at = passes.underAt;
    // The under pass has its own origin, underAt, so the document point (24, 20), 3 px right of
    // the dot, is indexed by subtracting that origin. With spread 100 the blur-4 shadow is fully
    // opaque there, and with spread 0 it fades below 60.
    EXPECT_EQ(rgbaAt(passes.under, 24 - at.x(), 20 - at.y())[3], 255);
    s.dropShadow.spread = 0;
    StylePlaneCache soft;
    EXPECT_LT(rgbaAt(buildStylePasses(dot, s, 1, soft).under, 24 - at.x(), 20 - at.y())[3], 60);
}

TEST(StylePasses, PatternsRepeatByTheirScale)
{
    int grey = -1;
    // At scale 10, (3, 3) lies in the first checker cell and (13, 3) in the next. Grid and dots
    // cover x = 20 on the lattice, but not x = 21 for the grid or (25, 25) for the dots.
    EXPECT_EQ(patternCoverage(PatternType::Checkerboard, 10, 3, 3, 50, 50, nullptr), 1);
    EXPECT_EQ(patternCoverage(PatternType::Checkerboard, 10, 13, 3, 50, 50, nullptr), 0);
    EXPECT_EQ(patternCoverage(PatternType::Grid, 10, 20, 7, 50, 50, nullptr), 1);
    EXPECT_EQ(patternCoverage(PatternType::Grid, 10, 21, 7, 50, 50, nullptr), 0);
    EXPECT_EQ(patternCoverage(PatternType::Dots, 10, 20, 20, 50, 50, nullptr), 1);
    EXPECT_EQ(patternCoverage(PatternType::Dots, 10, 25, 25, 50, 50, nullptr), 0);
    // A scale below 2 is drawn at 2.
    EXPECT_EQ(patternCoverage(PatternType::Checkerboard, 0, 1, 0, 50, 50, nullptr),
              patternCoverage(PatternType::Checkerboard, 2, 1, 0, 50, 50, nullptr));
    // grey starts at -1, so a value of 0 or more shows the noise call wrote its level through the
    // pointer.
    patternCoverage(PatternType::Noise, 10, 7, 9, 50, 50, &grey);
    EXPECT_GE(grey, 0);
}

TEST(StyleReach, CoversWhatTheEnabledStylesDrawOutside)
{
    struct Case {
        const char* name;
        std::function<void(LayerStyles&)> set;
        double atLeast, atMost;
    };
    const Case cases[] = {
        {"nothing enabled", [](LayerStyles&) {}, 0, 0},
        {"shadow: distance plus the blur's spread", [](LayerStyles& s) { s.dropShadow = {true, "#000000", 75, 135, 20, 0, 10}; }, 50, 60},
        {"glow", [](LayerStyles& s) { s.outerGlow.enabled = true; }, 30, 40},
        {"outside stroke", [](LayerStyles& s) { s.stroke = {true, "#000000", 8, StrokePosition::Outside}; }, 8, 9},
        {"inside stroke reaches nothing outside", [](LayerStyles& s) { s.stroke = {true, "#000000", 8, StrokePosition::Inside}; }, 0, 0},
        {"inner effects reach nothing outside",
         [](LayerStyles& s) { s.innerShadow.enabled = s.innerGlow.enabled = s.gradientOverlay.enabled = s.patternOverlay.enabled = true; }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerStyles s = noStyles();
        c.set(s);
        // Ranges let the blur's reach vary within bounds, while an outside stroke of 8 must reach
        // between 8 and 9 px and inner effects reach 0.
        EXPECT_GE(styleReach(s), c.atLeast);
        EXPECT_LE(styleReach(s), c.atMost);
    }
}

} // namespace
} // namespace tc
