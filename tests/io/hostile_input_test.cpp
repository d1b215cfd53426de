/*
 * Checks that decodeImage refuses damaged files of every format with a non-empty message, and
 * refuses huge declared sizes before any pixel buffer is allocated. Each format has a builder that
 * starts from a valid or hand-made file and patches its size fields. Sizes up to 65535 a side must
 * give the exact too-large message; larger ones only have to be refused.
 */
#include "io/codec_fixtures.h"
#include "io/image_codec.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace tc {
namespace {

// Must equal decodeImage's message word for word, including the multiplication sign.
constexpr std::string_view kTooLarge = "Image too large (max 16000 × 16000)";

QByteArray bmpFile()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    test::patternSurface(40, 30, test::Alpha::Opaque).image().convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    return bytes;
}

// Dereferences the result directly, so it is only used with formats that encodeImage can write.
QByteArray encoded(ImageFormat format)
{
    return *encodeImage(test::patternSurface(64, 48, test::Alpha::Varying), format);
}

// A plain function pointer is enough, since the capture-less lambdas in kSamples convert to one.
struct Sample {
    const char* name;
    QByteArray (*make)();
};

// Lets gtest print a sample by its name instead of dumping its bytes.
void PrintTo(const Sample& sample, std::ostream* os)
{
    *os << sample.name;
}

// A valid file of each format, for cutting and spoiling.
const Sample kSamples[] = {
    {"png", [] { return encoded(ImageFormat::Png); }},
    {"jpeg", [] { return encoded(ImageFormat::Jpeg); }},
    {"webp", [] { return encoded(ImageFormat::WebP); }},
    {"gif", [] { return test::gifFile(40, 30, {Qt::red, Qt::green}, {1}); }},
    {"bmp", bmpFile},
    {"tiff", [] { return test::readTestFile("tiff/pillow-tiff_tiled_planar_lzw.tiff"); }},
    {"psd", [] { return test::readTestFile("psd/psdtools-1layer.psd"); }},
    {"svg", [] {
         return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)"
                           R"(<rect width="10" height="10" fill="red"/><circle cx="10" cy="10" r="5"/></svg>)");
     }},
};

class DamagedFile : public testing::TestWithParam<Sample> {};

TEST_P(DamagedFile, IsRefusedWithAMessage)
{
    const QByteArray valid = GetParam().make();
    // The intact file must open first, so a later refusal is known to come from the damage.
    ASSERT_TRUE(decodeImage(valid)) << "the intact sample must open";
    QByteArray garbage = valid;
    uint32_t state = 7;
    // The first 16 bytes are kept so the format is still recognised from its magic, and every
    // later byte is replaced from a fixed generator.
    for (qsizetype i = 16; i < garbage.size(); ++i) {
        state = state * 1103515245u + 12345u;
        garbage[i] = char(state >> 23);
    }
    // Four spoilings of each sample: nothing, only the first 8 bytes, the first half, and the
    // intact start followed by noise.
    const std::pair<const char*, QByteArray> damaged[] = {
        {"empty", {}},
        {"magic only", valid.left(8)},
        {"cut in half", valid.left(valid.size() / 2)},
        {"garbage after the first bytes", garbage},
    };
    for (const auto& [what, bytes] : damaged) {
        const auto decoded = decodeImage(bytes);
        ASSERT_FALSE(decoded) << what;
        EXPECT_FALSE(decoded.error().message.empty()) << what;
    }
}

// Each instance is named after its sample, such as
// EveryFormat/DamagedFile.IsRefusedWithAMessage/png.
INSTANTIATE_TEST_SUITE_P(EveryFormat, DamagedFile, testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

QByteArray jpegDeclaring(uint32_t w, uint32_t h)
{
    QByteArray jpeg = *encodeImage(test::patternSurface(16, 16, test::Alpha::Opaque), ImageFormat::Jpeg);
    // Height sits 5 bytes and width 7 bytes after the FF C0 marker, two bytes each, big-endian, so
    // sides stay within 65535.
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    test::putBigEndian(jpeg, sof + 5, h, 2);
    test::putBigEndian(jpeg, sof + 7, w, 2);
    return jpeg;
}

QByteArray webpDeclaring(uint32_t w, uint32_t h)
{
    // An animation's canvas; its size is read before any frame.
    QByteArray body = "WEBPVP8X" + test::littleEndian(10, 4) + test::littleEndian(0x02, 4);
    // Sizes are stored minus one in three bytes each, so 1 << 24 gives 0xFFFFFF, the largest that
    // fits.
    body += test::littleEndian(w - 1, 3) + test::littleEndian(h - 1, 3);
    // The RIFF size counts everything after the size field: "WEBP", the chunk header, 4 size bytes
    // and the 10-byte payload make 22.
    return "RIFF" + test::littleEndian(uint32_t(body.size()), 4) + body;
}

QByteArray stillWebpDeclaring(uint32_t w, uint32_t h)
{
    Surface s(16, 16);
    s.fill(0xff808080);
    QByteArray webp = *encodeImage(s, ImageFormat::WebP);
    // The width and height follow the three start-code bytes as two little-endian bytes each.
    const qsizetype startCode = webp.indexOf("\x9d\x01\x2a");
    test::putLittleEndian(webp, startCode + 3, w, 2);
    test::putLittleEndian(webp, startCode + 5, h, 2);
    return webp;
}

QByteArray bmpDeclaring(uint32_t w, uint32_t h)
{
    QByteArray bmp = bmpFile();
    // Width at offset 18 and height at offset 22 in the info header; the pixel data stays that of
    // the 40×30 image.
    test::putLittleEndian(bmp, 18, w, 4);
    test::putLittleEndian(bmp, 22, h, 4);
    return bmp;
}

QByteArray tiffDeclaring(uint32_t w, uint32_t h)
{
    // Tags 256 and 257 give width and height as LONG, 278 sets rows per strip to h, and 273 and
    // 279 give one strip at offset 8 of w bytes. Only 64 zero pixel bytes follow, so large sizes
    // must be judged from the directory alone.
    return test::tiffFile({{256, true, {w}}, {257, true, {h}}, {258, false, {8}}, {259, false, {1}}, {262, false, {1}},
                           {273, true, {test::kTiffPixelOffset}}, {277, false, {1}}, {278, true, {h}},
                           {279, true, {w}}},
                          QByteArray(64, '\0'));
}

QByteArray svgDeclaring(uint32_t w, uint32_t h)
{
    return QString(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%2"/>)").arg(w).arg(h).toUtf8();
}

// The screen, which sizes the image; its one frame stays small.
QByteArray gifDeclaring(uint32_t w, uint32_t h)
{
    // The int cast and the two-byte screen fields limit the sizes tried to 65535.
    return test::gifFile(int(w), int(h), {Qt::red}, {0}, QSize(4, 4));
}

// Sizes just over the limit, which could be allocated, and sizes that could not. Past 65535 a
// side, beyond what some formats or their libraries accept at all, any refusal will do.
TEST(HugeDeclaredSize, IsRefusedBeforeAnyPixelIsAllocated)
{
    struct Case {
        const char* name;
        QByteArray (*make)(uint32_t w, uint32_t h);
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
    };
    // Every case has at least one side over 16000; sides up to 65535 probe the limit check itself,
    // and 0x7fffffff, 1 << 24 and 4000000000 go far past it.
    const Case cases[] = {
        {"png", [](uint32_t w, uint32_t h) { return test::pngHeaderOnly(w, h); },
         {{16001, 1}, {1, 16001}, {0x7fffffff, 0x7fffffff}}},
        {"jpeg", jpegDeclaring, {{16001, 8}, {8, 16001}, {65535, 65535}}},
        {"webp", webpDeclaring, {{16001, 1}, {20000, 20000}, {1 << 24, 1 << 8}}},
        {"webp still", stillWebpDeclaring, {{16383, 16}, {16, 16383}}},
        {"gif", gifDeclaring, {{16001, 4}, {65535, 65535}}},
        {"bmp", bmpDeclaring, {{16001, 1}, {20000, 20000}, {100000, 100000}}},
        {"tiff", tiffDeclaring, {{16001, 1}, {1, 16001}, {65535, 65535}, {4000000000u, 4000000000u}}},
        {"svg", svgDeclaring, {{16001, 10}, {10, 1000000000}}},
    };
    for (const Case& c : cases) {
        for (const auto& [w, h] : c.sizes) {
            const auto decoded = decodeImage(c.make(w, h));
            ASSERT_FALSE(decoded) << c.name << " " << w << "x" << h;
            // Past 65535 a side, any refusal passes, whatever its message.
            if (w <= 65535 && h <= 65535) {
                EXPECT_EQ(decoded.error().message, kTooLarge) << c.name << " " << w << "x" << h;
            }
        }
    }
}

} // namespace
} // namespace tc
