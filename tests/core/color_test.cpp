/*
 * Checks the colour and font parsers, the colour conversion helpers, palette extraction and
 * export, and how the editor state keeps working colours and palette data. The first tests call
 * free functions directly with literal inputs. The later ones build a document through
 * EditorFixture, drive state functions, and read the results back from state fields and from the
 * change counts that the fixture's hooks record. Palette extraction is fed solid surfaces drawn
 * with Canvas2D, so the expected swatches are known exactly.
 */
#include "core/color.h"
#include "core/font_spec.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(Color, ParsesTheCssFormsTheEditorUses)
{
    struct Case {
        const char* text;
        Rgba expected;
    };
    // 128 / 255.0 is the eight-bit alpha of "#ff000080". "rgb(100%, 0%, 50%)" expects blue 128
    // because 50% of 255 is 127.5, rounded up. The three hue forms 0.5turn, 200grad and about pi
    // radians are all 180 degrees, which is cyan at full saturation and half lightness. "none"
    // reads as zero.
    const Case cases[] = {
        {"#fff", {255, 255, 255, 1.0}},
        {"#FF8844", {255, 136, 68, 1.0}},
        {"  #000000 ", {0, 0, 0, 1.0}},
        {"#ff000080", {255, 0, 0, 128 / 255.0}},
        {"rgba(80,80,255,0.3)", {80, 80, 255, 0.3}},
        {"rgb(10 20 30 / 50%)", {10, 20, 30, 0.5}},
        {"rgb(100%, 0%, 50%)", {255, 0, 128, 1.0}},
        {"hsl(120, 100%, 50%)", {0, 255, 0, 1.0}},
        {"hsl(0.5turn 100% 50%)", {0, 255, 255, 1.0}},
        {"hsl(200grad, 100%, 50%)", {0, 255, 255, 1.0}},
        {"hsl(3.14159265rad 100% 50%)", {0, 255, 255, 1.0}},
        {"rgb(none 255 none)", {0, 255, 0, 1.0}},
        {"white", {255, 255, 255, 1.0}},
        {"transparent", {0, 0, 0, 0.0}},
    };
    // Colour channels must match exactly, while alpha is compared within 1e-9 because fractional
    // alphas such as 0.3 are doubles.
    for (const auto& c : cases) {
        const auto got = parseColor(c.text);
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(got->r, c.expected.r) << c.text;
        EXPECT_EQ(got->g, c.expected.g) << c.text;
        EXPECT_EQ(got->b, c.expected.b) << c.text;
        EXPECT_NEAR(got->a, c.expected.a, 1e-9) << c.text;
    }
    // The rejected inputs cover empty text, two- and five-digit hex, rgb with two components, an
    // unknown name, non-hex digits and non-numeric components.
    for (const char* bad : {"", "#ff", "#12345", "rgb(1,2)", "notacolour", "#gggggg", "rgb(a,b,c)"})
        EXPECT_FALSE(parseColor(bad)) << bad;
}

TEST(Color, PremultipliesAndFormatsHex)
{
    // Red at half alpha premultiplies to 127.5, rounded to 0x80. With alpha 0x80 in the top byte
    // and zero green and blue, the word reads 0x80800000.
    EXPECT_EQ(Rgba({255, 0, 0, 0.5}).premultiplied(), 0x80800000u);
    // For this opaque colour hex() writes lower-case digits with no alpha pair.
    EXPECT_EQ(Rgba({255, 136, 68, 1.0}).hex(), "#ff8844");
}

TEST(FontSpec, ParsesTheShorthand)
{
    // The keyword bold maps to weight 700, and the comma-separated family list is split with the
    // surrounding spaces dropped.
    auto f = parseFontSpec("bold 48px Inter, sans-serif");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->weight, 700);
    EXPECT_DOUBLE_EQ(f->sizePx, 48);
    EXPECT_EQ(f->families, (QStringList{"Inter", "sans-serif"}));

    // A quoted family name comes back without its quotes.
    f = parseFontSpec("italic 300 12.5px 'Open Sans'");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->italic);
    EXPECT_EQ(f->weight, 300);
    EXPECT_DOUBLE_EQ(f->sizePx, 12.5);
    EXPECT_EQ(f->families, QStringList{"Open Sans"});

    // The keyword lighter resolves to 100 here, and the px unit is matched in any case.
    f = parseFontSpec("lighter 48PX serif");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->weight, 100);
    EXPECT_DOUBLE_EQ(f->sizePx, 48);

    // A spec is rejected when it lacks a size, lacks a family, or holds a word that is not a known
    // weight or style.
    EXPECT_FALSE(parseFontSpec("Inter"));
    EXPECT_FALSE(parseFontSpec("48px"));
    EXPECT_FALSE(parseFontSpec("heavy 12px serif"));
}

} // namespace
} // namespace tc

#include "core/palette.h"
#include "core/canvas2d.h"
#include "core/editor_state.h"
#include "support/editor_fixture.h"

namespace tc {
namespace {

TEST(ColorHelpers, ConversionsRoundTrip)
{
    // Channels are rounded and clamped before formatting: 136.4 becomes 136 (0x88) and -3 becomes
    // 0.
    EXPECT_EQ(rgbToHex(255, 136.4, -3), "#ff8800");
    EXPECT_EQ(hexToRgb("#FF8800"), (Rgb8{255, 136, 0}));
    // hexToRgb accepts only the six-digit form, unlike parseColor, which also takes three digits.
    EXPECT_FALSE(hexToRgb("#f80"));
    EXPECT_EQ(hsbToRgb(0, 1, 1), (Rgb8{255, 0, 0}));
    // Hue is a fraction of a turn, so 1/3 is 120 degrees, which is pure green.
    EXPECT_EQ(hsbToRgb(1.0 / 3, 1, 1), (Rgb8{0, 255, 0}));
    // Brightness 0.5 gives a maximum of 127.5, rounded to 128. Saturation 0.5 puts the minimum at
    // half of that, 64. Hue 0.5 makes green and blue the high channels.
    EXPECT_EQ(hsbToRgb(0.5, 0.5, 0.5), (Rgb8{64, 128, 128}));
    // A grey has neither hue nor saturation, and both come back as zero.
    const Hsb grey = rgbToHsb(128, 128, 128);
    EXPECT_EQ(grey.h, 0);
    EXPECT_EQ(grey.s, 0);
    // Every combination of these channels must survive rgbToHsb followed by hsbToRgb unchanged, so
    // the two conversions round consistently.
    for (int r : {0, 17, 128, 255})
        for (int g : {0, 64, 200})
            for (int b : {3, 99, 255}) {
                const Hsb h = rgbToHsb(r, g, b);
                EXPECT_EQ(hsbToRgb(h.h, h.s, h.b), (Rgb8{r, g, b}));
            }
}

// Builds a 200 x 200 picture of one background colour, plus an optional spotSize square of a
// second colour at the top-left. A null spot leaves the picture flat.
Surface paletteFixture(const char* background, const char* spot, int spotSize)
{
    Surface s(200, 200);
    Canvas2D c(s);
    c.setFillStyle(background);
    c.fillRect(0, 0, 200, 200);
    if (spot) {
        c.setFillStyle(spot);
        c.fillRect(0, 0, spotSize, spotSize);
    }
    return s;
}

TEST(Palette, FlatImageGivesOneSwatchAndVividColourLeads)
{
    // A one-colour picture yields exactly one swatch.
    auto flat = extractPalette(paletteFixture("#336699", nullptr, 0));
    ASSERT_EQ(flat.colors.size(), 1u);
    EXPECT_EQ(flat.colors[0], "#336699");

    // A small vivid red patch on a large grey field scores higher than the grey.
    auto mixed = extractPalette(paletteFixture("#808080", "#ff0000", 60));
    // The red square covers 3600 of the 40000 pixels, yet it ranks ahead of the grey.
    ASSERT_EQ(mixed.colors.size(), 2u);
    EXPECT_EQ(mixed.colors[0], "#ff0000");
    EXPECT_EQ(mixed.colors[1], "#808080");

    // A null surface and a fully transparent one each give their own error instead of colours.
    EXPECT_EQ(extractPalette(Surface()).error, "No image yet");
    EXPECT_EQ(extractPalette(Surface(10, 10)).error, "Image is empty");
}

TEST(Palette, CodeFormatsAndSavedList)
{
    const std::vector<QString> colors{"#ff8800", "#112233"};
    // Every format upper-cases the hex digits and numbers the entries from 1 in list order.
    EXPECT_EQ(paletteAsCode(colors, PaletteCodeFormat::HexList), "#FF8800, #112233");
    EXPECT_EQ(paletteAsCode(colors, PaletteCodeFormat::CssVariables), ":root {\n  --color-1: #FF8800;\n  --color-2: #112233;\n}");
    EXPECT_EQ(paletteAsCode(colors, PaletteCodeFormat::Tailwind), "colors: {\n  'palette-1': '#FF8800',\n  'palette-2': '#112233',\n}");
    EXPECT_EQ(paletteAsCode(colors, PaletteCodeFormat::Json), "[\n  \"#FF8800\",\n  \"#112233\"\n]");
    // Adding 26 palettes to a list that keeps at most 25 puts each new one first and drops the
    // oldest. P25 therefore leads, P0 is gone and P1 is last.
    QJsonArray list;
    for (int i = 0; i < 26; ++i)
        list = addSavedPalette(list, "P" + QString::number(i), colors, i);
    ASSERT_EQ(list.size(), 25);
    EXPECT_EQ(list.first().toObject()["name"].toString(), "P25");
    EXPECT_EQ(list.last().toObject()["name"].toString(), "P1");
    // Two colours render to a 600 x 160 image.
    EXPECT_EQ(renderPaletteImage(colors).size(), QSize(600, 160));
}

// Reuses the editor fixture, which provides state and hooks.
class WorkingColours : public test::EditorFixture {};

TEST_F(WorkingColours, PickerDragsKeepTheirHueThroughGreysAndAnnounceTheChange)
{
    // Hue 0.5 at full saturation and brightness is cyan.
    setFgColor(state, Hsb{0.5, 1, 1});
    EXPECT_EQ(state.fgColor, "#00ffff");
    // Records the colour-change count so the next step can be shown to announce exactly once.
    const int announced = hooks.count(DocumentChange::Kind::Colors);
    // Dragged to the box's left edge: white, and the hue stays for the next drag.
    setFgColor(state, Hsb{state.hue, -0.2, 1.3});
    // Out-of-range saturation and brightness are clamped to 0 and 1, which gives white, while the
    // stored hue keeps the value passed in.
    EXPECT_EQ(state.fgColor, "#ffffff");
    EXPECT_EQ(state.hue, 0.5);
    EXPECT_EQ(state.sat, 0);
    EXPECT_EQ(state.bright, 1);
    EXPECT_EQ(hooks.count(DocumentChange::Kind::Colors), announced + 1);
    // A grey set by its code has no hue.
    setFgColor(state, "#808080");
    EXPECT_EQ(state.hue, 0);
    // Swapping sets both through their setters: the picker follows the new foreground.
    setBgColor(state, "#0000ff");
    // swapColors must also move the picker: blue's hue is 2/3 of a turn.
    swapColors(state);
    EXPECT_EQ(state.fgColor, "#0000ff");
    EXPECT_EQ(state.bgColor, "#808080");
    EXPECT_DOUBLE_EQ(state.hue, 2.0 / 3);
}

TEST_F(WorkingColours, PaletteStateLivesInTheEditorState)
{
    // Red is 60 x 60 over a 200 x 100 grey ground and is listed first, so extracting from the
    // whole picture sees both colours with red leading.
    Layer ground("Ground", 200, 100), red("Red", 60, 60);
    ground.canvas.fill(0xff808080);
    red.canvas.fill(0xffff0000);
    makeDocument(200, 100, {red, ground});
    EXPECT_EQ(state._paletteMessage, QString::fromUtf8("Click \U0001f3a8 to extract"));
    _extractPalette(state);
    const std::vector<QString> both{"#ff0000", "#808080"};
    EXPECT_EQ(state._lastPalette, both);
    // A successful extraction fills both the kept palette and the displayed grid, and announces a
    // palette change.
    EXPECT_EQ(state._paletteGrid, both);
    EXPECT_GE(hooks.count(DocumentChange::Kind::Palette), 1);

    // Index 1 is the grey ground. Switching the source to the layer re-extracts from that layer
    // alone.
    state.activeLayerIdx = 1;
    togglePaletteSource(state);
    EXPECT_EQ(state._palSource, "layer");
    EXPECT_EQ(state._lastPalette, std::vector<QString>{"#808080"});

    // Hovering previews without touching the palette, twice in a row included; leaving restores.
    const std::vector<QString> saved{"#112233", "#445566"};
    // The second preview replaces the grid but keeps the backup taken by the first, so ending the
    // preview restores the real palette rather than the first preview.
    _previewSaved(state, saved);
    _previewSaved(state, {"#abcdef"});
    EXPECT_EQ(state._paletteGrid, std::vector<QString>{"#abcdef"});
    EXPECT_EQ(state._lastPalette, std::vector<QString>{"#808080"});
    _endPreview(state);
    EXPECT_EQ(state._paletteGrid, std::vector<QString>{"#808080"});
    // Ending a preview clears the backup.
    EXPECT_FALSE(state._lastPaletteBackup);
    // Loading a saved palette makes it the kept palette.
    _loadSaved(state, saved);
    EXPECT_EQ(state._lastPalette, saved);

    // A failed extraction shows its message and keeps the last palette for save and copy.
    state.layers[1].canvas.fill(0);
    _extractPalette(state);
    EXPECT_TRUE(state._paletteGrid.empty());
    EXPECT_EQ(state._paletteMessage, "Image is empty");
    EXPECT_EQ(state._lastPalette, saved);
}

} // namespace
} // namespace tc
