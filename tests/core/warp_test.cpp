#include "core/layer_warp.h"
#include "core/memory_budget.h"
#include "core/warp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tc {
namespace {

Surface filled(int w, int h, uint32_t argb)
{
    Surface s(w, h);
    s.fill(argb);
    return s;
}

// A surface whose every pixel differs: red follows x, green follows y.
Surface gradient(int w, int h)
{
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row(y)[x] = packArgb(255, uint32_t(x * 255 / std::max(1, w - 1)), uint32_t(y * 255 / std::max(1, h - 1)), 0);
    return s;
}

TEST(Warp, WholePixelPlacementsCopyEveryPixelExactly)
{
    const Surface src = gradient(16, 12);
    Surface affine(24, 20), mesh(24, 20);
    warpAffine(src, QTransform::fromTranslate(3, 5), affine);
    warpMesh(src, QuadMesh{{QPointF(3, 5), QPointF(19, 5), QPointF(19, 17), QPointF(3, 17)}, 4}, mesh);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(affine.pixel(x + 3, y + 5), src.pixel(x, y)) << x << "," << y;
            ASSERT_EQ(mesh.pixel(x + 3, y + 5), src.pixel(x, y)) << x << "," << y;
        }
    // Nothing lands more than a pixel outside the source's place.
    EXPECT_EQ(affine.pixel(0, 0), 0u);
    EXPECT_EQ(mesh.pixel(22, 19), 0u);
}

TEST(Warp, MeshInteriorHasNoSeamsAndNoDoubleBlending)
{
    // A half-transparent source drawn as a folded-free trapezoid: every pixel well inside is drawn
    // by exactly one triangle, so it keeps the source's alpha (a seam would show less, an overlap
    // blended twice more).
    const Surface src = filled(60, 40, 0x80400000);
    Surface out(120, 80);
    const QuadMesh mesh{{QPointF(10.3, 5.7), QPointF(100.2, 12.1), QPointF(110.6, 70.4), QPointF(4.9, 62.2)}, 10};
    warpMesh(src, mesh, out);
    int checked = 0;
    for (int y = 20; y < 55; ++y)
        for (int x = 25; x < 90; ++x) {
            ASSERT_EQ(alphaOf(out.pixel(x, y)), 0x80u) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 2000);
}

TEST(Warp, MaskIsConformedToTheLayerAndHiddenBeyondIt)
{
    Surface mask = filled(6, 3, 0xffffffff);
    mask.row(1)[2] = 0xff404040;
    const Surface conformed = conformMask(mask, QSize(4, 5));
    ASSERT_EQ(conformed.size(), QSize(4, 5));
    EXPECT_EQ(conformed.pixel(2, 1), 0xff404040u);
    EXPECT_EQ(conformed.pixel(3, 2), 0xffffffffu);
    EXPECT_EQ(conformed.pixel(0, 4), 0xff000000u); // beyond the mask: hidden

    Surface warped(2, 1);
    warped.row(0)[0] = 0x80808080; // half covered by a white mask pixel
    makeMaskOpaque(warped);
    EXPECT_EQ(warped.pixel(0, 0), 0xff808080u);
    EXPECT_EQ(warped.pixel(1, 0), 0xff000000u);
}

TEST(Warp, MaskFollowsItsLayersTransform)
{
    // A 4 x 2 layer turned a quarter clockwise about its centre, with a mask larger than the layer
    // that hides the layer's left column.
    Layer layer("L", 4, 2);
    layer.canvas.fill(0xffff0000);
    Surface mask = filled(10, 10, 0xffffffff);
    for (int y = 0; y < 10; ++y)
        mask.row(y)[0] = 0xff000000;
    layer.mask = mask;
    LayerWarp warp;
    warp.box = QRect(1, -1, 2, 4);
    warp.affine = QTransform::fromTranslate(-2, -1) * QTransform().rotate(90) * QTransform::fromTranslate(2, 1);
    applyLayerWarp(layer, layer.canvas, layer.mask, warp);
    ASSERT_EQ(layer.canvas.size(), QSize(2, 4));
    ASSERT_EQ(layer.mask->size(), QSize(2, 4));
    EXPECT_EQ(layer.x, 1);
    EXPECT_EQ(layer.y, -1);
    // The hidden column was the layer's left one; turned clockwise it is the top row.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(layer.mask->pixel(x, y), y == 0 ? 0xff000000u : 0xffffffffu) << x << "," << y;
            EXPECT_EQ(layer.canvas.pixel(x, y), 0xffff0000u) << x << "," << y;
        }
}

TEST(MemoryBudget, RefusesResultsPastTheSurfaceLimitOrTheBudget)
{
    EXPECT_FALSE(pixelBudgetRefusal(4000, 3000).has_value());
    const auto wide = pixelBudgetRefusal(kMaxSurfaceSide + 1.0, 10);
    ASSERT_TRUE(wide.has_value());
    EXPECT_TRUE(wide->contains("16000"));
    EXPECT_TRUE(pixelBudgetRefusal(std::nan(""), 10).has_value());
    EXPECT_TRUE(pixelBudgetRefusal(1e300, 10).has_value());
    // Enough surfaces of the largest size pass any machine's budget.
    EXPECT_TRUE(pixelBudgetRefusal(kMaxSurfaceSide, kMaxSurfaceSide, 1000).has_value());
}

} // namespace
} // namespace tc
