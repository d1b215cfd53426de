/*
 * Tests that moving a selection moves its coverage by the same offset for every kind of selection
 * and keeps its type and feather. A mask selection moves only by whole pixels, rounding the
 * offset, and the moved copy shares its coverage image with the original.
 */
#include "core/selection_record.h"

#include <gtest/gtest.h>


namespace tc {
namespace {

// A 6 x 4 alpha ramp whose values rise with x and y, so a misplaced pixel shows.
Selection softMask()
{
    QImage c(6, 4, QImage::Format_Alpha8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            c.scanLine(y)[x] = uint8_t(40 * x + y);
    // (8, 5) is the mask's origin: after a move rounded to (5, -3), its bounds are (13, 2, 6, 4).
    return Selection::ofCoverage(c, QPoint(8, 5), 3);
}

// Moving a selection moves exactly what it covers, whatever its kind; a mask by whole pixels.
TEST(SelectionRecord, TranslatedMovesWhatItCovers)
{
    Selection lasso = Selection::of(Selection::Type::Lasso, 4, 3, 14, 10);
    lasso.path = {{4, 3}, {18, 6}, {8, 13}};
    struct Case {
        const char* name;
        Selection selection;
        QPointF by;
        QPoint wholeBy;
    };
    // Only the last case has a fractional offset: 4.6 and -3.4 round to 5 and -3. The rect keeps
    // its fractional coordinates and moves by the exact offset.
    const Case cases[] = {
        {"rect", Selection::of(Selection::Type::Rect, 5.5, 4.25, 6, 5.5), {5, -3}, {5, -3}},
        {"ellipse", Selection::of(Selection::Type::Ellipse, 4, 3, 14, 10), {-2, 7}, {-2, 7}},
        {"lasso", lasso, {11, 2}, {11, 2}},
        {"mask", softMask(), {5, -3}, {5, -3}},
        {"mask, fractional offset", softMask(), {4.6, -3.4}, {5, -3}},
    };
    const QRect area(-10, -10, 50, 40);
    for (const auto& c : cases) {
        const Selection moved = c.selection.translated(c.by.x(), c.by.y());
        // Coverage of the moved selection over the area must equal the original's over the area
        // shifted back by the whole offset, so every covered pixel moved by exactly that amount.
        EXPECT_TRUE(selectionCoverage(moved, area) == selectionCoverage(c.selection, area.translated(-c.wholeBy))) << c.name;
        EXPECT_EQ(moved.type, c.selection.type) << c.name;
        EXPECT_EQ(moved.feather, c.selection.feather) << c.name;
    }
    const Selection mask = softMask();
    EXPECT_EQ(mask.translated(4.6, -3.4).coverage, mask.coverage); // shared, not copied
    EXPECT_EQ(mask.translated(4.6, -3.4).bounds(), QRectF(13, 2, 6, 4));
}

} // namespace
} // namespace tc
