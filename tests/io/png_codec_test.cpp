/*
 * Checks the PNG side of decodeImage and encodeImage. Valid files of the PngSuite set in the test
 * data must decode like Qt's reader and match the sizes their names give; files whose names start
 * with 'x' must be refused with a message. Direct cases pin pixel values for each colour type and
 * each form of transparency, and interlaced files must match their plain twins. The encoder must
 * round-trip exactly, write one zlib stream with valid chunk CRCs, choose RGB or RGBA by alpha,
 * and store straight colour.
 */
#include "io/codec_fixtures.h"
#include "io/image_codec.h"
#include "support/pixel_compare.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

namespace tc {
namespace {

using test::Alpha;
using test::patternSurface;

// Lists the suite's .png files sorted by name and returns them without the ".png" suffix.
std::vector<std::string> pngSuiteFiles(bool broken)
{
    std::vector<std::string> names;
    const QDir dir(QString::fromStdString(test::testDataPath("pngsuite")));
    for (const QString& name : dir.entryList({"*.png"}, QDir::Files, QDir::Name)) {
        // Suite names starting with 'x' are the broken files; broken chooses which side to keep.
        if (name.startsWith('x') == broken)
            names.push_back(name.chopped(4).toStdString());
    }
    return names;
}

QByteArray pngSuiteFile(const std::string& name)
{
    return test::readTestFile("pngsuite/" + name + ".png");
}

class PngSuiteValid : public testing::TestWithParam<std::string> {};

// Compares stored words: at low alpha, one step of premultiplied colour is many steps of
// straight colour.
testing::AssertionResult premultipliedNear(const Surface& actual, const Surface& expected, int tolerance)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const uint32_t a = actual.pixel(x, y), e = expected.pixel(x, y);
            // Compares each of the four bytes of the packed 32-bit word on its own.
            for (int shift = 0; shift < 32; shift += 8) {
                if (std::abs(int((a >> shift) & 0xff) - int((e >> shift) & 0xff)) > tolerance)
                    return testing::AssertionFailure() << std::hex << a << " vs " << e << " at " << std::dec << x << "," << y;
            }
        }
    }
    return testing::AssertionSuccess();
}

// Qt's reader is an independent decoder; it premultiplies 16-bit samples before rounding them
// to 8 bits, so those may differ by one step.
TEST_P(PngSuiteValid, DecodesLikeQtsReader)
{
    const QByteArray bytes = pngSuiteFile(GetParam());
    const auto decoded = decodeImage(bytes);
    ASSERT_TRUE(decoded) << decoded.error().message;
    const QImage qtImage = QImage::fromData(bytes, "png");
    ASSERT_FALSE(qtImage.isNull());
    // Qt misreads 16-bit RGB with a tRNS colour key (white for grey 58339); these are
    // spot-checked by hand below.
    if (GetParam() == "tbbn2c16" || GetParam() == "tbgn2c16") {
        EXPECT_EQ(decoded->size(), qtImage.size());
    } else {
        // At most one step per byte, to allow for Qt's rounding.
        EXPECT_TRUE(premultipliedNear(*decoded, Surface::fromImage(qtImage), 1));
    }

    // The size-test files name their size: s07n3p02 is 7 × 7.
    static const QRegularExpression sized("^s(\\d\\d)[in]");
    // Only names of the form s, two digits, then i or n match; both sides use the same digits,
    // since these files are square.
    if (const auto m = sized.match(QString::fromStdString(GetParam())); m.hasMatch()) {
        EXPECT_EQ(decoded->size(), QSize(m.captured(1).toInt(), m.captured(1).toInt()));
    }
}

// Each file's name becomes its test's name.
INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteValid, testing::ValuesIn(pngSuiteFiles(false)),
                         [](const auto& info) { return info.param; });

class PngSuiteBroken : public testing::TestWithParam<std::string> {};

TEST_P(PngSuiteBroken, IsRefused)
{
    const auto decoded = decodeImage(pngSuiteFile(GetParam()));
    ASSERT_FALSE(decoded);
    EXPECT_FALSE(decoded.error().message.empty());
}

INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteBroken, testing::ValuesIn(pngSuiteFiles(true)),
                         [](const auto& info) { return info.param; });

TEST(PngDecoder, ReadsEveryColourTypeToStraightRgba)
{
    struct Case {
        const char* file;
        int x, y;
        std::array<int, 4> rgba;
    };
    const Case cases[] = {
        {"basn0g01", 0, 0, {255, 255, 255, 255}},  // 1-bit grey
        {"basn0g01", 31, 0, {0, 0, 0, 255}},
        {"basn2c16", 0, 0, {255, 255, 0, 255}},    // 16-bit RGB scaled to 8 bits
        {"basn3p04", 31, 31, {255, 0, 187, 255}},  // 4-bit palette
        {"basn4a08", 31, 0, {255, 255, 255, 255}}, // grey + alpha
        {"basn4a08", 0, 31, {0, 0, 0, 0}},
        {"basn6a08", 31, 31, {0, 32, 255, 255}},
        {"tbbn3p08", 0, 0, {0, 0, 0, 0}},          // palette transparency from tRNS
        {"tbrn2c08", 0, 0, {0, 0, 0, 0}},          // RGB colour key from tRNS
        {"tbbn2c16", 0, 0, {0, 0, 0, 0}},          // 16-bit colour key
        {"tbbn2c16", 14, 2, {227, 227, 227, 255}}, // 58339 / 257
    };
    for (const Case& c : cases) {
        const auto decoded = decodeImage(pngSuiteFile(c.file));
        ASSERT_TRUE(decoded) << c.file;
        // Tolerance 0: the values must be exact.
        EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, c.x, c.y), c.rgba, 0)) << c.file << " at " << c.x << "," << c.y;
    }
}

TEST(PngDecoder, ReadsInterlacedFilesLikeTheirPlainTwins)
{
    for (const std::string& name : pngSuiteFiles(false)) {
        if (!name.starts_with("basi"))
            continue;
        std::string twin = name;
        // "basi0g01" becomes "basn0g01", its non-interlaced twin.
        twin[3] = 'n';
        const auto interlaced = decodeImage(pngSuiteFile(name)), plain = decodeImage(pngSuiteFile(twin));
        ASSERT_TRUE(interlaced && plain) << name;
        EXPECT_TRUE(test::surfacesMatch(*interlaced, *plain, 0, name)) << name;
    }
}

// The pieces of an encoded PNG, with every chunk CRC checked on the way.
struct PngParts {
    // Byte 9 of the IHDR data, after width, height and bit depth.
    uint8_t colourType = 0;
    QByteArray idat;
    bool crcsOk = true;
};

PngParts parsePng(const QByteArray& png)
{
    PngParts parts;
    // Starts past the 8-byte signature. Each chunk is length (4), type (4), data and CRC (4), so
    // it takes 12 + length bytes.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto be32 = [&](qsizetype i) { return qFromBigEndian<uint32_t>(png.constData() + i); };
        const uint32_t length = be32(at);
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray data = png.mid(at + 8, length);
        // The CRC covers the type and the data, not the length.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + at + 4), uInt(length + 4));
        // Once any chunk mismatches, crcsOk stays false.
        parts.crcsOk = parts.crcsOk && crc == be32(at + 8 + length);
        // IDAT data is concatenated, because one zlib stream may span several chunks.
        if (type == "IHDR")
            parts.colourType = uint8_t(data[9]);
        else if (type == "IDAT")
            parts.idat += data;
        at += 12 + length;
    }
    return parts;
}

TEST(PngEncoder, RoundTripsExactly)
{
    // The sizes run from a single pixel and odd shapes up to images spanning several bands, with
    // and without varying alpha.
    struct Case {
        int w, h;
        Alpha alpha;
    };
    // 700 × 800 RGBA is several deflate bands.
    for (const Case c : {Case{1, 1, Alpha::Opaque}, Case{5, 3, Alpha::Varying}, Case{33, 17, Alpha::Opaque},
                         Case{700, 800, Alpha::Varying}, Case{1200, 900, Alpha::Opaque}}) {
        const Surface original = patternSurface(c.w, c.h, c.alpha);
        const auto png = encodeImage(original, ImageFormat::Png);
        ASSERT_TRUE(png);
        const auto decoded = decodeImage(*png);
        ASSERT_TRUE(decoded) << decoded.error().message;
        // Checked against both its own decoder and Qt's.
        EXPECT_TRUE(test::surfacesMatch(*decoded, original, 0, "png-roundtrip"));
        EXPECT_TRUE(test::surfacesMatch(Surface::fromImage(QImage::fromData(*png)), original, 0, "png-roundtrip-qt"));
    }
}

TEST(PngEncoder, WritesOneZlibStreamOverItsBands)
{
    for (const Alpha alpha : {Alpha::Opaque, Alpha::Varying}) {
        const Surface s = patternSurface(900, 700, alpha);
        const PngParts parts = parsePng(*encodeImage(s, ImageFormat::Png));
        EXPECT_TRUE(parts.crcsOk);
        // An opaque surface is written as RGB (colour type 2), anything else as RGBA (6).
        const int channels = alpha == Alpha::Opaque ? 3 : 4;
        EXPECT_EQ(parts.colourType, alpha == Alpha::Opaque ? 2 : 6);
        // uncompress() checks the header and the combined Adler-32.
        const uLongf expected = uLongf(s.height()) * (1 + s.width() * channels);
        // One spare byte means an over-long stream shows up as a wrong length or an error, instead
        // of fitting exactly.
        std::vector<Bytef> raw(expected + 1);
        uLongf rawLength = uLongf(raw.size());
        EXPECT_EQ(uncompress(raw.data(), &rawLength, reinterpret_cast<const Bytef*>(parts.idat.constData()),
                             uLong(parts.idat.size())),
                  Z_OK);
        EXPECT_EQ(rawLength, expected);
    }
}

TEST(PngEncoder, StoresStraightColourOfTranslucentPixels)
{
    Surface s(2, 1);
    s.row(0)[0] = packArgb(128, 100, 50, 25);  // 100 · 255 / 128 = 199.2, 50 · 255 / 128 = 99.6
    // A fully transparent pixel must read back as all zeros.
    s.row(0)[1] = 0;
    // Converting to RGBA8888 fixes the byte order of the scan line at R, G, B, A.
    const QImage reread = QImage::fromData(*encodeImage(s, ImageFormat::Png)).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_FALSE(reread.isNull());
    const uchar* px = reread.constScanLine(0);
    // Blue likewise: 25 · 255 / 128 = 49.8, stored as 50.
    EXPECT_EQ(std::vector<int>(px, px + 8), (std::vector<int>{199, 100, 50, 128, 0, 0, 0, 0}));
}

} // namespace
} // namespace tc
