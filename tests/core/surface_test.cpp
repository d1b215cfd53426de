/*
 * Tests for Surface, the pixel store: its size limits, clearing, sharing pixels between copies
 * until one is written, and reading and writing unpremultiplied RGBA blocks against the
 * premultiplied stored pixels. Also checks div255's rounding, and that parallelFor covers a range
 * exactly once when a call is nested inside a part.
 */
#include "core/parallel.h"
#include "core/surface.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tc {
namespace {

TEST(Surface, SizesOutsideTheLimitsGiveANullSurface)
{
    struct Case {
        int w, h;
        bool valid;
    };
    // Each side must be between 1 and 16000; zero, a negative side or 16001 gives a null surface.
    for (const Case c : {Case{1, 1, true}, Case{16000, 1, true}, Case{1, 16000, true}, Case{0, 5, false},
                         Case{5, -1, false}, Case{16001, 1, false}, Case{1, 16001, false}}) {
        Surface s(c.w, c.h);
        EXPECT_EQ(!s.isNull(), c.valid) << c.w << "x" << c.h;
    }
}

TEST(Surface, IsClearedWhenCreatedAndWhenResized)
{
    Surface s(3, 2);
    EXPECT_EQ(s.pixel(1, 1), 0u);
    s.fill(0xff102030);
    // Resizing to the same size still clears the pixels, and so does growing below.
    s.resize(3, 2);
    EXPECT_EQ(s.pixel(2, 1), 0u);
    s.fill(0xff102030);
    s.resize(4, 4);
    EXPECT_EQ(s.size(), QSize(4, 4));
    EXPECT_EQ(s.pixel(3, 3), 0u);
}

TEST(Surface, CopiesShareUntilOneSideIsWritten)
{
    Surface a(64, 64);
    a.fill(0xff0000ff);
    // The copy shares the buffer; writing through row() separates b, and a keeps its pixels.
    Surface b = a;
    EXPECT_TRUE(b.sharesPixelsWith(a));
    b.row(0)[0] = 0xffff0000;
    EXPECT_FALSE(b.sharesPixelsWith(a));
    EXPECT_EQ(a.pixel(0, 0), 0xff0000ffu);
    EXPECT_EQ(b.pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(b.pixel(1, 0), 0xff0000ffu);
}

TEST(PixelBlock, ReadingBackUnpremultipliesWithTiesToEven)
{
    struct Case {
        uint32_t stored;
        std::array<int, 4> read;
    };
    // Stored colours are premultiplied. Reading scales them by 255 / alpha and rounds halves to
    // even, and zero alpha reads as all zeros.
    const Case cases[] = {
        {packArgb(6, 1, 0, 0), {42, 0, 0, 6}},     // 1 * 255 / 6 = 42.5 -> 42 (even)
        {packArgb(2, 1, 1, 1), {128, 128, 128, 2}}, // 127.5 -> 128 (even)
        {packArgb(10, 3, 0, 0), {76, 0, 0, 10}},    // 76.5 -> 76 (even)
        {packArgb(0, 0, 0, 0), {0, 0, 0, 0}},
        {packArgb(255, 255, 7, 0), {255, 7, 0, 255}},
    };
    for (const auto& c : cases) {
        Surface s(1, 1);
        s.row(0)[0] = c.stored;
        const PixelBlock b = s.readPixels(0, 0, 1, 1);
        EXPECT_EQ((std::array<int, 4>{b.data[0], b.data[1], b.data[2], b.data[3]}), c.read) << std::hex << c.stored;
    }
}

TEST(PixelBlock, WritingPremultipliesReplacesAndSkipsWhatFallsOutside)
{
    Surface s(2, 2);
    s.fill(0xffffffff);
    PixelBlock b(3, 1);
    // Three RGBA pixels for a row 2 wide: the third falls at x = 2, outside the surface, and is
    // skipped.
    const uint8_t px[12] = {255, 0, 0, 128, 200, 100, 50, 0, 9, 9, 9, 9};
    std::copy(px, px + 12, b.data.begin());
    s.writePixels(b, 0, 1);
    EXPECT_EQ(s.pixel(0, 1), packArgb(128, 128, 0, 0)); // round(255 * 128 / 255)
    EXPECT_EQ(s.pixel(1, 1), 0u);                        // replaced, not composited
    EXPECT_EQ(s.pixel(0, 0), 0xffffffffu);

    // Outside pixels read as transparent black.
    const PixelBlock r = s.readPixels(-1, -1, 2, 2);
    // Index 3 of the 2 x 2 block is surface pixel (0, 0), the only one inside and opaque; index 0
    // is (-1, -1).
    EXPECT_EQ(r.data[0 * 4 + 3], 0);
    EXPECT_EQ(r.data[3 * 4 + 3], 255);
    // A negative size reaches left and up: the same block.
    const PixelBlock back = s.readPixels(1, 1, -2, -2);
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.data, r.data);
}

TEST(Div255, IsExactRoundingOverTheProductRange)
{
    // Covers every product of two bytes, 0 to 255 * 255 = 65025.
    for (uint32_t x = 0; x <= 255u * 255u; ++x)
        ASSERT_EQ(div255(x), (x + 127) / 255) << x;
}

TEST(ParallelFor, CoversTheRangeOnceAndNestsSerially)
{
    std::vector<std::atomic<int>> hits(1000);
    parallelFor(0, 1000, [&](int b, int e) {
        for (int i = b; i < e; ++i) {
            // A nested call made from inside a part must still let each index of the outer range
            // be hit exactly once.
            parallelFor(0, 3, [&](int, int) {}, 1);
            hits[i]++;
        }
    }, 1);
    for (auto& h : hits)
        ASSERT_EQ(h.load(), 1);
}

} // namespace
} // namespace tc
