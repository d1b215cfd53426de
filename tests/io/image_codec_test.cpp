/*
 * Tests the top-level codec entry points. encodeDataUrl and decodeDataUrl fall back to PNG for
 * unwritable formats. decodeImageFile detects the format from content, uses the extension only
 * when the content is unclear, and reports why a file does not open. The streaming transcoders
 * either decline or give exactly what decoding then encoding gives, both for byte arrays and file
 * to file, writing nothing when they decline or fail.
 */
#include "io/codec_fixtures.h"
#include "io/format_codecs.h"
#include "io/image_codec.h"
#include "support/pixel_compare.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(DataUrl, CarriesEachEncodableFormat)
{
    const Surface original = test::patternSurface(20, 10, test::Alpha::Varying);
    struct Case {
        ImageFormat asked;
        const char* prefix;
        // -1 skips the pixel comparison for lossy formats; only the size is checked for them.
        int tolerance;
    };
    // Formats that cannot be written fall back to PNG, as a canvas does.
    const Case cases[] = {
        {ImageFormat::Png, "data:image/png;base64,", 0},
        {ImageFormat::WebP, "data:image/webp;base64,", -1},
        {ImageFormat::Jpeg, "data:image/jpeg;base64,", -1},
        {ImageFormat::Gif, "data:image/png;base64,", 0},
        {ImageFormat::Svg, "data:image/png;base64,", 0},
    };
    for (const Case& c : cases) {
        const QString url = encodeDataUrl(original, c.asked, 0.9);
        EXPECT_TRUE(url.startsWith(c.prefix)) << url.left(30).toStdString();
        const auto decoded = decodeDataUrl(url);
        ASSERT_TRUE(decoded) << c.prefix;
        EXPECT_EQ(decoded->size(), original.size());
        if (c.tolerance >= 0) {
            EXPECT_TRUE(test::surfacesMatch(*decoded, original, c.tolerance, "data-url"));
        }
    }
}

TEST(DataUrl, FailuresAreReportedNotThrown)
{
    // An empty surface encodes to "data:," and nothing else.
    EXPECT_EQ(encodeDataUrl(Surface(), ImageFormat::Png), "data:,");
    // "AAAA" is valid base64 but decodes to bytes that are no image, and text/plain is not an
    // image type.
    for (const char* bad : {"data:,", "data:image/png;base64,AAAA", "not a url", "data:text/plain,hello"})
        EXPECT_FALSE(decodeDataUrl(bad)) << bad;
}

TEST(EncodeImage, RefusesWhatItCannotWrite)
{
    const Surface s = test::patternSurface(4, 4, test::Alpha::Opaque);
    // The encodable flag of every kImageFormats entry must match what encodeImage does, and an
    // empty surface is refused in every format.
    for (const auto& info : kImageFormats)
        EXPECT_EQ(bool(encodeImage(s, info.format)), info.encodable) << info.name;
    for (const auto& info : kImageFormats)
        EXPECT_FALSE(encodeImage(Surface(), info.format)) << info.name;
}

TEST(DecodeImageFile, FallsBackOnTheExtensionWhenTheContentIsUnclear)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The leading comment leaves the content unclear, so the name decides.
    const QByteArray svg = R"(<!-- drawn by hand --><svg xmlns="http://www.w3.org/2000/svg" width="7" height="5"/>)";
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    };
    EXPECT_EQ(decodeImageFile(write("drawing.svg", svg))->size(), QSize(7, 5));
    // The same bytes named .png do not open.
    EXPECT_FALSE(decodeImageFile(write("drawing.png", svg)));
    // Content wins over a wrong extension.
    const QByteArray png = *encodeImage(test::patternSurface(3, 2, test::Alpha::Opaque), ImageFormat::Png);
    // PNG content opens although the name says JPEG.
    EXPECT_EQ(decodeImageFile(write("photo.jpg", png))->size(), QSize(3, 2));
    EXPECT_FALSE(decodeImageFile(dir.filePath("missing.png")));
}

// Files that are no image at all are told apart from images that are damaged.
TEST(DecodeImageFile, SaysWhyAFileDoesNotOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray png = *encodeImage(test::patternSurface(30, 20, test::Alpha::Opaque), ImageFormat::Png);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // Text renamed to .png and a colour cube file count as no image. A PNG cut at 60 bytes and
    // JPEG magic followed by junk count as damaged. A TIFF header with junk gets its own TIFF
    // message.
    const Case cases[] = {
        {"notes.txt", "shopping list\n", "Not an image file"},
        {"teal.cube", "TITLE \"Teal\"\nLUT_3D_SIZE 2\n0 0 0\n", "Not an image file"},
        {"renamed.png", "just text", "Not an image file"},
        {"cut.png", png.left(60), "Unsupported or corrupt image"},
        {"broken.jpg", QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(40, 'x'), "Unsupported or corrupt image"},
        {"scan.tif", QByteArray("MM\0*", 4) + QByteArray(40, 'x'),
         "Complex TIFF \u2014 try converting to PNG/JPEG first for full compatibility"},
    };
    for (const Case& c : cases) {
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const auto decoded = decodeImageFile(f.fileName());
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(decoded.error().message, c.message) << c.name;
    }
    EXPECT_EQ(decodeImageFile(dir.filePath("missing.png")).error().message, "File not found");
    // A directory path is told apart from a missing file.
    EXPECT_EQ(decodeImageFile(dir.path()).error().message, "Not a file");
}

TEST(TranscodeImage, GivesWhatDecodingAndEncodingGiveOrDeclines)
{
    const QByteArray photoJpeg = *encodeImage(test::patternSurface(700, 600, test::Alpha::Opaque), ImageFormat::Jpeg, 0.9);
    const QByteArray photoPng = *encodeImage(test::patternSurface(700, 600, test::Alpha::Opaque), ImageFormat::Png);
    // A corrupt byte in the middle of the compressed rows, after the first rows have streamed.
    QByteArray brokenPng = photoPng;
    // Inverts 64 bytes in the middle of the PNG.
    for (qsizetype i = brokenPng.size() / 2; i < brokenPng.size() / 2 + 64; ++i)
        brokenPng[i] = char(~brokenPng[i]);
    QByteArray turnedJpeg = photoJpeg;
    // APP1 "Exif" with a little-endian TIFF header and one entry: orientation 6.
    const QByteArray exif("\xFF\xE1\x00\x22" "Exif\0\0" "II*\0\x08\0\0\0" "\x01\0" "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0" "\0\0\0\0", 36);
    // The segment goes right after the two-byte start marker.
    turnedJpeg.insert(2, exif);
    // The swapped size shows the orientation is applied on decode, which is why this case expects
    // transcoding to decline.
    ASSERT_EQ(decodeImage(turnedJpeg)->size(), QSize(600, 700));

    // Written with an alpha channel although every pixel is opaque.
    const Surface opaque = test::patternSurface(300, 200, test::Alpha::Opaque);
    const QByteArray opaqueRgba = *codec::encodePngRows(opaque.size(), false, [&](int y) { return opaque.row(y); });

    struct Case {
        const char* name;
        QByteArray bytes;
        ImageFormat to;
        bool streams;
        bool decodes = true;
        // When false, the output is decoded and compared pixel by pixel instead of byte by byte.
        bool sameBytes = true; // else the same pixels
    };
    const Case cases[] = {
        {"jpeg", photoJpeg, ImageFormat::Jpeg, true},
        {"jpeg cut short", photoJpeg.left(photoJpeg.size() / 2), ImageFormat::Jpeg, true, false},
        {"jpeg turned by exif", turnedJpeg, ImageFormat::Jpeg, false},
        {"jpeg to png", photoJpeg, ImageFormat::Png, false},
        {"png in two bands", photoPng, ImageFormat::Png, true},
        {"png corrupt midway", brokenPng, ImageFormat::Png, true, false},
        {"png rgb", test::readTestFile("pngsuite/basn2c08.png"), ImageFormat::Png, true},
        {"png grey 16-bit", test::readTestFile("pngsuite/basn0g16.png"), ImageFormat::Png, true},
        {"png palette", test::readTestFile("pngsuite/basn3p08.png"), ImageFormat::Png, true},
        {"png alpha", test::readTestFile("pngsuite/basn6a08.png"), ImageFormat::Png, true},
        {"png transparent colour", test::readTestFile("pngsuite/tbrn2c08.png"), ImageFormat::Png, true},
        {"png alpha all opaque", opaqueRgba, ImageFormat::Png, true, true, false},
        {"png interlaced", test::readTestFile("pngsuite/basi2c08.png"), ImageFormat::Png, false},
        {"png to jpeg", photoPng, ImageFormat::Jpeg, false},
    };
    for (const Case& c : cases) {
        const auto direct = transcodeImage(c.bytes, c.to, 0.8);
        // An empty result means transcodeImage declined; the cases expect this for EXIF
        // orientation, a change of format and interlaced PNG.
        ASSERT_EQ(direct.has_value(), c.streams) << c.name;
        if (!direct)
            continue;
        const auto decoded = decodeImage(c.bytes);
        ASSERT_EQ(bool(decoded), c.decodes) << c.name;
        // Once it has not declined, the inner result must succeed exactly when plain decoding
        // does.
        ASSERT_EQ(bool(*direct), c.decodes) << c.name;
        // A failure must carry the decoder's message unchanged.
        if (!decoded)
            EXPECT_EQ(direct->error().message, decoded.error().message) << c.name;
        else if (c.sameBytes)
            EXPECT_EQ(**direct, *encodeImage(*decoded, c.to, 0.8)) << c.name;
        else
            EXPECT_TRUE(test::surfacesMatch(*decodeImage(**direct), *decoded)) << c.name;
    }
}

TEST(TranscodeImage, RowsGoRoundTheRingAndStillMatch)
{
    // 600 rows through a ring of 64: every slot is reused many times.
    const QByteArray jpeg = *encodeImage(test::patternSurface(300, 600, test::Alpha::Opaque), ImageFormat::Jpeg, 0.9);
    // The third argument is the ring of 64 rows, so 600 rows reuse each slot about nine times.
    const auto direct = codec::transcodeJpeg(jpeg, 0.8, 64);
    ASSERT_TRUE(direct && *direct);
    EXPECT_EQ(**direct, *encodeImage(*decodeImage(jpeg), ImageFormat::Jpeg, 0.8));
    // A file that breaks off midway fails instead of waiting for rows that never come.
    const auto cut = codec::transcodeJpeg(jpeg.left(jpeg.size() / 3), 0.8, 64);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(*cut);

    // PNG rows go round a ring a few encoder bands deep, with the output written as it goes.
    const Surface tall = test::patternSurface(2000, 1600, test::Alpha::Varying);
    const QByteArray png = *encodeImage(tall, ImageFormat::Png);
    // Makes sure the image holds more than eight bands, so the ring wraps and the output comes in
    // many writes.
    ASSERT_LT(codec::pngBandRows(tall.size(), false) * 8, tall.height());
    QByteArray out;
    int writes = 0;
    const auto streamed = codec::transcodePng(codec::byteReaderOf(png), [&](QByteArrayView piece) {
        out.append(piece);
        ++writes;
        return true;
    });
    ASSERT_TRUE(streamed && *streamed);
    // The streamed output must match the original encoder's bytes exactly.
    EXPECT_EQ(out, png);
    EXPECT_GT(writes, 8);
    // Half a file is taken on and then fails.
    const auto cutPng = codec::transcodePng(codec::byteReaderOf(QByteArrayView(png).first(png.size() / 2)), [](QByteArrayView) { return true; });
    ASSERT_TRUE(cutPng);
    EXPECT_FALSE(*cutPng);
}

TEST(TranscodeImage, FileToFileWritesTheSameOrNothing)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    };
    const Surface image = test::patternSurface(400, 300, test::Alpha::Varying);
    const QString png = write("in.png", *encodeImage(image, ImageFormat::Png));
    const QString jpeg = write("in.jpg", *encodeImage(image, ImageFormat::Jpeg, 0.9));
    const QString interlaced = write("interlaced.png", test::readTestFile("pngsuite/basi2c08.png"));
    const QString out = dir.filePath("out");
    // An unreadable path reads as empty bytes.
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Returns the same nested result as transcodeImage: empty when declined, else success or an
    // error.
    auto done = transcodeImageFile(png, out + ".png", ImageFormat::Png, 0.8);
    ASSERT_TRUE(done && *done);
    EXPECT_EQ(read(out + ".png"), *encodeImage(*decodeImageFile(png), ImageFormat::Png));
    done = transcodeImageFile(jpeg, out + ".jpg", ImageFormat::Jpeg, 0.8);
    ASSERT_TRUE(done && *done);
    EXPECT_EQ(read(out + ".jpg"), *encodeImage(*decodeImageFile(jpeg), ImageFormat::Jpeg, 0.8));

    // What cannot stream is left to the caller, and nothing is written.
    EXPECT_FALSE(transcodeImageFile(interlaced, out + "2.png", ImageFormat::Png, 0.8));
    EXPECT_FALSE(transcodeImageFile(png, out + "2.jpg", ImageFormat::Jpeg, 0.8));
    EXPECT_FALSE(QFile::exists(out + "2.png") || QFile::exists(out + "2.jpg"));

    // Failures name the file they concern.
    const QByteArray half = read(png).left(5000);
    const auto broken = transcodeImageFile(write("half.png", half), out + "3.png", ImageFormat::Png, 0.8);
    ASSERT_TRUE(broken);
    ASSERT_FALSE(*broken);
    // The message names the input file.
    EXPECT_NE(broken->error().message.find("half.png"), std::string::npos);
    // A failed transcode leaves no partial output behind.
    EXPECT_FALSE(QFile::exists(out + "3.png"));
    // The output directory does not exist, and the message names the output file.
    const auto unwritable = transcodeImageFile(png, dir.filePath("no/such/dir/x.png"), ImageFormat::Png, 0.8);
    ASSERT_TRUE(unwritable);
    ASSERT_FALSE(*unwritable);
    EXPECT_NE(unwritable->error().message.find("x.png"), std::string::npos);
}

} // namespace
} // namespace tc
