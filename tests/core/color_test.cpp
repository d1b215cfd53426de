#include "core/color.h"
#include "core/font_spec.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(Color, ParsesTheCssFormsTheEditorUses)
{
    struct Case {
        const char* text;
        Rgba expected;
    };
    const Case cases[] = {
        {"#fff", {255, 255, 255, 1.0}},
        {"#FF8844", {255, 136, 68, 1.0}},
        {"  #000000 ", {0, 0, 0, 1.0}},
        {"#ff000080", {255, 0, 0, 128 / 255.0}},
        {"rgba(80,80,255,0.3)", {80, 80, 255, 0.3}},
        {"rgb(10 20 30 / 50%)", {10, 20, 30, 0.5}},
        {"rgb(100%, 0%, 50%)", {255, 0, 128, 1.0}},
        {"hsl(120, 100%, 50%)", {0, 255, 0, 1.0}},
        {"white", {255, 255, 255, 1.0}},
        {"transparent", {0, 0, 0, 0.0}},
    };
    for (const auto& c : cases) {
        const auto got = parseColor(c.text);
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(got->r, c.expected.r) << c.text;
        EXPECT_EQ(got->g, c.expected.g) << c.text;
        EXPECT_EQ(got->b, c.expected.b) << c.text;
        EXPECT_NEAR(got->a, c.expected.a, 1e-9) << c.text;
    }
    for (const char* bad : {"", "#ff", "#12345", "rgb(1,2)", "notacolour", "#gggggg", "rgb(a,b,c)"})
        EXPECT_FALSE(parseColor(bad)) << bad;
}

TEST(Color, PremultipliesAndFormatsHex)
{
    EXPECT_EQ(Rgba({255, 0, 0, 0.5}).premultiplied(), 0x80800000u);
    EXPECT_EQ(Rgba({255, 136, 68, 1.0}).hex(), "#ff8844");
}

TEST(FontSpec, ParsesTheShorthand)
{
    auto f = parseFontSpec("bold 48px Inter, sans-serif");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->weight, 700);
    EXPECT_DOUBLE_EQ(f->sizePx, 48);
    EXPECT_EQ(f->families, (QStringList{"Inter", "sans-serif"}));

    f = parseFontSpec("italic 300 12.5px 'Open Sans'");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->italic);
    EXPECT_EQ(f->weight, 300);
    EXPECT_DOUBLE_EQ(f->sizePx, 12.5);
    EXPECT_EQ(f->families, QStringList{"Open Sans"});

    EXPECT_FALSE(parseFontSpec("Inter"));
    EXPECT_FALSE(parseFontSpec("48px"));
    EXPECT_FALSE(parseFontSpec("heavy 12px serif"));
}

} // namespace
} // namespace tc
