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
    s.w = 50, s.h = 20000; // clamped
    s.background = HeroBackground::Image;
    _heroBuild(state, s);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "Background");
    EXPECT_EQ(state.docW, kHeroMinSide);
    EXPECT_EQ(state.docH, kHeroMaxSide);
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
    _heroBuild(state, s);
    ASSERT_EQ(state.layers.size(), 3u);
    const Layer& p = state.layers[0];
    EXPECT_EQ(p.name, "Product");
    EXPECT_EQ(p.width(), 100);
    EXPECT_EQ(p.x, 40);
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

} // namespace
} // namespace tc
