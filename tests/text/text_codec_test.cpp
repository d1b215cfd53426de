/*
 * Checks the text record codec in three ways. A full record and a text-only record must compare
 * equal after being written to JSON and read back. Reading hand-written JSON clamps numbers into
 * their controls' ranges, replaces unknown names and wrong types with defaults, and drops masks it
 * refuses. Text is cut to a code-point limit, and a record without usable text is refused. Text
 * layers in a project file must come out the same from concurrent writers, and a refused record
 * must still leave its layer.
 */
#include "text/text_codec.h"
#include "text/text_engine.h"

#include "io/project_file.h"

#include <QBuffer>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace tc {
namespace {

// Gives each field this test exercises a non-default value, including an astral character, nested
// effect structs, two outlines and one shadow, and the underscore-prefixed render fields, so the
// round trip compares all of them.
TextData everything()
{
    TextData t;
    t.text = QString::fromUtf8("Two\nlines \U0001F600");
    t.font = "Lobster";
    t.size = 72;
    t.bold = true;
    t.italic = true;
    t.color = "#112233";
    t.align = TextAlignment::Right;
    t.lineHeight = 150;
    t.letterSpacing = -3;
    t.underline = true;
    t.strikethrough = true;
    t.warp = TextWarp::Squeeze;
    t.warpAmount = -40;
    t.fill = TextFill{TextFillType::Linear, "#ffffff", "#ff0000", "#00ff00", 45};
    t.outlines = std::vector<TextOutline>{{4, "#000000"}, {9, "#ffffff"}};
    t.shadows = std::vector<TextShadow>{{3, -3, 5, "#000000", 80}};
    t.glow = TextGlow{true, 20, "#ff00ff", 4};
    t.vertical = true;
    t.textBox = TextBox{300, 120};
    t.bgFill = TextBackground{true, "#ffeb3b", 12, 6, true};
    t.mask = TextMask{true, "data:image/png;base64,iVBORw0KGgo="};
    t.extrusion = TextExtrusion{true, 8, "#333333", ExtrusionAngle::TopLeft};
    t.bevel = TextBevel{true, BevelStyle::Pillow, 3, 2};
    t.innerShadow = TextInnerShadow{true, 0, 2, 4, "#000000"};
    t.strokeWidth = 4;
    t.shadowBlur = 5;
    t._effectPad = 23;
    t._extraTop = 11;
    t.x = 40;
    t.y = -15;
    return t;
}

TEST(TextCodec, RoundTripsEveryField)
{
    TextData plain;
    plain.text = "plain";
    // The text-only record checks that unset optionals stay unset and defaults survive, because
    // equality compares every field.
    for (const TextData& t : {everything(), plain}) {
        const auto back = textDataFromJson(textDataToJson(t).toObject());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, t) << t.text.toStdString();
    }
}

// One parsing case: name becomes the test's suffix, json is read as an object, and check asserts
// on the record that textDataFromJson returns.
struct ReadCase {
    const char* name;
    const char* json;
    std::function<void(const TextData&)> check;
};
class Reading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reading, KeepsFieldsWithinTheirControls)
{
    const auto doc = QJsonDocument::fromJson(GetParam().json);
    ASSERT_TRUE(doc.isObject());
    // Every case has usable text, so the read must succeed before check runs; a refused record
    // would stop the case here.
    const auto t = textDataFromJson(doc.object());
    ASSERT_TRUE(t);
    GetParam().check(*t);
}

// The mask cases keep a mask only for a data URL of an accepted image type: a URL that is not a
// data URL and an SVG data URL are dropped, a WebP one is kept. A record without _effectPad reads
// it as 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reading,
    ::testing::Values(
        ReadCase{"ranges", R"({"text":"a","size":5000,"lineHeight":10,"letterSpacing":-99,"warpAmount":400,"x":1e12})",
                 [](const TextData& t) {
                     // Values past a limit are clamped to that limit rather than refusing the
                     // record: size 5000 reads as 800 and lineHeight 10 reads as 80.
                     EXPECT_EQ(t.size, 800);
                     EXPECT_EQ(t.lineHeight, 80);
                     EXPECT_EQ(t.letterSpacing, -20);
                     EXPECT_EQ(t.warpAmount, 100);
                     EXPECT_EQ(t.x, 1e7);
                 }},
        ReadCase{"effectRanges",
                 R"({"text":"a","outlines":[{"size":900},{"size":-1}],"shadows":[{"offsetX":-500,"blur":1e9,"opacity":300}],
                     "extrusion":{"enabled":true,"depth":500},"bevel":{"depth":99,"softness":-4},
                     "glow":{"enabled":true,"blur":0,"spread":99},"innerShadow":{"x":80,"blur":90}})",
                 [](const TextData& t) {
                     // Each outline and shadow in a list is clamped on its own. A negative size
                     // becomes 0, and an offset keeps its sign (-500 becomes -50).
                     EXPECT_EQ((*t.outlines)[0].size, 50);
                     EXPECT_EQ((*t.outlines)[1].size, 0);
                     EXPECT_EQ((*t.shadows)[0].offsetX, -50);
                     EXPECT_EQ((*t.shadows)[0].blur, 60);
                     EXPECT_EQ((*t.shadows)[0].opacity, 100);
                     EXPECT_EQ(t.extrusion->depth, 30);
                     EXPECT_EQ(t.bevel->depth, 10);
                     EXPECT_EQ(t.bevel->softness, 0);
                     // Glow blur has a floor of 1, so 0 reads as 1; spread is capped at 20.
                     EXPECT_EQ(t.glow.blur, 1);
                     EXPECT_EQ(t.glow.spread, 20);
                     EXPECT_EQ(t.innerShadow->x, 20);
                     EXPECT_EQ(t.innerShadow->blur, 20);
                 }},
        ReadCase{"enumerations", R"({"text":"a","align":"justify","warp":"spiral","fill":{"type":"conic"},
                                     "extrusion":{"angle":"up"},"bevel":{"style":"chiselled"}})",
                 [](const TextData& t) {
                     // Unknown enum names do not fail the read; each falls back to one fixed value
                     // (Left, None, Solid, BottomRight, Raised).
                     EXPECT_EQ(t.align, TextAlignment::Left);
                     EXPECT_EQ(t.warp, TextWarp::None);
                     EXPECT_EQ(t.fill->type, TextFillType::Solid);
                     EXPECT_EQ(t.extrusion->angle, ExtrusionAngle::BottomRight);
                     EXPECT_EQ(t.bevel->style, BevelStyle::Raised);
                 }},
        ReadCase{"colours", R"({"text":"a","color":"red","strokeColor":"#12345","shadowColor":"#ABCDEF"})",
                 [](const TextData& t) {
                     // Colours must be #rrggbb hex. A bad fill colour leaves color unset, a
                     // five-digit stroke colour becomes #000000, and valid hex is lower-cased.
                     EXPECT_FALSE(t.color);
                     EXPECT_EQ(t.strokeColor, "#000000");
                     EXPECT_EQ(t.shadowColor, "#abcdef");
                 }},
        ReadCase{"wrongTypes", R"({"text":"a","size":"big","bold":"yes","outlines":{"size":3},"textBox":[1,2]})",
                 [](const TextData& t) {
                     // A wrong JSON type acts like a missing field: a string size gives the
                     // default 24, a string bold gives false, an object outlines or an array
                     // textBox stays unset.
                     EXPECT_EQ(t.size, 24);
                     EXPECT_FALSE(t.bold);
                     EXPECT_FALSE(t.outlines);
                     EXPECT_FALSE(t.textBox);
                 }},
        ReadCase{"maskImages", R"({"text":"a","mask":{"enabled":true,"imageData":"https://example.com/a.png"}})",
                 [](const TextData& t) { EXPECT_FALSE(t.mask); }},
        ReadCase{"svgMask", R"({"text":"a","mask":{"enabled":true,"imageData":"data:image/svg+xml;base64,PHN2Zy8+"}})",
                 [](const TextData& t) { EXPECT_FALSE(t.mask); }},
        ReadCase{"webpMask", R"({"text":"a","mask":{"enabled":true,"imageData":"data:image/webp;base64,UklGRg=="}})",
                 [](const TextData& t) { EXPECT_TRUE(t.mask); }},
        ReadCase{"missingPadding", R"({"text":"a"})", [](const TextData& t) { EXPECT_EQ(t._effectPad, 10); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Each character here is one code point but two UTF-16 units, so the cut must keep whole surrogate
// pairs: exactly kMaxTextLength code points and twice as many units.
TEST(TextCodec, CutsLongTextsAtCodePointsAndRefusesRecordsWithoutText)
{
    QString longText;
    for (int i = 0; i < kMaxTextLength + 50; ++i)
        longText += QString::fromUtf8("\U0001F600");
    const auto cut = textDataFromJson(QJsonObject{{"text", longText}});
    ASSERT_TRUE(cut);
    EXPECT_EQ(codePointCount(cut->text), kMaxTextLength);
    EXPECT_EQ(cut->text.size(), 2 * kMaxTextLength);
    // Empty text, non-string text and missing text each refuse the whole record instead of
    // producing a layer.
    for (const char* json : {R"({"text":""})", R"({"text":3})", R"({"font":"Arial"})"})
        EXPECT_FALSE(textDataFromJson(QJsonDocument::fromJson(json).object())) << json;
}

TEST(TextCodec, TextLayersTravelInProjectFiles)
{
    // Called before any project bytes are written or read in this test.
    registerTextDataCodec();
    TextData options;
    options.text = "Saved";
    options.font = "DejaVu Sans";
    auto layer = _renderTextLayer(options.text, options);
    ASSERT_TRUE(layer.ok());
    ProjectDocument doc;
    doc.docW = 200;
    doc.docH = 100;
    doc.layers.push_back(std::move(layer.value()));
    // The copy carries the same record, so its "text":"Saved" appears later in the file, after the
    // name "Refused".
    Layer refused = doc.layers.front();
    refused.name = "Refused";
    doc.layers.push_back(refused);

    // Written from several threads at once, as auto-save and a save may do.
    std::vector<QByteArray> outputs(4);
    std::vector<std::thread> writers;
    for (QByteArray& out : outputs)
        writers.emplace_back([&doc, &out] {
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            writeProjectFile(buffer, doc);
        });
    for (std::thread& w : writers)
        w.join();
    // All four writers read the same document concurrently, and their byte-identical output shows
    // the writes neither differ nor disturb one another.
    for (const QByteArray& out : outputs)
        EXPECT_EQ(out, outputs.front());

    // A record the reader refuses leaves a plain layer.
    QByteArray bytes = outputs.front();
    // The last match belongs to the copied layer, as the next assertion checks against the
    // position of "Refused".
    const qsizetype last = bytes.lastIndexOf("\"text\":\"Saved\"");
    ASSERT_GT(last, bytes.indexOf("Refused"));
    // Both strings are 14 bytes long, so the file keeps its length. The record now has empty text,
    // which the codec refuses.
    bytes.replace(last, 14, "\"text\":\"\"     ");
    const auto read = readProjectBytes(bytes);
    ASSERT_TRUE(read.ok()) << read.error().message;
    // Both layers still load. Only the edited layer loses its text record, and the first keeps an
    // equal one.
    ASSERT_EQ(read->layers.size(), 2u);
    ASSERT_TRUE(read->layers[0].textData);
    EXPECT_EQ(*read->layers[0].textData, *doc.layers[0].textData);
    EXPECT_FALSE(read->layers[1].textData);
}

} // namespace
} // namespace tc
