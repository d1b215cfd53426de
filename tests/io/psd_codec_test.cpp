#include "io/codec_fixtures.h"
#include "io/image_codec.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <string>

namespace tc {
namespace {

struct PsdHeader {
    int version = 1;
    int channels = 3;
    uint32_t height = 1;
    uint32_t width = 2;
    int depth = 8;
    int mode = 3;
};

// A PSD with empty sections and the given merged-image compression and data.
QByteArray psdFile(const PsdHeader& h, int compression, const QByteArray& data)
{
    QByteArray bytes("8BPS");
    bytes.resize(26 + 12 + 2, '\0');
    test::putBigEndian(bytes, 4, uint32_t(h.version), 2);
    test::putBigEndian(bytes, 12, uint32_t(h.channels), 2);
    test::putBigEndian(bytes, 14, h.height, 4);
    test::putBigEndian(bytes, 18, h.width, 4);
    test::putBigEndian(bytes, 22, uint32_t(h.depth), 2);
    test::putBigEndian(bytes, 24, uint32_t(h.mode), 2);
    test::putBigEndian(bytes, 38, uint32_t(compression), 2);
    return bytes + data;
}

// PackBits rows of 2 pixels, one per channel; each row byte count comes first.
QByteArray rleRows(const QList<QByteArray>& rows)
{
    QByteArray counts, data;
    for (const QByteArray& row : rows) {
        counts += char(0);
        counts += char(row.size());
        data += row;
    }
    return counts + data;
}

// Files written by psd-tools and by another editor, against psd-tools' own reading of them
// (CMYK through the inverted-ink formula); transparent pixels are stored matted on white.
TEST(PsdCodec, MergedImageMatchesAnIndependentReader)
{
    for (const char* name : {"rgb", "rgba", "l", "cmyk", "psdtools-1layer", "psdtools-group"}) {
        const std::string base = std::string("psd/") + name;
        const auto decoded = decodeImage(test::readTestFile(base + ".psd"));
        ASSERT_TRUE(decoded) << name << ": " << decoded.error().message;
        const auto expected = decodeImage(test::readTestFile(base + ".png"));
        ASSERT_TRUE(expected) << name;
        EXPECT_TRUE(test::surfacesMatch(*decoded, *expected, 2, name)) << name;
    }
}

TEST(PsdCodec, RawAndPackBitsDataWithAndWithoutAlpha)
{
    struct Case {
        const char* what;
        int channels;
        int compression;
        QByteArray data;
        std::array<int, 4> second;
        int mode = 3;
        int tolerance = 1;
    };
    const QByteArray fifthChannel("\x01\x02", 2);
    const Case cases[] = {
        {"raw, 3 channels are opaque", 3, 0, QByteArray("\x10\x20\x30\x40\x50\x60", 6), {0x20, 0x40, 0x60, 255}},
        {"raw, the 4th channel is alpha", 4, 0, QByteArray("\x10\x20\x30\x40\x50\x60\xff\xff", 8), {0x20, 0x40, 0x60, 255}},
        // Literal, repeat, a -128 no-op, and a run longer than the row that is cut at its end.
        {"packbits", 4, 1,
         rleRows({QByteArray("\x01\x10\xa0", 3), QByteArray("\x80\xff\xc0", 3), QByteArray("\xfc\xe0", 2),
                  QByteArray("\x00\xff\x00\x80", 4)}),
         {66, 129, 193, 128}},  // matted on white: 160 at alpha 128 is 66
        {"extra channels are not colour", 5, 0, QByteArray("\x10\x20\x30\x40\x50\x60\xff\xff", 8) + fifthChannel,
         {0x20, 0x40, 0x60, 255}},
        // Lab (D50) of sRGB red, quantised to the file's bytes.
        {"lab", 3, 0, QByteArray("\xff\x8a\x80\xd1\x80\xc6", 6), {255, 0, 0, 255}, 9, 4},
    };
    for (const Case& c : cases) {
        PsdHeader h;
        h.channels = c.channels;
        h.mode = c.mode;
        const auto decoded = decodeImage(psdFile(h, c.compression, c.data));
        ASSERT_TRUE(decoded) << c.what << ": " << decoded.error().message;
        EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, 1, 0), c.second, c.tolerance)) << c.what;
    }
}

TEST(PsdCodec, RefusesWhatItCannotReadWithAMessage)
{
    const QByteArray raw("\x10\x20\x30\x40\x50\x60", 6);
    const auto with = [](auto change) {
        PsdHeader h;
        change(h);
        return h;
    };
    QByteArray hugeSection = psdFile({}, 0, raw);
    test::putBigEndian(hugeSection, 30, 0xFFFFFFF0u, 4);
    QByteArray shortRows = psdFile({}, 1, rleRows({QByteArray("\x00\x10", 2), QByteArray("\x01\x10\x20", 3),
                                                   QByteArray("\x01\x10\x20", 3)}));
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    };
    const Case cases[] = {
        {"16 bits", test::readTestFile("psd/psdtools-16bit5x5.psd"), "Only 8-bit PSD files are supported"},
        {"bitmap", psdFile(with([](PsdHeader& h) { h.depth = 1; h.mode = 0; }), 0, raw), "Only 8-bit PSD files are supported"},
        {"zip", psdFile({}, 2, raw), "Unsupported PSD compression format"},
        {"zip with prediction", psdFile({}, 3, raw), "Unsupported PSD compression format"},
        {"0 × 0", psdFile(with([](PsdHeader& h) { h.width = h.height = 0; }), 0, {}), "Not a valid PSD file"},
        {"no channels", psdFile(with([](PsdHeader& h) { h.channels = 0; }), 0, raw), "Not a valid PSD file"},
        {"too many channels", psdFile(with([](PsdHeader& h) { h.channels = 57; }), 0, raw), "Not a valid PSD file"},
        {"version 2", psdFile(with([](PsdHeader& h) { h.version = 2; }), 0, raw), "Not a valid PSD file"},
        {"over 8000", psdFile(with([](PsdHeader& h) { h.width = 8001; }), 0, raw), "Image too large (max 8000×8000)"},
        {"pixels cut short", psdFile({}, 0, raw.first(5)), "PSD import failed: file is truncated"},
        {"header cut short", QByteArray("8BPS\0\1", 6), "PSD import failed: file is truncated"},
        {"section past the end", hugeSection, "PSD import failed: file is truncated"},
        {"a row that runs out", shortRows, "PSD import failed: file is truncated"},
    };
    for (const Case& c : cases) {
        const auto decoded = decodeImage(c.bytes);
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_EQ(decoded.error().message, c.message) << c.what;
    }
}

// A fuzzed file whose merged image is whole but whose layer records hold no room for their own
// fields: damaged, so refused even though the layers are never read.
TEST(PsdCodec, DamagedLayerRecordsAreRefused)
{
    const auto decoded = decodeImage(test::readTestFile("psd/pillow-psd-oob-write.psd"));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message, "Not a valid PSD file");
}

} // namespace
} // namespace tc
