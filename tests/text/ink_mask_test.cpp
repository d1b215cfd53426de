#include "text/ink_mask.h"

#include "core/blur.h"
#include "core/surface.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tc {
namespace {

// The alpha-only blur agrees with the surface blur (same boxes) on a lopsided shape whose box is
// no multiple of the block size the blur transposes in.
TEST(InkMask, BlursLikeTheSurfaceBlur)
{
    for (const double sigma : {1.5, 6.0, 15.0}) {
        InkMask mask(203, 117);
        Surface surface(203, 117);
        QPainterPath shape;
        shape.addRect(40.5, 30, 61, 23);
        shape.addEllipse(QPointF(150, 80), 20, 11);
        mask.fill(shape);
        for (int y = 0; y < 117; ++y)
            for (int x = 0; x < 203; ++x)
                surface.bits()[size_t(y) * surface.stride() + x] = uint32_t(mask.at(x, y)) << 24;
        mask.blur(sigma);
        gaussianBlur(surface, sigma);
        int worst = 0;
        bool inkOutsideBox = false;
        for (int y = 0; y < 117; ++y)
            for (int x = 0; x < 203; ++x) {
                worst = std::max(worst, std::abs(int(mask.at(x, y)) - int(alphaOf(surface.pixel(x, y)))));
                inkOutsideBox |= mask.at(x, y) != 0 && !mask.ink().contains(x, y);
            }
        EXPECT_LE(worst, 1) << sigma;
        EXPECT_FALSE(inkOutsideBox) << sigma;
    }
}

TEST(InkMask, CombinesShiftedCoverage)
{
    InkMask a(20, 20), b(20, 20);
    a.fillRect(QRect(2, 2, 4, 4));
    b.copyFrom(a, QPoint(3, 0)); // columns 5..8
    EXPECT_EQ(b.at(5, 3), 255);
    EXPECT_EQ(b.at(4, 3), 0);
    b.add(a);
    EXPECT_EQ(b.ink(), QRect(2, 2, 7, 4));
    b.keepInside(a, QPoint(0, 1)); // a moved up one row: rows 1..4
    EXPECT_EQ(b.at(3, 4), 255);
    EXPECT_EQ(b.at(3, 5), 0);
    EXPECT_EQ(b.at(7, 3), 0);
    InkMask c(20, 20);
    c.copyFrom(a);
    c.cutOut(a, QPoint(1, 0)); // what a moved left by one does not cover: column 5
    EXPECT_EQ(c.at(5, 3), 255);
    EXPECT_EQ(c.at(4, 3), 0);
}

} // namespace
} // namespace tc
