/*
 * Tests the JPEG codec through encodeImage and decodeImage: quality handling, round trips,
 * flattening of alpha, greyscale and CMYK input, EXIF orientation and a file lacking its end
 * marker. Inputs the codec does not write itself, CMYK and EXIF-tagged files, are built directly
 * with libjpeg or by splicing bytes into an encoded file.
 */
#include "io/codec_fixtures.h"
#include "io/image_codec.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace tc {
namespace {

using Rgba = std::array<int, 4>;

// A uniform JPEG of raw samples in any colour space, written with libjpeg itself.
QByteArray uniformJpeg(J_COLOR_SPACE space, std::vector<JSAMPLE> sample, bool adobeMarker)
{
    // Writes a 16 x 16 image where every pixel is the given sample, at quality 100, so the decoded
    // colour stays within a small tolerance.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // jpeg_mem_dest allocates and grows this buffer itself; it is copied into the QByteArray and
    // then released with std::free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = 16;
    cinfo.image_height = 16;
    // One component per sample value, so one value means greyscale and four mean CMYK.
    cinfo.input_components = int(sample.size());
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    // Set after jpeg_set_defaults, which picks its own value for CMYK, so the case decides whether
    // the Adobe marker is written.
    cinfo.write_Adobe_marker = adobeMarker;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row;
    // One row repeats the sample 16 times and is written for all 16 lines.
    for (int x = 0; x < 16; ++x)
        row.insert(row.end(), sample.begin(), sample.end());
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

TEST(JpegCodec, RoundTripsCloselyAtHighQuality)
{
    const Surface original = test::patternSurface(97, 61, test::Alpha::Opaque);
    const auto jpeg = encodeImage(original, ImageFormat::Jpeg, 0.95);
    ASSERT_TRUE(jpeg);
    const auto decoded = decodeImage(*jpeg);
    ASSERT_TRUE(decoded) << decoded.error().message;
    // Tolerance 24 allows for lossy compression at quality 0.95.
    EXPECT_TRUE(test::surfacesMatch(*decoded, original, 24, "jpeg-roundtrip"));
}

TEST(JpegCodec, ShowsTransparencyOverBlack)
{
    Surface s(16, 16);
    // Premultiplied white at alpha 128 stores about 128 per channel, so decoding grey 128 shows
    // the colour was written over black rather than white.
    s.fill(premultiply(255, 255, 255, 128));
    const auto decoded = decodeImage(*encodeImage(s, ImageFormat::Jpeg, 1.0));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, 8, 8), {128, 128, 128, 255}, 2));
}

TEST(JpegCodec, QualityOutsideZeroToOneMeansTheDefault)
{
    const Surface s = test::patternSurface(64, 64, test::Alpha::Opaque);
    // Omitted, above-1 and NaN qualities must produce exactly the same bytes as the default.
    const QByteArray standard = *encodeImage(s, ImageFormat::Jpeg, kDefaultImageQuality);
    EXPECT_EQ(*encodeImage(s, ImageFormat::Jpeg), standard);
    EXPECT_EQ(*encodeImage(s, ImageFormat::Jpeg, 1.5), standard);
    EXPECT_EQ(*encodeImage(s, ImageFormat::Jpeg, std::nan("")), standard);
    EXPECT_LT(encodeImage(s, ImageFormat::Jpeg, 0.1)->size(), encodeImage(s, ImageFormat::Jpeg, 0.9)->size());
}

TEST(JpegCodec, ConvertsGreyAndCmyk)
{
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        std::vector<JSAMPLE> sample;
        bool adobe;
        Rgba rgba;
    };
    // Worked plain case: red = (255 - C) x (255 - K) / 255, so cyan on half black {255, 0, 0, 127}
    // gives red 0 and green and blue 255 x 128 / 255 = 128; with the Adobe marker each stored
    // value already means 255 minus the ink, so {255, 255, 255, 128} gives 255 x 128 / 255 = 128.
    const Case cases[] = {
        {"grey", JCS_GRAYSCALE, {200}, false, {200, 200, 200, 255}},
        // Photoshop writes inks inverted, 255 meaning none, and an Adobe marker.
        {"adobe red", JCS_CMYK, {255, 0, 0, 255}, true, {255, 0, 0, 255}},
        {"adobe half black", JCS_CMYK, {255, 255, 255, 128}, true, {128, 128, 128, 255}},
        {"plain red", JCS_CMYK, {0, 255, 255, 0}, false, {255, 0, 0, 255}},
        {"plain cyan on half black", JCS_CMYK, {255, 0, 0, 127}, false, {0, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        const auto decoded = decodeImage(uniformJpeg(c.space, c.sample, c.adobe));
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, 5, 5), c.rgba, 2)) << c.name;
    }
}

// An APP1 segment holding only an orientation tag, in either byte order.
QByteArray exifSegment(int orientation, bool bigEndian)
{
    // The header's byte order decides how every later field in the directory is read.
    QByteArray tiff = bigEndian ? QByteArray("MM\0\x2a\0\0\0\x08", 8) : QByteArray("II\x2a\0\x08\0\0\0", 8);
    // Entry count, one 12-byte entry, then a zero offset meaning no further directory.
    QByteArray ifd(2 + 12 + 4, '\0');
    const auto put = bigEndian ? test::putBigEndian : test::putLittleEndian;
    put(ifd, 0, 1, 2);             // one entry
    put(ifd, 2, 0x0112, 2);        // orientation
    put(ifd, 4, 3, 2);             // SHORT
    put(ifd, 6, 1, 4);             // count
    // A single SHORT value sits at the start of the entry's value field.
    put(ifd, 10, uint32_t(orientation), 2);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff + ifd;
    QByteArray segment("\xFF\xE1\0\0", 4);
    // The segment length counts its own two bytes plus the payload, but not the marker.
    test::putBigEndian(segment, 2, uint32_t(payload.size() + 2), 2);
    return segment + payload;
}

TEST(JpegCodec, TurnsPhotosUprightByExifOrientation)
{
    enum Colour { R, G, B, W };
    const uint32_t colours[] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
    const Rgba rgba[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    // Stored: red top left, green top right, blue bottom left, white bottom right.
    Surface stored(64, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x)
            stored.row(y)[x] = colours[(y < 16 ? 0 : 2) + (x < 32 ? 0 : 1)];
    }
    const QByteArray jpeg = *encodeImage(stored, ImageFormat::Jpeg, 1.0);

    struct Case {
        int orientation;
        bool bigEndian;
        QSize size;
        Colour topLeft, topRight, bottomLeft, bottomRight;
    };
    // Orientations 5 to 8 swap width and height; 9 is outside the defined range and decodes as
    // stored, like 1; 3 and 6 appear in both byte orders.
    const Case cases[] = {
        {1, true, {64, 32}, R, G, B, W},  {2, false, {64, 32}, G, R, W, B}, {3, true, {64, 32}, W, B, G, R},
        {3, false, {64, 32}, W, B, G, R}, {4, true, {64, 32}, B, W, R, G},  {5, false, {32, 64}, R, B, G, W},
        {6, true, {32, 64}, B, R, W, G},  {6, false, {32, 64}, B, R, W, G}, {7, true, {32, 64}, W, G, B, R},
        {8, false, {32, 64}, G, W, R, B}, {9, true, {64, 32}, R, G, B, W},
    };
    for (const Case& c : cases) {
        // The EXIF segment goes right after the two-byte start marker, before the encoder's own
        // segments.
        const QByteArray withExif = jpeg.left(2) + exifSegment(c.orientation, c.bigEndian) + jpeg.mid(2);
        const auto decoded = decodeImage(withExif);
        ASSERT_TRUE(decoded) << c.orientation;
        ASSERT_EQ(decoded->size(), c.size) << c.orientation;
        // Corners are sampled one pixel in, with tolerance 12, to stay clear of compression blur
        // at the edges.
        const int r = c.size.width() - 2, b = c.size.height() - 2;
        const std::pair<QPoint, Colour> corners[] = {
            {{1, 1}, c.topLeft}, {{r, 1}, c.topRight}, {{1, b}, c.bottomLeft}, {{r, b}, c.bottomRight}};
        for (const auto& [at, colour] : corners) {
            EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, at.x(), at.y()), rgba[colour], 12))
                << "orientation " << c.orientation << (c.bigEndian ? " MM" : " II") << " at " << at.x() << "," << at.y();
        }
    }
}

TEST(JpegCodec, OpensAFileMissingOnlyItsEndMarker)
{
    const QByteArray jpeg = *encodeImage(test::patternSurface(40, 40, test::Alpha::Opaque), ImageFormat::Jpeg);
    ASSERT_TRUE(jpeg.endsWith("\xFF\xD9"));
    // Dropping the last two bytes removes only the end marker; decoding must still succeed.
    EXPECT_TRUE(decodeImage(jpeg.chopped(2)));
}

} // namespace
} // namespace tc
