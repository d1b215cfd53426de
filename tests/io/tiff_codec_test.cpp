/*
 * Tests TIFF decoding into surfaces. Four sample files covering one strip, several pages, 16-bit
 * associated alpha and tiled planar data are each checked for size, premultiplied storage,
 * transparency and one exact pixel. A hand-built two-pixel RGBA file then shows that straight
 * alpha is premultiplied once and associated alpha is left unchanged. The two helpers scan every
 * pixel of a decoded surface.
 */
#include "io/codec_fixtures.h"
#include "io/image_codec.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::TiffEntry;

// True when no pixel has a colour channel above its alpha. Premultiplied values are c·a/255, which
// can never exceed a. An empty surface gives true.
bool isPremultiplied(const Surface& s)
{
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const uint32_t p = s.pixel(x, y);
            if (std::max({redOf(p), greenOf(p), blueOf(p)}) > alphaOf(p))
                return false;
        }
    }
    return true;
}

// True as soon as any pixel's alpha is below 255. An empty surface gives false.
bool hasTransparency(const Surface& s)
{
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            if (alphaOf(s.pixel(x, y)) != 255)
                return true;
        }
    }
    return false;
}

TEST(TiffCodec, ReadsStripsTilesPlanesAndPages)
{
    struct Case {
        const char* file;
        QSize size;
        bool hasTransparency;
        QPoint at;
        std::array<int, 4> rgba;
    };
    const Case cases[] = {
        {"libtiff-lzw-single-strip.tiff", {7795, 3122}, false, {0, 0}, {255, 255, 255, 255}},  // 1-bit, 0 is white
        {"pillow-multipage.tiff", {10, 10}, false, {5, 5}, {0, 128, 0, 255}},  // the first of its pages
        {"pillow-tiff_16bit_RGBa.tiff", {100, 40}, true, {0, 0}, {0, 0, 0, 0}},  // associated alpha
        {"pillow-tiff_tiled_planar_lzw.tiff", {278, 374}, false, {60, 320}, {152, 58, 18, 255}},  // orange rock
    };
    for (const Case& c : cases) {
        // Sample files live under the "tiff/" directory of the test data.
        const auto decoded = decodeImage(test::readTestFile(std::string("tiff/") + c.file));
        ASSERT_TRUE(decoded) << c.file << ": " << decoded.error().message;
        ASSERT_EQ(decoded->size(), c.size) << c.file;
        EXPECT_TRUE(isPremultiplied(*decoded)) << c.file;
        EXPECT_EQ(hasTransparency(*decoded), c.hasTransparency) << c.file;
        // A tolerance of 0 requires every channel to match exactly.
        EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, c.at.x(), c.at.y()), c.rgba, 0)) << c.file;
    }
}

// 2 × 1 pixels of 8-bit RGBA, uncompressed, with the given meaning of the fourth sample.
QByteArray rgbaTiff(const QByteArray& samples, uint32_t extraSample)
{
    // Height 1 with one row per strip gives a single strip, so all of `samples` is one strip at
    // kTiffPixelOffset.
    return test::tiffFile({{256, false, {2}},                   // width
                           {257, false, {1}},                   // height
                           {258, false, {8, 8, 8, 8}},          // bits per sample
                           {259, false, {1}},                   // no compression
                           {262, false, {2}},                   // RGB
                           {273, true, {test::kTiffPixelOffset}},
                           {277, false, {4}},                   // samples per pixel
                           {278, true, {1}},                    // rows per strip
                           {279, true, {uint32_t(samples.size())}},
                           {338, false, {extraSample}}},
                          samples);
}

TEST(TiffCodec, PremultipliesAlphaExactlyOnce)
{
    constexpr uint32_t kAssociated = 1, kUnassociated = 2;
    const QByteArray samples("\xC8\x64\x32\x80\x40\x20\x10\x80", 8);
    struct Case {
        uint32_t extra;
        std::array<uint32_t, 2> stored;
    };
    // For the first pixel, 200·128/255 = 100.39 rounds to 100, 100·128/255 = 50.2 rounds to 50,
    // and 50·128/255 = 25.1 rounds to 25. The expected values give alpha first.
    const Case cases[] = {
        // Straight 200, 100, 50 at alpha 128 becomes round(c · 128 / 255).
        {kUnassociated, {packArgb(128, 100, 50, 25), packArgb(128, 32, 16, 8)}},
        // Already premultiplied: kept as is.
        {kAssociated, {packArgb(128, 128, 100, 50), packArgb(128, 64, 32, 16)}},
    };
    for (const Case& c : cases) {
        QByteArray bytes = rgbaTiff(samples, c.extra);
        // The first pixel's samples are replaced so that no colour exceeds its alpha, as
        // associated data requires. The expected stored value shows those bytes kept unchanged.
        if (c.extra == kAssociated)
            bytes.replace(test::kTiffPixelOffset, 4, QByteArray("\x80\x64\x32\x80", 4));
        const auto decoded = decodeImage(bytes);
        ASSERT_TRUE(decoded) << c.extra << ": " << decoded.error().message;
        // The actual pixel is printed in hex so a failure shows each channel.
        EXPECT_EQ(decoded->pixel(0, 0), c.stored[0]) << std::hex << decoded->pixel(0, 0);
        EXPECT_EQ(decoded->pixel(1, 0), c.stored[1]) << std::hex << decoded->pixel(1, 0);
    }
}

} // namespace
} // namespace tc
