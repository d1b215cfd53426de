/*
 * Tests for turning surfaces by whole quarter turns. quarterTurn turns a whole surface or one
 * rectangle of it, quarterTurnSize and quarterTurnRect give where a size or a rectangle lands, and
 * quarterTurns tells whether an angle in degrees is a whole number of turns. The checks use known
 * landing points for two pixels, round trips that must give back the input, and the turned whole
 * surface as the reference for turned parts.
 */
#include "core/quarter_turn.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <limits>

namespace tc {
namespace {

// Every pixel distinct, so any misplaced pixel shows.
Surface numbered(int w, int h)
{
    // The channels are built from x, y and the pixel index x + y * w.
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row(y)[x] = packArgb(255, uint32_t(x * 20), uint32_t(y * 20), uint32_t(x + y * w));
    return s;
}

TEST(QuarterTurn, MovesEveryPixelWholeAndFourTurnsGiveItBack)
{
    const Surface s = numbered(7, 4);
    struct Case {
        int turns;
        QPoint to00, to60; // where pixels (0, 0) and (6, 0) land
        QSize size;
    };
    // For the 7 x 4 surface, one turn sends (0, 0) to (3, 0), the top right of the 4 x 7 result,
    // so a positive turn goes clockwise. A turn of -1 lands like 3 turns, and 4 turns change
    // nothing.
    const Case cases[] = {
        {1, {3, 0}, {3, 6}, {4, 7}},
        {2, {6, 3}, {0, 3}, {7, 4}},
        {3, {0, 6}, {0, 0}, {4, 7}},
        {-1, {0, 6}, {0, 0}, {4, 7}},
        {4, {0, 0}, {6, 0}, {7, 4}},
    };
    for (const auto& c : cases) {
        const Surface t = quarterTurn(s, c.turns);
        ASSERT_EQ(t.size(), c.size) << c.turns;
        EXPECT_EQ(t.pixel(c.to00.x(), c.to00.y()), s.pixel(0, 0)) << c.turns;
        EXPECT_EQ(t.pixel(c.to60.x(), c.to60.y()), s.pixel(6, 0)) << c.turns;
        EXPECT_EQ(quarterTurnSize(s.size(), c.turns), c.size);
    }
    // Four single turns must give back the surface pixel for pixel.
    Surface round = s;
    for (int i = 0; i < 4; ++i)
        round = quarterTurn(round, 1);
    EXPECT_TRUE(test::surfacesMatch(round, s));
    // Big enough for several tiles each way.
    const Surface big = numbered(150, 131);
    // Three turns then one, and two then two, each add up to a full round.
    EXPECT_TRUE(test::surfacesMatch(quarterTurn(quarterTurn(big, 3), 1), big));
    EXPECT_TRUE(test::surfacesMatch(quarterTurn(quarterTurn(big, 2), 2), big));
}

TEST(QuarterTurn, APartTurnsToWhereTheRectangleMaps)
{
    const Surface s = numbered(9, 5);
    const QRect part(2, 1, 4, 3);
    // For each turn count, the turned part must equal the matching rectangle cut from the turned
    // whole surface.
    for (int turns = 0; turns < 4; ++turns) {
        const Surface whole = quarterTurn(s, turns);
        const Surface piece = quarterTurn(s, turns, part);
        // One turn maps (2, 1, 4, 3) in a 9 x 5 surface to (1, 2, 3, 4) in the 5 x 9 result: rows
        // 1 to 3 become columns 5 - 1 - 3 = 1 to 3, and columns 2 to 5 become rows.
        const QRect placed = quarterTurnRect(part, s.size(), turns);
        ASSERT_EQ(piece.size(), placed.size()) << turns;
        for (int y = 0; y < piece.height(); ++y)
            for (int x = 0; x < piece.width(); ++x)
                ASSERT_EQ(piece.pixel(x, y), whole.pixel(placed.left() + x, placed.top() + y)) << turns;
        // Turning back by -turns, within the turned size, must give the original rectangle.
        EXPECT_EQ(quarterTurnRect(placed, whole.size(), -turns), part);
    }
}

TEST(QuarterTurn, AnglesThatAreWholeQuarterTurns)
{
    // Multiples of 90 come down to 0 to 3 turns, with negative angles counted the other way (-90
    // gives 3, -540 gives 2). Any other angle, infinity and NaN give no value.
    const std::pair<double, std::optional<int>> cases[] = {
        {0, 0}, {90, 1}, {180, 2}, {270, 3}, {-90, 3}, {360, 0}, {450, 1}, {-540, 2},
        {45, std::nullopt}, {90.5, std::nullopt}, {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& [degrees, turns] : cases)
        EXPECT_EQ(quarterTurns(degrees), turns) << degrees;
}

} // namespace
} // namespace tc
