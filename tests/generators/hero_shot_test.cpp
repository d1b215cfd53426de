/*
 * Tests the hero shot generator through the editor fixture. `_heroBuild` clamps the canvas size,
 * paints a background with `heroBackground`, and, when a product is given, adds the product layer
 * and an optional reflection above the background. Each stage leaves history labels and a toast.
 * Background cases are driven from a table, with a one-unit tolerance per channel.
 */
#include "core/editor_state.h"
#include "generators/hero_shot.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::historyLabels;
using test::rgbaAt;

class HeroShot : public test::EditorFixture {};

TEST_F(HeroShot, WithoutAProductTheCanvasIsTheOnlyLayerAndAnImageTypeWithoutImageIsDark)
{
    HeroSettings s;
    // The width falls below the minimum and the height exceeds the maximum, so each side is
    // clamped to its own bound.
    s.w = 50, s.h = 20000; // clamped
    s.background = HeroBackground::Image;
    _heroBuild(state, s);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "Background");
    EXPECT_EQ(state.docW, kHeroMinSide);
    EXPECT_EQ(state.docH, kHeroMaxSide);
    // The image background has no image here, so it falls back to a dark solid fill.
    EXPECT_EQ(rgbaAt(state.layers[0].canvas, 5, 5), (std::array<int, 4>{0x1a, 0x1a, 0x2e, 255}));
    EXPECT_EQ(historyLabels(state), (QStringList{QString::fromUtf8("Hero Shot \u2014 Canvas Created")}));
    EXPECT_EQ(state.projects[size_t(state.activeTabIdx)].name, "Hero Shot");
}

TEST_F(HeroShot, AProductIsPlacedBlendedAndGivenTheShadowAsSetEvenAtZero)
{
    HeroSettings s;
    s.w = 400, s.h = 200;
    Surface product(100, 100);
    product.fill(0xff00ff00);
    s.product = product;
    s.scale = 50;
    s.position = HeroPosition::LeftThird;
    s.shadowBlur = 0, s.shadowOpacity = 30, s.shadowY = 0;
    s.feather = 2;
    s.reflection = true;
    s.reflectionHeight = 50;
    // Shadow values of 0 must reach the layer's effects unchanged and not be replaced by defaults.
    // The feather of 2 leaves the product's edge column transparent.
    _heroBuild(state, s);
    // Layer 0 is the product, the reflection comes next, and the background comes last. The
    // reflection is 50 high, half of the product's 100.
    ASSERT_EQ(state.layers.size(), 3u);
    const Layer& p = state.layers[0];
    EXPECT_EQ(p.name, "Product");
    EXPECT_EQ(p.width(), 100);
    EXPECT_EQ(p.x, 40);
    // On a 200-high canvas a 100-high product is centred vertically, at y 50.
    EXPECT_EQ(p.y, 50);
    EXPECT_EQ(p.fx.shadowBlur, 0);
    EXPECT_EQ(p.fx.shadowOpacity, 30);
    EXPECT_EQ(p.fx.shadowY, 0);
    EXPECT_EQ(rgbaAt(p.canvas, 0, 50)[3], 0) << "feathered";
    EXPECT_EQ(state.layers[1].name, "Reflection");
    EXPECT_EQ(state.layers[1].height(), 50);
    EXPECT_EQ(state.layers[2].name, "Background");
    EXPECT_EQ(historyLabels(state), (QStringList{QString::fromUtf8("Hero Shot \u2014 Canvas & Background"),
                                                 QString::fromUtf8("Hero Shot \u2014 Complete")}));
    EXPECT_EQ(hooks.toasts.back(), "Hero shot created! Adjust layers as needed.");
}

TEST_F(HeroShot, BackgroundTypesAndImageFits)
{
    // A 100 x 50 picture: red on the left half, blue on the right.
    Surface picture(100, 50);
    picture.fill(0xffff0000);
    for (int y = 0; y < 50; ++y)
        for (int x = 50; x < 100; ++x)
            picture.image().setPixel(x, y, 0xff0000ff);
    const std::array<int, 4> red{255, 0, 0, 255}, blue{0, 0, 255, 255}, clear{0, 0, 0, 0};
    struct Case {
        const char* what;
        HeroBackground type;
        HeroFit fit;
        int darken;
        QPoint at;
        std::array<int, 4> expected;
    };
    // The 100 × 50 picture in a 200 × 200 canvas shows how each fit works. Cover scales it to 400
    // × 200 and trims 100 from each side, so x 5 is red and x 195 is blue. Contain scales it to
    // 200 × 100 with bands above and below. Stretch fills the square. A darken of 50 halves the
    // red channel, from 255 to 128.
    const Case cases[] = {
        {"solid", HeroBackground::Solid, HeroFit::Cover, 0, {10, 10}, {0x33, 0x66, 0x99, 255}},
        {"cover fills the height, cut at the sides", HeroBackground::Image, HeroFit::Cover, 0, {5, 195}, red},
        {"cover keeps the middle", HeroBackground::Image, HeroFit::Cover, 0, {195, 5}, blue},
        {"contain leaves bands above and below", HeroBackground::Image, HeroFit::Contain, 0, {100, 20}, clear},
        {"contain shows the whole width", HeroBackground::Image, HeroFit::Contain, 0, {5, 100}, red},
        {"stretch", HeroBackground::Image, HeroFit::Stretch, 0, {195, 195}, blue},
        {"darkened by half", HeroBackground::Image, HeroFit::Stretch, 50, {5, 5}, {128, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeroSettings s;
        s.background = c.type;
        s.solid = "#336699";
        s.backgroundImage = picture;
        s.fit = c.fit;
        s.darken = c.darken;
        const Surface out = heroBackground(s, 200, 200);
        const auto got = rgbaAt(out, c.at.x(), c.at.y());
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[size_t(k)], c.expected[size_t(k)], 1) << k;
    }
    // The default gradient starts at `#0f0c29` in the top row. Only the bottom row's blue channel
    // is checked, within 2.
    HeroSettings gradient; // the default three-stop gradient, top to bottom
    const Surface out = heroBackground(gradient, 50, 200);
    EXPECT_EQ(rgbaAt(out, 25, 0), (std::array<int, 4>{0x0f, 0x0c, 0x29, 255}));
    EXPECT_NEAR(rgbaAt(out, 25, 199)[2], 0x3e, 2);
}

} // namespace
} // namespace tc
