/*
 * Tests for the text styler: status lines and canvas sizes per aspect, export file names, stroke
 * width, arch and mesh warps, image-fill placement and panning, prefill from a text-tool layer
 * record, font loading, and four outputs (add as layer, apply to layer, new document and export).
 * The solid helper gives a red solid-fill setting in a fixed font. The draw helper renders it
 * through _tsRender and fails the test if nothing comes back. inkIn finds where opaque pixels
 * fall, so tests can compare the heights of ink. The output tests share a fixture holding a
 * two-layer 600 × 400 document and an opaque 1200 × 800 picture, which is passed to each output.
 */
#include "generators/text_styler.h"

#include "core/layer_commands.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;

// Fixing the font and the fill means each test changes only the setting it is about.
TextStylerSettings solid(const QString& text = "SUMMER")
{
    TextStylerSettings s;
    s.text = text;
    s.font = "DejaVu Sans";
    s.fillStyle = TsFillStyle::Solid;
    s.color = "#ff0000";
    return s;
}

// _tsRender may return nothing; EXPECT_TRUE records that as a failure, and an empty Surface is
// returned so the test can go on.
Surface draw(const TextStylerSettings& s, QSize canvas = {600, 400})
{
    auto out = _tsRender(s, nullptr, canvas);
    EXPECT_TRUE(out);
    return out ? *out : Surface();
}

// Gives the bounding box of pixels with alpha above 128 inside area, after clipping area to the
// surface; when no pixel qualifies, the result stays a null QRect.
QRect inkIn(const Surface& s, QRect area)
{
    QRect box;
    area &= s.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (alphaOf(s.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The settings for one status line and the exact string expected.
struct StatusCase {
    QString text;
    TsWarp warp;
    double amount;
    TsAspect aspect;
    QString status;
};
class Status : public ::testing::TestWithParam<StatusCase> {};

TEST_P(Status, CountsLinesCharactersAndTheWarp)
{
    const StatusCase c = GetParam();
    TextStylerSettings s;
    s.text = c.text;
    s.warp = c.warp;
    s.warpAmount = c.amount;
    s.aspect = c.aspect;
    EditorState noDocument;
    // A default EditorState has no document, which the Match aspect case depends on.
    EXPECT_EQ(tsStatusText(s, tsCanvasSize(s, noDocument)), c.status);
}

// The warp name shows only when it takes effect: Wave at amount 0 is left out, while Fisheye at a
// negative amount is named. Empty text counts as 9 characters, and the thumbs-up with a skin-tone
// modifier followed by e counts as 3, one per code point rather than per UTF-16 unit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Status,
    ::testing::Values(
        StatusCase{"SUMMER", TsWarp::None, 50, TsAspect::Wide, QString::fromUtf8("1 line · 6 chars · 1200×800")},
        StatusCase{"SUMMER", TsWarp::Arc, 50, TsAspect::Wide, QString::fromUtf8("1 line · 6 chars · 1200×800 · arc")},
        StatusCase{"SUM\nMER", TsWarp::Fisheye, -20, TsAspect::Square,
                   QString::fromUtf8("2 lines · 6 chars · 1200×1200 · fisheye")},
        StatusCase{"SUMMER", TsWarp::Wave, 0, TsAspect::Tall, QString::fromUtf8("1 line · 6 chars · 800×1200")},
        StatusCase{"", TsWarp::None, 50, TsAspect::Banner, QString::fromUtf8("1 line · 9 chars · 1600×800")},
        StatusCase{QString::fromUtf8("\U0001F44D\U0001F3FDe"), TsWarp::None, 50, TsAspect::FullHd,
                   QString::fromUtf8("1 line · 3 chars · 1920×1080")},
        // "Match current doc" without a document takes the Wide size.
        StatusCase{"Hi", TsWarp::None, 50, TsAspect::Match, QString::fromUtf8("1 line · 2 chars · 1200×800")}));

TEST(TextStyler, SuggestsAFileNameFromTheText)
{
    // The cases show lowercasing, a line break becoming a hyphen, punctuation dropped, the
    // accented text reduced to t2024, a fallback stem of text when nothing usable is left, and a
    // 40-letter text cut to 30 characters.
    const std::pair<QString, QString> cases[] = {
        {"SUMMER", "summer-styled.png"},
        {"Hello\nWorld!", "hello-world-styled.png"},
        {"", "text-styled.png"},
        {"!!!", "text-styled.png"},
        {QString::fromUtf8("Été 2024"), "t2024-styled.png"},
        {QString(40, 'A'), QString(30, 'a') + "-styled.png"},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(tsExportFileName(text), name) << text.toStdString();
}

TEST(TextStyler, StrokeWidthKeepsItsSizeAfterTheStretch)
{
    TextStylerSettings s = solid();
    // With outline off and a solid fill there is no stroke at all.
    EXPECT_EQ(tsStrokeWidth(s), 0);
    s.outline = true;
    s.outlineWidth = 6;
    s.stretchX = 2;
    EXPECT_DOUBLE_EQ(tsStrokeWidth(s), 4);
    TextStylerSettings outlineOnly = solid();
    outlineOnly.fillStyle = TsFillStyle::Outline;
    EXPECT_DOUBLE_EQ(tsStrokeWidth(outlineOnly), 7); // max(2, round(200 / 30))
    outlineOnly.size = 40;
    // At size 40 the same rule gives max(2, round(40 / 30)) = max(2, 1) = 2.
    EXPECT_DOUBLE_EQ(tsStrokeWidth(outlineOnly), 2);
}

TEST(TextStyler, ArchBendsTheLineOnACircle)
{
    TextStylerSettings s = solid("MMMMMMM");
    s.size = 80;
    // Ink in the left fifth of the canvas and in its middle sixth.
    auto ends = [](const Surface& pic) { return inkIn(pic, QRect(0, 0, 120, 400)); };
    auto middle = [](const Surface& pic) { return inkIn(pic, QRect(250, 0, 100, 400)); };
    const Surface flat = draw(s);
    EXPECT_NEAR(ends(flat).top(), middle(flat).top(), 1);
    // A positive arch lifts the middle ink more than 80 px above the ends; the negative arch below
    // drops the middle's bottom more than 80 px below theirs.
    s.arch = 100;
    const Surface up = draw(s);
    EXPECT_LT(middle(up).top(), ends(up).top() - 80); // a half circle, its middle highest
    s.arch = -100;
    const Surface down = draw(s);
    EXPECT_GT(middle(down).bottom(), ends(down).bottom() + 80);
}

TEST(TextStyler, WarpAmountZeroLeavesThePictureUnwarped)
{
    TextStylerSettings s = solid();
    const Surface plain = draw(s);
    // Only the amount differs between the two warped renders, so the zero-amount match is what
    // proves amount 0 leaves the picture unwarped.
    s.warp = TsWarp::Bulge;
    s.warpAmount = 0;
    EXPECT_TRUE(test::surfacesMatch(draw(s), plain));
    s.warpAmount = 60;
    EXPECT_FALSE(test::surfacesMatch(draw(s), plain));
}

TEST(TextStyler, MeshWarpsMoveTheDocumentedPoints)
{
    const double a = 0.5;
    auto near = [](QPointF p, QPointF q) { return std::abs(p.x() - q.x()) < 1e-9 && std::abs(p.y() - q.y()) < 1e-9; };
    // Points are in unit-square coordinates with the centre at (0.5, 0.5); Arc lifts the centre by
    // a × 0.22, here 0.11.
    EXPECT_TRUE(near(tsWarpPoint(TsWarp::Arc, {0.5, 0.5}, a), {0.5, 0.5 - a * 0.22}));
    // Arch keeps the bottom middle fixed, and Flag keeps the left edge fixed.
    EXPECT_TRUE(near(tsWarpPoint(TsWarp::Arch, {0.5, 1}, a), {0.5, 1}));
    EXPECT_TRUE(near(tsWarpPoint(TsWarp::Flag, {0, 0.3}, a), {0, 0.3}));
    for (TsWarp w : {TsWarp::Bulge, TsWarp::Pinch, TsWarp::Twist, TsWarp::Fisheye})
        EXPECT_TRUE(near(tsWarpPoint(w, {0.5, 0.5}, a), {0.5, 0.5}));
    // Bulge reaches half the side from the centre; fisheye grows towards the edge.
    EXPECT_TRUE(near(tsWarpPoint(TsWarp::Bulge, {1, 0.5}, a), {1, 0.5}));
    // At (0.75, 0.5), a quarter from the centre, Bulge scales the offset by 1 + 0.5 × 0.5 × 0.35 =
    // 1.0875, giving x = 0.771875, and Fisheye by 1.04375, giving x = 0.7609375.
    EXPECT_TRUE(near(tsWarpPoint(TsWarp::Bulge, {0.75, 0.5}, a), {0.5 + 0.25 * (1 + a * 0.5 * 0.35), 0.5}));
    EXPECT_TRUE(near(tsWarpPoint(TsWarp::Fisheye, {0.75, 0.5}, a), {0.5 + 0.25 * (1 + a * 0.25 * 0.35), 0.5}));
}

TEST(TextStyler, ImageFillPansOnlyWhereThePictureIsLarger)
{
    // A 2000 x 1000 picture on 1200 x 800: scaled to 1600 x 800, wider than the canvas only.
    const QRectF r = tsImagePlacement({2000, 1000}, QSizeF(1200, 800), 1, 100, 0);
    EXPECT_DOUBLE_EQ(r.width(), 1600);
    EXPECT_DOUBLE_EQ(r.x(), -400); // pan 100 shows the right edge
    // A drag of (100, 50) at scale 1 moves the pan in x to −50; y stays 0 because the scaled
    // height of 800 equals the canvas, leaving nothing to pan.
    const QPointF pan = tsPanAfterDrag({0, 0}, {100, 50}, {2000, 1000}, {1200, 800}, 1);
    EXPECT_DOUBLE_EQ(pan.x(), -50);
    EXPECT_DOUBLE_EQ(pan.y(), 0);
    // Starting at −90, a 1000 px drag would overshoot, so the pan stops at −100.
    EXPECT_DOUBLE_EQ(tsPanAfterDrag({-90, 0}, {1000, 0}, {2000, 1000}, {1200, 800}, 1).x(), -100);
}

struct PrefillCase {
    TextWarp warp;
    double amount;
    std::optional<TsWarp> expected; // nothing: the styler's warp stays
    double expectedAmount;
};
class Prefill : public ::testing::TestWithParam<PrefillCase> {};

TEST_P(Prefill, MapsTheTextToolWarp)
{
    TextStylerSettings s;
    s.warp = TsWarp::Wave;
    s.warpAmount = 10;
    TextData t;
    t.text = "Hi";
    t.warp = GetParam().warp;
    t.warpAmount = GetParam().amount;
    EXPECT_EQ(_tsPrefillFromLayer(s, t), GetParam().expected.has_value());
    EXPECT_EQ(s.warp, GetParam().expected.value_or(TsWarp::Wave));
    EXPECT_EQ(s.warpAmount, GetParam().expectedAmount);
}

// Squeeze maps to Pinch and Inflate to Bulge, each keeping its amount; Arc at amount 0 becomes Arc
// at 50; Circle and None are declined, so the return value is false and the styler keeps Wave at
// 10.
INSTANTIATE_TEST_SUITE_P(Cases, Prefill,
                         ::testing::Values(PrefillCase{TextWarp::Squeeze, -30, TsWarp::Pinch, -30},
                                           PrefillCase{TextWarp::Inflate, 70, TsWarp::Bulge, 70},
                                           PrefillCase{TextWarp::Arc, 0, TsWarp::Arc, 50},
                                           PrefillCase{TextWarp::Circle, 80, std::nullopt, 10},
                                           PrefillCase{TextWarp::None, 50, std::nullopt, 10}));

TEST(TextStyler, PrefillTakesFillOutlineAndShadowFromTheRecord)
{
    TextStylerSettings s;
    TextData t;
    t.text = "Old";
    t.size = 20;
    t.color = "#00ff00";
    t.strokeWidth = 60;
    t.strokeColor = "#0000ff";
    t.shadowBlur = 4;
    _tsPrefillFromLayer(s, t);
    // A record size of 20 gives a styler size of 40 and a stroke width of 60 gives an outline
    // width of 40, so neither value is copied directly; a shadow blur of 4 turns the shadow on
    // with an x offset of 6.
    EXPECT_EQ(s.size, 40);
    EXPECT_EQ(s.color, "#00ff00");
    EXPECT_EQ(s.fillStyle, TsFillStyle::Image); // no fill record: unchanged
    EXPECT_TRUE(s.outline);
    EXPECT_EQ(s.outlineWidth, 40);
    EXPECT_EQ(s.outlineColor, "#0000ff");
    EXPECT_TRUE(s.shadow);
    EXPECT_EQ(s.shadowX, 6);
    EXPECT_EQ(s.shadowBlur, 4);
    // A radial fill record switches the fill to Gradient, and the record's third colour becomes
    // color2.
    t.fill = TextFill{TextFillType::Radial, "#ffffff", "#111111", "#222222", 30};
    _tsPrefillFromLayer(s, t);
    EXPECT_EQ(s.fillStyle, TsFillStyle::Gradient);
    EXPECT_EQ(s.color2, "#222222");
}

TEST(TextStyler, FontsAreRequestedOnceAndTheInitialSetNever)
{
    TextStylerState ts;
    int ready = 0;
    // The call returns true only when it makes a new request: not for Impact, which the test name
    // places in the initial set, and not for a second Lobster; the three callbacks run once in
    // total.
    EXPECT_FALSE(_tsLoadFont(ts, "Impact", [&] { ++ready; }));
    EXPECT_TRUE(_tsLoadFont(ts, "Lobster", [&] { ++ready; }));
    EXPECT_FALSE(_tsLoadFont(ts, "Lobster", [&] { ++ready; }));
    EXPECT_EQ(ready, 1);
}

class StylerOutputs : public EditorFixture {
protected:
    // Each test gets a 600 × 400 document with an opaque black Top layer over a white Base, and an
    // opaque 1200 × 800 picture twice the document size each way.
    StylerOutputs()
    {
        makeDocument(600, 400, {solidLayer("Top", 600, 400, 0xff000000), solidLayer("Base", 600, 400, 0xffffffff)});
        picture = Surface(1200, 800);
        picture.fill(0xff0000ff);
    }
    Surface picture;
};

TEST_F(StylerOutputs, AddAsLayerPutsTheFittedPictureAtTheBottom)
{
    TextStylerSettings s = solid("Hello\nworld");
    // The line break in the text becomes a space in the layer name.
    _tsAddLayer(state, s, picture);
    ASSERT_EQ(state.layers.size(), 3u);
    const Layer& added = state.layers.back();
    EXPECT_EQ(added.name, "Text: Hello world");
    EXPECT_EQ(state.activeLayerIdx, 2);
    EXPECT_EQ(added.width(), 600);
    // 1200 x 800 scaled by 0.5 fills the document exactly.
    EXPECT_EQ(alphaOf(added.canvas.pixel(1, 1)), 255u);
    EXPECT_EQ(historyLabels(state).back(), "Text Styler");
    EXPECT_EQ(hooks.toasts.back(), QString::fromUtf8("Added as layer — Text: Hello world"));
}

TEST_F(StylerOutputs, ApplyToLayerNeedsTheOriginWhereItWas)
{
    TextStylerState ts;
    // The origin is kept both by layer id and by index, and applying succeeds only while the layer
    // with that id is still at that index.
    ts.originLayer = state.layers[0].id;
    ts.originLayerIdx = 0;
    const TextStylerSettings s = solid("Hello\nagain");

    // Moving the origin down, or deleting it, loses it.
    state.activeLayerIdx = 0;
    moveLayerDown(state);
    EXPECT_FALSE(_tsApplyToLayer(state, ts, s, picture));
    EXPECT_EQ(hooks.toasts.back(), "Original layer no longer exists");
    moveLayerUp(state);
    const auto entries = state.history.size();
    // Applying replaces the origin layer in place at the picture's own 1200 px width, drops its
    // text record and adds exactly one history entry.
    ASSERT_TRUE(_tsApplyToLayer(state, ts, s, picture));
    const Layer& applied = state.layers[0];
    EXPECT_EQ(applied.name, "Text: Hello again (rasterized)");
    EXPECT_EQ(applied.width(), 1200);
    EXPECT_FALSE(applied.textData);
    EXPECT_EQ(state.history.size(), entries + 1);
    EXPECT_EQ(historyLabels(state).back(), "Apply Text Styler");
    EXPECT_EQ(hooks.toasts.back(), "Applied to layer (rasterized)");

    state.activeLayerIdx = 0;
    deleteLayer(state);
    EXPECT_FALSE(_tsApplyToLayer(state, ts, s, picture));
    EXPECT_EQ(hooks.toasts.back(), "Original layer no longer exists");
}

TEST_F(StylerOutputs, NewDocumentOpensATabOfThePictureSize)
{
    const int tabs = int(state.projects.size());
    // Empty text names the layer just Text, and the tab name takes the state's running tab
    // counter.
    _tsNewDoc(state, solid(""), picture);
    EXPECT_EQ(state.docW, 1200);
    EXPECT_EQ(state.docH, 800);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "Text");
    EXPECT_EQ(int(state.projects.size()), tabs + 1);
    EXPECT_EQ(state.projects[size_t(state.activeTabIdx)].name, "Text " + QString::number(state._tabCounter));
    EXPECT_EQ(historyLabels(state), QStringList{"Text Styler (new doc)"});
    EXPECT_EQ(hooks.toasts.back(), QString::fromUtf8("New document — 1200×800"));
}

TEST_F(StylerOutputs, ExportWritesThePng)
{
    QTemporaryDir dir;
    // The PNG is written at the picture's own size, and the toast reports it as 2× scale.
    const QString path = dir.filePath(tsExportFileName("SUMMER"));
    ASSERT_TRUE(_tsExport(state, picture, path));
    QImage written(path);
    EXPECT_EQ(written.size(), QSize(1200, 800));
    EXPECT_EQ(hooks.toasts.back(), QString::fromUtf8("Text exported (2× scale)"));
}

} // namespace
} // namespace tc
