#include "selection/coverage_mask.h"

#include "core/blur.h"
#include "core/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace tc {
namespace {

Selection ellipse(double x, double y, double w, double h)
{
    return Selection::of(Selection::Type::Ellipse, x, y, w, h);
}

Selection rect(double x, double y, double w, double h)
{
    Selection s = ellipse(x, y, w, h);
    s.type = Selection::Type::Rect;
    return s;
}

// Feathering skips what cannot change, runs on bytes and repeats the document's border beyond
// it; it must agree with the core blur of the same coverage held as premultiplied white on a
// canvas widened by repeating the border, then cropped.
class FeatherMatchesCoreBlur : public ::testing::TestWithParam<int> {};

TEST_P(FeatherMatchesCoreBlur, WithTheBorderRepeated)
{
    const int radius = GetParam();
    constexpr int w = 300, h = 260;
    // Crosses the left edge; fractional edges give partial coverage to start from.
    QImage mask = selectionMask(ellipse(-40.3, 60, 260, 140), w, h);
    mergeShape(mask, ellipse(150, 90, 70, 110), CoverageOp::Subtract);
    // Bars at widening gaps, so that stretches the blur must change lie at every distance apart.
    for (double gap = 4, at = 2; at < 290; at += gap, gap *= 1.25) {
        mergeShape(mask, rect(at, 205, 2.5, 50), CoverageOp::Add);
        mergeShape(mask, rect(250, at * 0.85, 45, 2.5), CoverageOp::Add);
    }

    const int pad = blurExtent(radius / 2.0) + 1;
    Surface wide(w + 2 * pad, h + 2 * pad);
    for (int y = 0; y < wide.height(); ++y)
        for (int x = 0; x < wide.width(); ++x) {
            const uint32_t a = mask.constScanLine(std::clamp(y - pad, 0, h - 1))[std::clamp(x - pad, 0, w - 1)];
            wide.row(y)[x] = packArgb(a, a, a, a);
        }
    gaussianBlur(wide, radius / 2.0);
    featherCoverage(mask, radius);

    // Three rounded passes each way on either side: a step of 2 apart at most.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_NEAR(int(mask.constScanLine(y)[x]), int(alphaOf(wide.pixel(x + pad, y + pad))), 2) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Radii, FeatherMatchesCoreBlur, ::testing::Values(2, 5, 10, 33, 100));

TEST(CoverageBounds, SpansTheCoveredPixels)
{
    QImage mask(300, 20, QImage::Format_Alpha8);
    mask.fill(0);
    EXPECT_TRUE(coverageBounds(mask).isEmpty());
    EXPECT_FALSE(selectionFromMask(mask, 0));
    const struct {
        int x, y;
    } marks[] = {{3, 17}, {290, 4}, {131, 9}};
    for (auto [x, y] : marks)
        mask.scanLine(y)[x] = 1;
    EXPECT_EQ(coverageBounds(mask), QRect(QPoint(3, 4), QPoint(290, 17)));
    const auto s = selectionFromMask(mask, 3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bounds(), QRectF(3, 4, 288, 14));
    EXPECT_EQ(s->feather, 3);
}

TEST(SelectionMask, KeepsAMaskAcrossADocumentResize)
{
    QImage old(10, 10, QImage::Format_Alpha8);
    old.fill(200);
    const Selection s = Selection::ofCoverage(old, QPoint(0, 0));
    const QImage m = selectionMask(s, 12, 8);
    ASSERT_EQ(m.size(), QSize(12, 8));
    EXPECT_EQ(m.constScanLine(7)[9], 200);
    EXPECT_EQ(m.constScanLine(7)[10], 0);
}

} // namespace
} // namespace tc
