/*
 * Renders text layers in DejaVu Sans and checks their pixels and records. Most tests draw a bold
 * red glyph and draw effects in other colours, so a channel test tells the fill from each effect.
 * inkBox collects the document-space box of the pixels a predicate picks. The tests cover several
 * areas: how older single-effect fields map onto the effect lists, that glyphs stay in place when
 * a rerender changes the padding, that effects are not cut off, shadow order, warps, bevel, inner
 * shadow, image fills, refusal without side effects, and what the layer records about its render.
 */
#include "text/text_engine.h"

#include "io/image_codec.h"
#include "support/pixel_compare.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

using test::rgbaAt;

// A solid red fill makes a strong red channel mark the glyph's own ink, apart from any effect
// drawn in green or blue.
TextData redText(const QString& text = "Hi", double size = 40)
{
    TextData o;
    o.text = text;
    o.font = "DejaVu Sans";
    o.size = size;
    o.bold = true;
    o.fill = TextFill{TextFillType::Solid, "#ff0000"};
    return o;
}

// A failed render is reported as a test failure but returns an empty Layer, so the calling test
// can still run its later checks.
Layer render(const TextData& o)
{
    auto layer = _renderTextLayer(o.text, o);
    EXPECT_TRUE(layer.ok()) << (layer.ok() ? "" : layer.error().message);
    return layer.ok() ? std::move(layer.value()) : Layer();
}

// The box of pixels a test picks, in document pixels.
QRect inkBox(const Layer& layer, const std::function<bool(uint32_t premultiplied)>& pick)
{
    // Each matching pixel adds a 1x1 rect offset by the layer's position. The box stays empty when
    // nothing matches, and the pixel values tested are premultiplied.
    QRect box;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            if (pick(layer.canvas.pixel(x, y)))
                box |= QRect(int(layer.x) + x, int(layer.y) + y, 1, 1);
    return box;
}

bool anyInk(const Layer& layer)
{
    return !inkBox(layer, [](uint32_t p) { return alphaOf(p) > 0; }).isEmpty();
}

// change sets the older fields on a fresh red record, and outlines and shadows are the lists the
// rendered record must hold afterwards.
struct LegacyCase {
    const char* name;
    std::function<void(TextData&)> change;
    std::vector<TextOutline> outlines;
    std::vector<TextShadow> shadows;
};
class OlderRecords : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(OlderRecords, FallBackToTheSingleEffectFields)
{
    TextData o = redText();
    GetParam().change(o);
    const Layer layer = render(o);
    ASSERT_TRUE(layer.textData);
    EXPECT_EQ(*layer.textData->outlines, GetParam().outlines);
    EXPECT_EQ(*layer.textData->shadows, GetParam().shadows);
    // The summaries follow the first entries.
    const auto& rec = *layer.textData;
    // The older single fields are rewritten from the first list entry, and set to 0 when the list
    // is empty.
    EXPECT_EQ(rec.strokeWidth, GetParam().outlines.empty() ? 0 : GetParam().outlines[0].size);
    EXPECT_EQ(rec.shadowBlur, GetParam().shadows.empty() ? 0 : GetParam().shadows[0].blur);
}

// A stroke without a colour gets black. An explicit empty outlines list overrides strokeWidth.
// shadowBlur alone becomes one shadow at offset 2,2 with opacity 100 in shadowColor.
INSTANTIATE_TEST_SUITE_P(
    Cases, OlderRecords,
    ::testing::Values(
        LegacyCase{"strokeWithoutColour", [](TextData& o) { o.strokeWidth = 3; o.strokeColor.clear(); }, {{3, "#000000"}}, {}},
        LegacyCase{"strokeWithColour", [](TextData& o) { o.strokeWidth = 3; o.strokeColor = "#00ff00"; }, {{3, "#00ff00"}}, {}},
        LegacyCase{"listWins", [](TextData& o) { o.strokeWidth = 3; o.outlines = std::vector<TextOutline>{}; }, {}, {}},
        LegacyCase{"shadow", [](TextData& o) { o.shadowBlur = 4; o.shadowColor = "#0000ff"; }, {}, {{2, 2, 4, "#0000ff", 100}}},
        LegacyCase{"nothing", [](TextData&) {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextEngine, OlderStrokeDrawsAnOutlineOfItsSize)
{
    TextData o = redText("I", 60);
    o.strokeWidth = 3;
    o.strokeColor = "#00ff00";
    const Layer layer = render(o);
    // Because the outline is green and the fill is red, each channel above 128 picks out one of
    // them; the outline should reach 3 px (plus or minus 1) past the fill on both sides.
    const QRect red = inkBox(layer, [](uint32_t p) { return redOf(p) > 128; });
    const QRect green = inkBox(layer, [](uint32_t p) { return greenOf(p) > 128; });
    EXPECT_NEAR(red.left() - green.left(), 3, 1);
    EXPECT_NEAR(green.right() - red.right(), 3, 1);
}

class WarpAmountZero : public ::testing::TestWithParam<TextWarp> {};

TEST_P(WarpAmountZero, RendersLikeFifty)
{
    TextData zero = redText("Warp me");
    zero.warp = GetParam();
    // For each of these warps, an amount of 0 must draw exactly what 50 draws.
    zero.warpAmount = 0;
    TextData fifty = zero;
    fifty.warpAmount = 50;
    EXPECT_TRUE(test::surfacesMatch(render(zero).canvas, render(fifty).canvas));
}

INSTANTIATE_TEST_SUITE_P(Warps, WarpAmountZero,
                         ::testing::Values(TextWarp::Arc, TextWarp::Wave, TextWarp::Bulge, TextWarp::Circle));

struct AnchorCase {
    const char* name;
    std::function<void(TextData&)> change;
};
class Rerender : public ::testing::TestWithParam<AnchorCase> {};

// The red fill's own ink (premultiplied red of at least half) does not move however the padding
// around it changes; the effects are in other colours.
TEST_P(Rerender, KeepsTheGlyphsOnTheSameDocumentPixels)
{
    Layer layer = render(redText("Anchor\nline two"));
    // Moving the layer first shows that inkBox and the rerender work in document coordinates, not
    // surface coordinates.
    layer.x = 100;
    layer.y = 50;
    layer.name = "Title";
    layer.opacity = 0.5;
    auto fill = [](uint32_t p) { return redOf(p) >= 128; };
    const QRect before = inkBox(layer, fill);

    TextData changed = *layer.textData;
    GetParam().change(changed);
    ASSERT_TRUE(rerenderTextLayer(layer, changed).ok());
    // The padding has grown past its default of 10, so the surface changed size; the glyph ink
    // must still cover the same document pixels, and the layer keeps its name and opacity.
    EXPECT_NE(layer.textData->_effectPad, 10);
    EXPECT_EQ(inkBox(layer, fill), before);
    EXPECT_EQ(layer.name, "Title");
    EXPECT_EQ(layer.opacity, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Rerender,
    ::testing::Values(AnchorCase{"glow", [](TextData& o) { o.glow = TextGlow{true, 30, "#0000ff", 5}; }},
                      AnchorCase{"outline", [](TextData& o) { o.outlines = std::vector<TextOutline>{{12, "#00ff00"}}; }},
                      AnchorCase{"shadow", [](TextData& o) { o.shadows = std::vector<TextShadow>{{20, 25, 6, "#0000ff", 100}}; }},
                      AnchorCase{"extrusion", [](TextData& o) {
                                     o.extrusion = TextExtrusion{true, 24, "#0000ff", ExtrusionAngle::TopLeft};
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

class Extrusion : public ::testing::TestWithParam<ExtrusionAngle> {};

TEST_P(Extrusion, IsNotCutAtTheSurfaceEdge)
{
    TextData o = redText("Deep", 60);
    o.outlines = std::vector<TextOutline>{{10, "#00ff00"}};
    // A wide outline plus a deep extrusion, in each direction, must fit inside the surface with a
    // one-pixel clear border.
    o.extrusion = TextExtrusion{true, 30, "#3366ff", GetParam()};
    const Layer layer = render(o);
    const QRect ink = inkBox(layer, [](uint32_t p) { return alphaOf(p) > 0; });
    EXPECT_TRUE(QRect(1, 1, layer.width() - 2, layer.height() - 2).contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height() << " in " << layer.width() << "x"
        << layer.height();
}

INSTANTIATE_TEST_SUITE_P(Angles, Extrusion,
                         ::testing::Values(ExtrusionAngle::BottomRight, ExtrusionAngle::BottomLeft, ExtrusionAngle::TopRight,
                                           ExtrusionAngle::TopLeft, ExtrusionAngle::Bottom, ExtrusionAngle::Right),
                         [](const auto& info) { return std::string(enumName(kExtrusionAngles, info.param)); });

TEST(TextEngine, TheFirstShadowIsDrawnOnTop)
{
    TextData o = redText("I", 60);
    // Both shadows sit 30 px to the right with no blur, so they overlap fully outside the glyph.
    o.shadows = std::vector<TextShadow>{{30, 0, 0, "#00ff00", 100}, {30, 0, 0, "#0000ff", 100}};
    const Layer layer = render(o);
    const QRect glyph = inkBox(layer, [](uint32_t p) { return redOf(p) == 255; });
    // Right of the glyph, where only the shadows reach.
    const auto px = rgbaAt(layer.canvas, glyph.right() + 25, glyph.center().y());
    // The pixel is opaque green, so the first shadow covers the second.
    EXPECT_EQ(px, (std::array<int, 4>{0, 255, 0, 255}));
}

TEST(TextEngine, TheCirclePathRunsAroundTheTopInFlatColours)
{
    for (const double amount : {50.0, -50.0}) {
        TextData o = redText("around the circle", 30);
        o.warp = TextWarp::Circle;
        o.warpAmount = amount;
        o.fill = TextFill{TextFillType::Linear, "#ffffff", "#ff0000", "#0000ff", 45};
        o.glow.enabled = true; // not drawn on the circle
        const Layer layer = render(o);
        // Circle layers are square. For both signs of the amount, the ink is centred within 5% of
        // the width and lies wholly above the centre.
        ASSERT_EQ(layer.width(), layer.height());
        const QRect ink = inkBox(layer, [](uint32_t p) { return alphaOf(p) > 0; });
        const double centre = layer.width() / 2.0;
        EXPECT_NEAR(ink.center().x(), centre, layer.width() * 0.05) << amount;
        EXPECT_LT(ink.bottom(), centre) << amount;
        // A gradient fill shows white on the circle, and nothing else is drawn.
        EXPECT_TRUE(inkBox(layer, [](uint32_t p) { return alphaOf(p) == 255 && p != 0xffffffff; }).isEmpty()) << amount;
    }
}

// Brightness of the fill near the top-left and the bottom-right edges of a thick stroke.
std::pair<int, int> edgeLevels(const Layer& layer)
{
    // The glyph box is the box of fully opaque pixels. Each level sums r+g+b at a point 2 px
    // inside the top-left and bottom-right corners.
    const QRect glyph = inkBox(layer, [](uint32_t p) { return alphaOf(p) == 255; });
    auto level = [&](int x, int y) {
        const auto px = rgbaAt(layer.canvas, x, y);
        return px[0] + px[1] + px[2];
    };
    return {level(glyph.left() + 2, glyph.top() + 2), level(glyph.right() - 2, glyph.bottom() - 2)};
}

TEST(TextEngine, BevelLightsTheEdgeFacingItsLight)
{
    for (const BevelStyle style : {BevelStyle::Raised, BevelStyle::Pillow}) {
        TextData o = redText("I", 80);
        // A grey fill lets the light and shade show in all three channels.
        o.fill = TextFill{TextFillType::Solid, "#808080"};
        o.bevel = TextBevel{true, style, 4, 1};
        const auto [topLeft, bottomRight] = edgeLevels(render(o));
        // Raised makes the top-left at least 100 brighter than the bottom-right; Pillow makes the
        // bottom-right at least 100 brighter.
        if (style == BevelStyle::Raised)
            EXPECT_GT(topLeft, bottomRight + 100);
        else
            EXPECT_LT(topLeft + 100, bottomRight);
    }
}

TEST(TextEngine, InnerShadowLiesAlongTheEdgeAwayFromItsOffset)
{
    for (const double y : {4.0, -4.0}) {
        TextData o = redText("I", 80);
        // With blur 0 the shadow stays at the edge; an offset of +4 down shades the bottom edge,
        // and -4 shades the top.
        o.innerShadow = TextInnerShadow{true, 0, y, 0, "#000000"};
        const Layer layer = render(o);
        const QRect glyph = inkBox(layer, [](uint32_t p) { return alphaOf(p) == 255; });
        const int x = glyph.center().x();
        const auto top = rgbaAt(layer.canvas, x, glyph.top() + 1), bottom = rgbaAt(layer.canvas, x, glyph.bottom() - 1);
        const auto middle = rgbaAt(layer.canvas, x, glyph.center().y());
        // The glyph's middle row keeps full red.
        EXPECT_EQ(middle[0], 255) << y;
        // Shadowed at 0.7: red falls to about 77.
        EXPECT_NEAR((y > 0 ? bottom : top)[0], 77, 3) << y;
        EXPECT_EQ((y > 0 ? top : bottom)[0], 255) << y;
    }
}

class ColumnWarp : public ::testing::TestWithParam<std::pair<TextWarp, double>> {};

TEST_P(ColumnWarp, ArcAndArchKeepTheWholeText)
{
    // Three lines at size 80, with the amount at either extreme, for arc and arch.
    TextData o = redText("Tall\ntext\nblock", 80);
    o.warp = GetParam().first;
    o.warpAmount = GetParam().second;
    const Layer flat = render(redText("Tall\ntext\nblock", 80));
    const Layer layer = render(o);
    // These warps keep the flat width, add at least 150 px of height, and must not let ink reach
    // the top or bottom row.
    EXPECT_EQ(layer.width(), flat.width());
    EXPECT_GE(layer.height(), flat.height() + 150);
    const QRect ink = inkBox(layer, [](uint32_t p) { return alphaOf(p) > 0; });
    EXPECT_GT(ink.top(), 0);
    EXPECT_LT(ink.bottom(), layer.height() - 1);
}

INSTANTIATE_TEST_SUITE_P(Warps, ColumnWarp,
                         ::testing::Values(std::pair{TextWarp::Arc, 100.0}, std::pair{TextWarp::Arc, -100.0},
                                           std::pair{TextWarp::Arch, 100.0}, std::pair{TextWarp::Arch, -100.0}));

// The data URL's type label comes from mime, not from the format the bytes were saved in, so a
// case can give a mismatched label.
QString dataUrlOf(const QImage& image, const char* format, const char* mime)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QString("data:%1;base64,").arg(mime) + QString::fromLatin1(bytes.toBase64());
}

TEST(TextEngine, ImageFillTakesPngJpegAndWebPDataUrlsOnly)
{
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    struct Case {
        QString url;
        bool drawn;
    };
    // Expected results: PNG and JPEG fill the glyph blue; GIF, an unusable payload and PNG bytes
    // labelled image/jpeg leave it red. The tolerance of 3 allows for JPEG loss.
    for (const Case& c : {Case{dataUrlOf(blue, "PNG", "image/png"), true}, Case{dataUrlOf(blue, "JPEG", "image/jpeg"), true},
                          Case{dataUrlOf(blue, "GIF", "image/gif"), false}, Case{"data:image/png;base64,bm90IGFuIGltYWdl", false},
                          Case{dataUrlOf(blue, "PNG", "image/jpeg"), false}}) {
        TextData o = redText("I", 60);
        o.mask = TextMask{true, c.url};
        const Layer layer = render(o);
        const QRect glyph = inkBox(layer, [](uint32_t p) { return alphaOf(p) == 255; });
        const auto px = rgbaAt(layer.canvas, glyph.center().x(), glyph.center().y());
        EXPECT_TRUE(test::rgbaNear(px, c.drawn ? std::array<int, 4>{0, 0, 255, 255} : std::array<int, 4>{255, 0, 0, 255}, 3))
            << c.url.left(30).toStdString();
    }
}

TEST(TextEngine, RefusesWhatItCannotDrawAndLeavesTheLayerAlone)
{
    // Empty text and a 400-character line at size 800 both fail.
    EXPECT_FALSE(_renderTextLayer("", redText()).ok());
    TextData huge = redText(QString(400, 'W'), 800);
    EXPECT_FALSE(_renderTextLayer(huge.text, huge).ok());

    Layer layer = render(redText("Stay"));
    layer.x = 7;
    // A copy taken to check afterwards that the failed rerender neither replaced nor wrote into
    // the layer's pixels.
    const Surface before = layer.canvas;
    EXPECT_FALSE(rerenderTextLayer(layer, huge).ok());
    EXPECT_TRUE(layer.canvas.sharesPixelsWith(before));
    // The position and the record stay as they were before the failed call.
    EXPECT_EQ(layer.x, 7);
    EXPECT_EQ(layer.textData->text, "Stay");
}

TEST(TextEngine, TheLayerRecordsItsRender)
{
    TextData o = redText("A long title that is cut", 40);
    o.x = 12;
    o.y = 34;
    o.underline = true;
    const Layer layer = render(o);
    // The name is "Text: " plus the first 16 characters of the text.
    EXPECT_EQ(layer.name, "Text: A long title tha");
    // The layer sits at 0 even though the record keeps x 12 and y 34.
    EXPECT_EQ(layer.x, 0);
    ASSERT_TRUE(layer.textData);
    const TextData& rec = *layer.textData;
    EXPECT_EQ(rec.text, o.text);
    // With a solid fill, color records the fill's colour.
    EXPECT_EQ(rec.color, "#ff0000");
    EXPECT_EQ(rec.x, 12);
    EXPECT_EQ(rec.y, 34);
    // With no effects the padding is 10, and _extraTop records a positive top margin.
    EXPECT_EQ(rec._effectPad, 10);
    EXPECT_GT(rec._extraTop, 0);
    EXPECT_TRUE(anyInk(layer));
    // A gradient keeps the colour the record had, white when it had none.
    TextData gradient = redText();
    gradient.fill = TextFill{TextFillType::Radial};
    EXPECT_EQ(render(gradient).textData->color, "#ffffff");
    gradient.color = "#123456";
    EXPECT_EQ(render(gradient).textData->color, "#123456");
}

} // namespace
} // namespace tc
