/*
 * Checks how project files are read back: numbers are clamped, bad colours and names are replaced,
 * layer images are accepted only in some formats, newer versions warn, and layout of the JSON does
 * not matter. Inputs are built either as hand-written JSON text through oneLayerFile, or by
 * writing a ProjectDocument with writeProjectFile through fileOf. Each is then parsed with
 * readProjectBytes or readProjectFile, and the result's fields or its error message are compared.
 * The last test also covers progress reports and cancelling on a file big enough to be read in
 * several blocks.
 */
#include "io/codec_fixtures.h"
#include "io/data_url.h"
#include "io/image_codec.h"
#include "io/project_file.h"
#include "support/pixel_compare.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

using test::Alpha;
using test::patternSurface;
using test::surfacesMatch;

// Encodes the surface as PNG and wraps it in an image/png data URL; the encode result is
// dereferenced without a check, so encoding has to succeed.
QString pngUrl(const Surface& s)
{
    return toDataUrl("image/png", *encodeImage(s, ImageFormat::Png));
}

// Builds a 20 x 10 document with one layer. %1 is the data URL, %2 holds extra layer fields and %3
// holds extra root fields; each is put after a leading comma only when non-empty. For example,
// fields "opacity":7 give {"docW":20,"docH":10,"layers":[{"data":"…","opacity":7}]}. Nothing is
// escaped, so every fragment must already be valid JSON.
QByteArray oneLayerFile(const QString& layerFields, const QString& data, const QString& rootFields = {})
{
    return QString(R"({"docW":20,"docH":10%3,"layers":[{"data":"%1"%2}]})")
        .arg(data, layerFields.isEmpty() ? QString() : "," + layerFields, rootFields.isEmpty() ? QString() : "," + rootFields)
        .toUtf8();
}

// Serialises the document into memory. EXPECT_TRUE is used here because gtest's fatal assertions
// only compile in void functions; on failure, whatever bytes were written are still returned.
QByteArray fileOf(const ProjectDocument& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writeProjectFile(buffer, doc));
    return bytes;
}

// Numbers beyond what any part of the editor writes are brought within it; values inside stay.
TEST(ProjectReader, HostileValuesAreBroughtWithinWhatTheEditorWrites)
{
    // One clamping case: a layer JSON fragment, a getter for the field it sets, and the value the
    // reader must produce.
    struct Case {
        const char* fields; // layer fields
        std::function<double(const Layer&)> read;
        double expected;
    };
    // Turns a pointer to any double member of LayerFx into a getter, so the effect cases need no
    // lambda each.
    auto fx = [](double LayerFx::*f) { return [f](const Layer& l) { return l.fx.*f; }; };
    const Case cases[] = {
        {R"("opacity":7)", [](const Layer& l) { return l.opacity; }, 1},
        {R"("opacity":-3)", [](const Layer& l) { return l.opacity; }, 0},
        {R"("opacity":0.25)", [](const Layer& l) { return l.opacity; }, 0.25},
        {R"("x":1e300)", [](const Layer& l) { return l.x; }, 64000},
        {R"("y":-1e999)", [](const Layer& l) { return l.y; }, -64000},
        {R"("x":-2500.5)", [](const Layer& l) { return l.x; }, -2500.5},
        {R"("fx":{"shadowBlur":10000000})", fx(&LayerFx::shadowBlur), 60},
        {R"("fx":{"shadowBlur":-5})", fx(&LayerFx::shadowBlur), 0},
        {R"("fx":{"shadowBlur":60})", fx(&LayerFx::shadowBlur), 60},
        {R"("fx":{"shadowOpacity":250})", fx(&LayerFx::shadowOpacity), 100},
        {R"("fx":{"shadowX":500})", fx(&LayerFx::shadowX), 50},
        {R"("fx":{"shadowY":100})", fx(&LayerFx::shadowY), 60},
        {R"("fx":{"shadowY":-100})", fx(&LayerFx::shadowY), -50},
        {R"("fx":{"outlineSize":1e6})", fx(&LayerFx::outlineSize), 20},
        {R"("fx":{"brightness":-1000})", fx(&LayerFx::brightness), -100},
        {R"("fx":{"contrast":400})", fx(&LayerFx::contrast), 100},
        {R"("fx":{"saturation":-37.5})", fx(&LayerFx::saturation), -37.5},
        {R"("fx":{"rotate":270})", fx(&LayerFx::rotate), -90},
        {R"("fx":{"rotate":-540})", fx(&LayerFx::rotate), 180},
        {R"("fx":{"rotate":-180})", fx(&LayerFx::rotate), -180},
        {R"("fx":{"rotate":1e999})", fx(&LayerFx::rotate), 0},
        {R"("fx":{"scale":0})", fx(&LayerFx::scale), 1},
        {R"("fx":{"scale":4500})", fx(&LayerFx::scale), 4500},
        // The 4 x 3 layer may span 64000 pixels: 1.6 million percent, no more.
        {R"("fx":{"scale":1e9})", fx(&LayerFx::scale), 1.6e6},
        {R"("fx":{"colorTintStrength":1e5})", fx(&LayerFx::colorTintStrength), 100},
        {R"("fx":{"edgeSoftness":-1})", fx(&LayerFx::edgeSoftness), 0},
        {R"("fx":{"defringe":1e9})", fx(&LayerFx::defringe), 100},
        {R"("fx":{"innerGlow":1000})", fx(&LayerFx::innerGlow), 100},
    };
    // Every case uses the same 4 x 3 layer. Its size matters to the scale cap: 4 px at 1.6e6 %
    // spans 64000 px. Rotations wrap into the range -180 to 180, so 270 becomes -90 and -540
    // becomes 180.
    const QString data = pngUrl(patternSurface(4, 3, Alpha::Opaque));
    for (const Case& c : cases) {
        const auto loaded = readProjectBytes(oneLayerFile(c.fields, data));
        ASSERT_TRUE(loaded) << c.fields << ": " << loaded.error().message;
        // Exact equality on doubles holds because every expected value is either the input itself
        // or a bound.
        EXPECT_EQ(c.read(loaded->layers[0]), c.expected) << c.fields;
    }

    // A larger layer reaches that span sooner, but Scale Layer's 5000 % always stays.
    const auto wide = readProjectBytes(oneLayerFile(R"("fx":{"scale":1e9})", pngUrl(patternSurface(200, 2, Alpha::Opaque))));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->layers[0].fx.scale, 32000);
    const auto huge = readProjectBytes(oneLayerFile(R"("fx":{"scale":1e9})", pngUrl(patternSurface(2000, 2, Alpha::Opaque))));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->layers[0].fx.scale, 5000);
}

TEST(ProjectReader, ColoursNamesAndTheActiveLayerAreKeptUsable)
{
    const QString data = pngUrl(patternSurface(4, 3, Alpha::Opaque));
    // Each field is bad in its own way. A named colour, a non-hex digit and an eight-digit colour
    // with alpha are refused, and the blend mode is unknown. Index 99 is out of range for a single
    // layer.
    const auto loaded = readProjectBytes(oneLayerFile(
        R"("fx":{"shadowColor":"red","outlineColor":"#12345G","colorTint":"#ABCDEF","innerGlowColor":"#abcdef00"},"blendMode":"nonsense")",
        data, R"("activeIdx":99)"));
    ASSERT_TRUE(loaded) << loaded.error().message;
    const LayerFx& fx = loaded->layers[0].fx;
    // Refused colours fall back per field: black for shadow and inner glow, white for outline. A
    // valid colour keeps the case it was written in.
    EXPECT_EQ(fx.shadowColor, "#000000");
    EXPECT_EQ(fx.outlineColor, "#ffffff");
    EXPECT_EQ(fx.colorTint, "#ABCDEF");
    EXPECT_EQ(fx.innerGlowColor, "#000000");
    EXPECT_EQ(loaded->layers[0].blendMode, CompositeOp::SourceOver);
    EXPECT_EQ(loaded->activeIdx, 0);
    // Dereferenced without a check: a negative index must not make the whole file fail.
    EXPECT_EQ(readProjectBytes(oneLayerFile({}, data, R"("activeIdx":-4)"))->activeIdx, 0);

    // A name of 100,000 characters keeps 255, never half of a character made of two.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString longName = QString(254, 'a') + emoji + QString(100000, 'b');
    const auto named = readProjectBytes(oneLayerFile(R"("name":")" + longName + "\"", data));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->layers[0].name, QString(254, 'a') + emoji);
    EXPECT_EQ(cappedLayerName(QString(300, 'z')).size(), 255);
    EXPECT_EQ(cappedLayerName(QString(254, 'z') + emoji), QString(254, 'z') + emoji);
    EXPECT_EQ(cappedLayerName("Logo"), "Logo");
}

TEST(ProjectReader, LayerDataIsTakenOnlyFromPngJpegAndWebP)
{
    const Surface photo = patternSurface(24, 16, Alpha::Opaque);
    const QByteArray png = *encodeImage(photo, ImageFormat::Png);
    const QByteArray jpeg = *encodeImage(photo, ImageFormat::Jpeg, 0.9);
    const QByteArray webp = *encodeImage(photo, ImageFormat::WebP, 0.9);
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="16"><rect width="24" height="16"/></svg>)";
    struct Case {
        const char* name;
        QString url;
        // Points at the bytes the layer must decode like, so JPEG and WebP are compared with their
        // own lossy decode, not with the photo.
        const QByteArray* decodesAs; // null: refused
    };
    // The type in the URL is matched without regard to case, and must be PNG, JPEG or WebP. The
    // bytes are judged by their content: PNG under a JPEG type loads, while SVG under a PNG type
    // is refused. Percent-encoded data without base64 is accepted too.
    const Case cases[] = {
        {"png", toDataUrl("image/png", png), &png},
        {"jpeg", toDataUrl("image/jpeg", jpeg), &jpeg},
        {"webp", toDataUrl("image/webp", webp), &webp},
        {"png bytes called jpeg", toDataUrl("image/jpeg", png), &png},
        {"upper-case type", toDataUrl("IMAGE/PNG", png), &png},
        {"svg", toDataUrl("image/svg+xml", svg), nullptr},
        {"svg called png", toDataUrl("image/png", svg), nullptr},
        {"jpeg called html", toDataUrl("text/html", jpeg), nullptr},
        {"gif type", toDataUrl("image/gif", png), nullptr},
        {"no type", toDataUrl("", png), nullptr},
        {"not base64", "data:image/png," + QString::fromLatin1(png.toPercentEncoding()), &png},
    };
    for (const Case& c : cases) {
        const auto loaded = readProjectBytes(oneLayerFile({}, c.url));
        // A refused image fails the whole read instead of giving an empty layer.
        ASSERT_EQ(bool(loaded), c.decodesAs != nullptr) << c.name;
        if (loaded) {
            EXPECT_TRUE(surfacesMatch(loaded->layers[0].canvas, *decodeImage(*c.decodesAs))) << c.name;
        }
    }
}

TEST(ProjectReader, AFileFromANewerVersionOpensWithAWarning)
{
    const QString data = pngUrl(patternSurface(4, 3, Alpha::Opaque));
    struct Case {
        const char* root;
        bool warns;
    };
    // Only a number above 3 warns, fractions included. A missing version or the string "4" reads
    // with no warning, and every case still loads.
    for (const Case& c : {Case{R"("version":4)", true}, Case{R"("version":3.5)", true}, Case{R"("version":3)", false},
                          Case{R"("version":1)", false}, Case{"", false}, Case{R"("version":"4")", false}}) {
        const auto loaded = readProjectBytes(oneLayerFile({}, data, c.root));
        ASSERT_TRUE(loaded) << c.root;
        EXPECT_EQ(!loaded->warning.isEmpty(), c.warns) << c.root;
    }
}

// Four 300 x 200 layers. Odd layers have varying alpha and layer 1 has a mask. The names carry an
// accent, quotes, a slash, a backslash and a character outside the BMP, so the writer has to
// escape them.
ProjectDocument severalLayers()
{
    ProjectDocument doc;
    doc.docW = 300;
    doc.docH = 200;
    for (int i = 0; i < 4; ++i) {
        Layer layer("L" + QString::number(i), 300, 200);
        layer.canvas = patternSurface(300, 200, i % 2 ? Alpha::Varying : Alpha::Opaque);
        if (i == 1)
            layer.mask = patternSurface(300, 200, Alpha::Opaque);
        layer.fx.shadowBlur = 12;
        layer.name = QString::fromUtf8("caf\u00e9 \"quoted\" / \\ \U0001F600 ") + QString::number(i);
        doc.layers.push_back(layer);
    }
    doc.activeIdx = 2;
    return doc;
}

// Compares everything the writer stores, masks included. ASSERT_EQ on the layer counts stops the
// test before the loop could index past the shorter list.
void expectSameDocument(const ProjectDocument& a, const ProjectDocument& b, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(a.docW, b.docW);
    EXPECT_EQ(a.docH, b.docH);
    EXPECT_EQ(a.activeIdx, b.activeIdx);
    ASSERT_EQ(a.layers.size(), b.layers.size());
    for (size_t i = 0; i < a.layers.size(); ++i) {
        const Layer& x = a.layers[i];
        const Layer& y = b.layers[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.visible, y.visible);
        EXPECT_EQ(x.opacity, y.opacity);
        EXPECT_EQ(x.blendMode, y.blendMode);
        EXPECT_EQ(QPointF(x.x, x.y), QPointF(y.x, y.y));
        EXPECT_EQ(x.fx, y.fx);
        EXPECT_TRUE(surfacesMatch(x.canvas, y.canvas));
        ASSERT_EQ(x.mask.has_value(), y.mask.has_value());
        if (x.mask) {
            EXPECT_TRUE(surfacesMatch(*x.mask, *y.mask));
        }
    }
}

// What is read does not depend on how the JSON is laid out: white space, key order, escapes and
// unknown keys, as other writers produce them, give the same document as our compact form.
TEST(ProjectReader, ReadsTheSameWhateverTheLayout)
{
    const ProjectDocument doc = severalLayers();
    // First the round trip itself: what was written reads back as the original document.
    const QByteArray compact = fileOf(doc);
    const auto expected = readProjectBytes(compact);
    ASSERT_TRUE(expected) << expected.error().message;
    expectSameDocument(*expected, doc, "compact");

    // Qt's own writer, indented, with its key order (alphabetical) and escapes.
    QJsonObject root = QJsonDocument::fromJson(compact).object();
    // An unknown key holding nested values of mixed types must be skipped without effect.
    root.insert("comment", QJsonObject{{"nested", QJsonArray{1, "two", QJsonValue::Null}}});
    const QByteArray indented = QJsonDocument(root).toJson(QJsonDocument::Indented);
    const auto fromIndented = readProjectBytes(indented);
    ASSERT_TRUE(fromIndented) << fromIndented.error().message;
    expectSameDocument(*fromIndented, *expected, "indented");

    // Slashes escaped inside the base64 text, as some writers do, and data wrapped in lines.
    QByteArray escaped = compact;
    // "\/" is a legal JSON escape for a slash. It lands inside "image/png", inside the base64 text
    // and inside names, and each must decode back to a plain slash.
    escaped.replace("/", "\\/");
    // Puts an escaped newline inside the base64 text, which the decoder must skip.
    escaped.replace("AAAA", "AA\\nAA");
    const auto fromEscaped = readProjectBytes(escaped);
    ASSERT_TRUE(fromEscaped) << fromEscaped.error().message;
    expectSameDocument(*fromEscaped, *expected, "escaped");
}

TEST(ProjectReader, EveryCutOfAFileIsRefused)
{
    const QByteArray whole = fileOf(severalLayers());
    ASSERT_TRUE(readProjectBytes(whole));
    // 59 prefixes spread evenly over the file; for a 6000-byte file, i = 1 cuts at 100 bytes. Each
    // of them must fail, never give a partial document.
    for (int i = 1; i < 60; ++i) {
        const qsizetype cut = whole.size() * i / 60;
        EXPECT_FALSE(readProjectBytes(whole.left(cut))) << "cut at " << cut << " of " << whole.size();
    }
    // The shortest prefix, and losses of only the closing bytes, which a reader that stops at the
    // last layer might miss.
    for (const qsizetype cut : {qsizetype(1), whole.size() - 1, whole.size() - 2})
        EXPECT_FALSE(readProjectBytes(whole.left(cut))) << "cut at " << cut;

    QTemporaryDir dir;
    QFile file(dir.filePath("cut.tcm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(whole.left(whole.size() * 2 / 3));
    file.close();
    const auto loaded = readProjectFile(file.fileName());
    ASSERT_FALSE(loaded);
    // Reading from disk reports a truncated file with the general loading error, not a parser
    // message.
    EXPECT_EQ(loaded.error().message, kErrorLoadingProject);
}

// Images larger than the blocks the reader passes on, in every format a layer may use.
TEST(ProjectReader, LargeImagesStreamThroughIntact)
{
    ProjectDocument doc;
    doc.docW = 1500;
    doc.docH = 1000;
    Layer noisy("Noise", 1500, 1000);
    {
        Surface s(1500, 1000);
        uint32_t* p = s.bits();
        uint32_t seed = 12345;
        // A fixed linear congruential sequence gives noise that PNG cannot shrink, and the same
        // noise on every run. OR-ing in 1 makes each alpha odd, so never 0.
        for (int i = 0; i < 1500 * 1000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            p[i] = premultiply(uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed >> 4 | 1));
        }
        noisy.canvas = s;
    }
    doc.layers.push_back(noisy);
    const QByteArray png = *encodeImage(noisy.canvas, ImageFormat::Png);
    // More than 3 MiB of PNG, so the data has to come through in several blocks.
    ASSERT_GT(png.size(), 3 << 20);
    QTemporaryDir dir;
    const QString path = dir.filePath("big.tcm");
    ASSERT_TRUE(writeProjectFile(path, doc));

    std::vector<double> progress;
    const auto loaded = readProjectFile(path, [&](double f) { progress.push_back(f); });
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_TRUE(surfacesMatch(loaded->layers[0].canvas, noisy.canvas));
    ASSERT_FALSE(progress.empty());
    // Progress never goes back, starts at or above 0 and ends at exactly 1.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);

    // Cancelled at once, or once under way: no document, and the workers are gone.
    for (int after : {0, 1}) {
        int asked = 0;
        const auto cancelled = readProjectFile(path, {}, [&] { return asked++ >= after; });
        ASSERT_FALSE(cancelled);
        EXPECT_EQ(cancelled.error().message, kLoadingCancelled);
    }
}

} // namespace
} // namespace tc
