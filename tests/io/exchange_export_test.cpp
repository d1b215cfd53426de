/*
 * Tests flattened export to TIFF and SVG through writeFlattenedExport and the TIFF row writer
 * directly. Exported bytes are read back with the project's decoder and with libtiff. Fixed byte
 * counts pin the layout: a 134-byte TIFF header followed by three bytes per pixel.
 */
#include "io/exchange_export.h"

#include "io/format_codecs.h"
#include "io/image_codec.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <vector>

namespace tc {
namespace {

using test::EditorFixture;

class ExchangeExport : public EditorFixture {};

// Writes the export into a memory buffer and returns whatever was written, recording a failure
// with the error message.
QByteArray flattened(EditorState& state, ImageFormat format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const auto written = writeFlattenedExport(state, format, buffer);
    // error() is only read when the write failed.
    EXPECT_TRUE(written) << (written ? "" : written.error().message);
    return bytes;
}

// A transparent document comes out white, read back by libtiff and rendered back by librsvg.
TEST_F(ExchangeExport, TransparentDocumentsExportWhite)
{
    // A single fully transparent 2×2 layer.
    makeDocument(2, 2, {solidLayer("Clear", 2, 2, 0x00000000)});
    Surface white(2, 2);
    white.fill(0xffffffff);
    for (const ImageFormat format : {ImageFormat::Tiff, ImageFormat::Svg}) {
        const QByteArray bytes = flattened(state, format);
        const auto read = decodeImage(bytes, format);
        ASSERT_TRUE(read) << int(format) << ": " << read.error().message;
        EXPECT_TRUE(test::surfacesMatch(*read, white, 0, "white")) << int(format);
    }
    const QByteArray tiff = flattened(state, ImageFormat::Tiff);
    // 134 header bytes plus 2 × 2 pixels × 3 bytes = 146.
    ASSERT_EQ(tiff.size(), 146);
    // The last 12 bytes are the four pixels, each 0xff in every channel: white, with no alpha
    // stored.
    EXPECT_EQ(tiff.mid(134), QByteArray(12, '\xff'));
    const QByteArray svg = flattened(state, ImageFormat::Svg);
    EXPECT_TRUE(svg.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(svg.contains("width=\"2\" height=\"2\" viewBox=\"0 0 2 2\""));
    // The SVG carries its picture as an embedded PNG data URL.
    EXPECT_TRUE(svg.contains("xlink:href=\"data:image/png;base64,"));
}

// Sides past 65,535 need LONG fields, which only the header writer sees: documents stop earlier.
TEST(TiffWriter, WritesLongSidesThatLibtiffReadsAndRefusesOver4GiB)
{
    constexpr int kWide = 65536;
    std::vector<uint32_t> row(kWide);
    // Red holds the low byte of x and green the high byte, so every column of the 65536 differs.
    for (int x = 0; x < kWide; ++x)
        row[size_t(x)] = packArgb(255, x & 0xff, (x >> 8) & 0xff, 7);
    QByteArray bytes;
    // The same row is handed out for every y, and each piece of output is appended.
    const auto written = codec::writeTiffRgb(QSize(kWide, 1), [&](int) { return row.data(); },
                                             [&](QByteArrayView piece) { bytes.append(piece); return true; });
    ASSERT_TRUE(written);
    // 65536 pixels × 3 bytes = 196608 pixel bytes after the 134-byte header.
    EXPECT_EQ(bytes.size(), 134 + kWide * 3);

    QTemporaryDir dir;
    const QString path = dir.filePath("wide.tif");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The bytes go through a temporary file because TIFFOpen opens a path.
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "r");
    ASSERT_TRUE(tiff);
    uint32_t w = 0, h = 0, rowsPerStrip = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    EXPECT_EQ(w, uint32_t(kWide));
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(rowsPerStrip, 1u);
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(tiff)));
    // Three bytes per pixel confirms 8-bit RGB with no alpha.
    ASSERT_EQ(line.size(), size_t(kWide) * 3);
    ASSERT_EQ(TIFFReadScanline(tiff, line.data(), 0), 1);
    TIFFClose(tiff);
    // Columns 255 and 256 straddle the carry from red into green, and kWide - 1 is the last
    // column.
    for (const int x : {0, 255, 256, 40000, kWide - 1})
        EXPECT_EQ((std::array<int, 3>{line[x * 3], line[x * 3 + 1], line[x * 3 + 2]}),
                  (std::array<int, 3>{x & 0xff, (x >> 8) & 0xff, 7})) << x;

    int rowsAsked = 0;
    // 40000 × 40000 × 3 = 4.8 billion bytes, over 4 GiB. The size check must run before a single
    // row is requested.
    const auto tooLarge = codec::writeTiffRgb(QSize(40000, 40000), [&](int) { ++rowsAsked; return row.data(); },
                                              [](QByteArrayView) { return true; });
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().message, "TIFF export failed: image too large");
    EXPECT_EQ(rowsAsked, 0);
}

} // namespace
} // namespace tc
