/*
 * Tests WebP through encodeImage and decodeImage. A translucent pattern must round-trip within a
 * tolerance while keeping alpha exact along one row. A RIFF file assembled by hand from two
 * encoded stills must decode to its first frame. The helpers strip each still down to its image
 * chunks and wrap them in ANMF frame chunks under a VP8X and ANIM header.
 */
#include "io/codec_fixtures.h"
#include "io/image_codec.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(WebPCodec, RoundTripsCloselyKeepingAlpha)
{
    const Surface original = test::patternSurface(90, 70, test::Alpha::Translucent);
    const auto webp = encodeImage(original, ImageFormat::WebP, 0.95);
    ASSERT_TRUE(webp);
    const auto decoded = decodeImage(*webp);
    ASSERT_TRUE(decoded) << decoded.error().message;
    // Lossy colour is allowed to differ by up to 24 per channel.
    EXPECT_TRUE(test::surfacesMatch(*decoded, original, 24, "webp-roundtrip"));
    // Alpha is stored losslessly.
    for (int x = 0; x < original.width(); x += 7)
        EXPECT_EQ(alphaOf(decoded->pixel(x, 30)), alphaOf(original.pixel(x, 30))) << x;
}

// The chunks of a still WebP that make up an animation frame: everything after its header
// and, for the extended format, its VP8X chunk.
QByteArray frameChunks(const QByteArray& still)
{
    // Drops the 12-byte RIFF header: "RIFF", the size and "WEBP".
    const QByteArray body = still.mid(12);
    // A VP8X chunk is an 8-byte chunk header plus a 10-byte payload, so 18 bytes are skipped.
    return body.startsWith("VP8X") ? body.mid(8 + 10) : body;
}

QByteArray chunk(const char* fourcc, const QByteArray& data)
{
    QByteArray c = QByteArray(fourcc, 4) + test::littleEndian(uint32_t(data.size()), 4) + data;
    // RIFF pads an odd-sized payload with one zero byte, while the size field keeps the unpadded
    // length.
    return data.size() % 2 ? c + '\0' : c;
}

QByteArray animatedWebP(int w, int h, const std::vector<QByteArray>& stills)
{
    QByteArray vp8x = test::littleEndian(0x02 | 0x10, 4);  // animation, alpha
    // Canvas width and height are stored minus one in 24 bits each, so 8 becomes 7.
    vp8x += test::littleEndian(uint32_t(w - 1), 3) + test::littleEndian(uint32_t(h - 1), 3);
    // ANIM carries a zero background colour and a zero loop count.
    QByteArray body = "WEBP" + chunk("VP8X", vp8x) + chunk("ANIM", test::littleEndian(0, 4) + test::littleEndian(0, 2));
    for (const QByteArray& still : stills) {
        QByteArray frame = test::littleEndian(0, 3) + test::littleEndian(0, 3);  // offset
        frame += test::littleEndian(uint32_t(w - 1), 3) + test::littleEndian(uint32_t(h - 1), 3);
        frame += test::littleEndian(100, 3) + test::littleEndian(0x02, 1);  // 100 ms, no blending
        body += chunk("ANMF", frame + frameChunks(still));
    }
    // The RIFF size counts everything after its own field, starting at "WEBP".
    return "RIFF" + test::littleEndian(uint32_t(body.size()), 4) + body;
}

TEST(WebPCodec, OpensTheFirstFrameOfAnAnimation)
{
    Surface red(8, 8), blue(8, 8);
    red.fill(0xffff0000);
    blue.fill(0xff0000ff);
    const QByteArray animation = animatedWebP(8, 8, {*encodeImage(red, ImageFormat::WebP, 1.0),
                                                     *encodeImage(blue, ImageFormat::WebP, 1.0)});
    const auto decoded = decodeImage(animation);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->size(), QSize(8, 8));
    // A red centre, within 8 per channel, proves the first frame was decoded rather than the blue
    // second one.
    EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, 4, 4), {255, 0, 0, 255}, 8));
}

} // namespace
} // namespace tc
