/*
 * Tests the ASCII mosaic generator from the settings a picture gives to the outputs it writes.
 * Pure tests call `asciiGridSize`, `asciiGrid`, `asciiText`, `asciiRamp` and `_ascRender`
 * directly. The `AsciiOutputs` tests go through `_ascOutput` on the fixture's editor state and
 * read back the files, layers, history labels and toasts it leaves. Most cases use `halves(400,
 * 200)` at the default resolution of 40, which makes a grid of 40 columns by 10 rows: 20 white
 * columns, then 20 black ones.
 */
#include "core/editor_state.h"
#include "generators/ascii_mosaic.h"
#include "support/editor_fixture.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace tc {
namespace {

// Left half white, right half black; the top-left quarter transparent when asked.
QImage halves(int w, int h, bool transparentCorner = false)
{
    // ARGB32 keeps the corner's zero alpha, so the generator can tell transparent cells apart from
    // black ones.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, transparentCorner && x < w / 4 && y < h / 2 ? qRgba(0, 0, 0, 0)
                                 : x < w / 2                                 ? qRgb(255, 255, 255)
                                                                             : qRgb(0, 0, 0));
    return image;
}

// Every test that needs a picture starts from these settings, and only the fields it checks are
// changed.
AsciiSettings withPicture(const QImage& image, int resolution = 40)
{
    AsciiSettings s;
    s.image = image;
    s.resolution = resolution;
    return s;
}

TEST(AsciiGrid, SizesFollowThePicturesRatio)
{
    struct Case {
        QSize picture;
        int resolution;
        QSize grid, preview;
    };
    // Rows are the columns scaled by the picture's height over width, then halved: 100 × 900 /
    // 1600 / 2 gives 28, and 50 × 600 / 300 / 2 gives 50. For 4000 × 100 the result rounds to 0
    // and is raised to 8. Every preview fits 800 on its longer side.
    const Case cases[] = {
        {{1600, 900}, 100, {100, 28}, {800, 450}},
        {{4000, 100}, 30, {30, 8}, {800, 20}}, // never fewer than 8 rows
        {{300, 600}, 50, {50, 50}, {400, 800}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(asciiGridSize(c.picture, c.resolution), c.grid);
        EXPECT_EQ(asciiPreviewSize(c.picture), c.preview);
    }
}

TEST(AsciiGrid, WhiteIsTheDensestCharacterAndInvertSwaps)
{
    AsciiSettings s = withPicture(halves(400, 200));
    // Row 5 lies in the middle of the 10 rows, so it holds the plain split: 20 densest characters,
    // then 20 spaces.
    const QStringList lines = asciiText(asciiGrid(s)).split('\n');
    EXPECT_EQ(lines[5], QString(20, '@') + QString(20, ' '));
    s.invert = true;
    EXPECT_EQ(asciiText(asciiGrid(s)).split('\n')[5], QString(20, ' ') + QString(20, '@'));
}

TEST(AsciiGrid, TransparentCellsAreSpacesAndAreNotDrawn)
{
    // The corner covers x < 100 and y < 100. In grid cells that is columns 0 to 9 of rows 0 to 4,
    // so cell 0 holds level -1.
    AsciiSettings s = withPicture(halves(400, 200, true));
    s.invert = true; // white cells would draw a character, transparent ones must not
    const AsciiGrid grid = asciiGrid(s);
    EXPECT_EQ(grid.level[0], -1);
    // The first row reads as 10 transparent spaces, then 10 spaces for the inverted white cells,
    // then 20 `@` for the inverted black half.
    EXPECT_TRUE(asciiText(grid).startsWith(QString(10, ' ') + QString(10, ' ') + QString(20, '@')));

    s.style = AsciiStyle::MonoInv;
    const QImage preview = _ascRender(s).image;
    // The transparent corner keeps the white background; the white half's cells are dark "@"s.
    int dark = 0;
    // This 100 × 100 region lies inside the transparent corner of the 800 × 400 preview, so no
    // dark pixel may appear there.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            dark += qGray(preview.pixel(x, y)) < 128;
    EXPECT_EQ(dark, 0);
}

TEST(AsciiGrid, EdgeModeFramesTheGridWithTheLowestCharacter)
{
    AsciiSettings s = withPicture(halves(400, 200));
    s.edge = true;
    // With edge mode on, the levels measure change rather than brightness. The flat top and bottom
    // rows get 0, and column 19, next to the split, gets 9.
    const AsciiGrid grid = asciiGrid(s);
    for (int x = 0; x < grid.cols; ++x) {
        EXPECT_EQ(grid.level[size_t(x)], 0);
        EXPECT_EQ(grid.level[size_t(grid.rows - 1) * grid.cols + x], 0);
    }
    // The one edge, between the halves, is the densest.
    EXPECT_EQ(grid.level[size_t(5) * grid.cols + 19], 9);
    EXPECT_EQ(grid.level[size_t(5) * grid.cols + 5], 0);
}

TEST(AsciiGrid, DitheringMixesLevelsAndNeverMarksACellTransparent)
{
    QImage grey(400, 200, QImage::Format_ARGB32);
    grey.fill(qRgb(100, 100, 100));
    AsciiSettings s = withPicture(grey);
    s.ramp = "binary";
    s.dither = true;
    s.contrast = 3;
    // The flat grey at contrast 3 on the two-character ramp would give a single level without
    // dithering. At least two levels show the error spreading, and -1 must never appear because
    // the picture is opaque.
    const AsciiGrid grid = asciiGrid(s);
    std::set<int> levels(grid.level.begin(), grid.level.end());
    EXPECT_EQ(levels.count(-1), 0u);
    EXPECT_GE(levels.size(), 2u);
}

TEST(AsciiRamp, CustomRampsSplitIntoCodePoints)
{
    AsciiSettings s;
    s.ramp = "custom";
    // The emoji is two UTF-16 units but must become one ramp entry, so the ramp splits by code
    // point and not by `QChar`.
    s.customRamp = QString::fromUtf8(" \U0001F642x");
    EXPECT_EQ(asciiRamp(s), QStringList({" ", QString::fromUtf8("\U0001F642"), "x"}));
    s.customRamp = "#"; // under two characters: the classic ramp
    EXPECT_EQ(asciiRamp(s).size(), 10);
    s.ramp = "blocks";
    s.invert = true;
    EXPECT_EQ(asciiRamp(s).front(), QString::fromUtf8("\u2588"));
}

TEST(AsciiPreview, StatusNamesGridTimeAndModes)
{
    AsciiSettings s = withPicture(halves(1600, 900), 100);
    EXPECT_TRUE(QRegularExpression("^100\u00d728 chars \u00b7 \\d+ms$").match(_ascRender(s).status).hasMatch());
    s.edge = s.dither = true;
    const AsciiPreview preview = _ascRender(s);
    EXPECT_TRUE(QRegularExpression("^100\u00d728 chars \u00b7 \\d+ms \u00b7 edge \u00b7 dither$").match(preview.status).hasMatch())
        << preview.status.toStdString();
    EXPECT_EQ(preview.image.size(), QSize(800, 450));
}

class AsciiOutputs : public test::EditorFixture {};

TEST_F(AsciiOutputs, TextIsUtf8WithLineFeedsAndNoByteOrderMark)
{
    AsciiSettings s = withPicture(halves(400, 200));
    s.ramp = "blocks";
    QTemporaryDir dir;
    const QString path = dir.filePath("x-ascii.txt");
    // The fixture's `state` and `hooks` record what the output did. The export writes the 10 rows,
    // each ending in a line feed, with no carriage return and no byte order mark.
    _ascOutput(state, s, AsciiOutput::ExportTxt, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(text.contains('\r'));
    EXPECT_EQ(text.count('\n'), 10);
    EXPECT_TRUE(text.startsWith(QString(20, QChar(0x2588)).toUtf8() + QByteArray(20, ' ') + '\n'));
    EXPECT_EQ(hooks.toasts.back(), "ASCII text exported");
}

TEST_F(AsciiOutputs, PngIsThePreviewAtTwiceItsSize)
{
    AsciiSettings s = withPicture(halves(400, 200));
    s.imageName = "logo";
    // File names are the picture's name plus `-ascii` and the extension. With no name,
    // `ascii-mosaic` is used.
    EXPECT_EQ(asciiFileName(s, ".png"), "logo-ascii.png");
    EXPECT_EQ(asciiFileName(AsciiSettings{}, ".txt"), "ascii-mosaic-ascii.txt");
    QTemporaryDir dir;
    const QString path = dir.filePath("logo-ascii.png");
    _ascOutput(state, s, AsciiOutput::ExportPng, path);
    // The preview of a 400 × 200 picture is 800 × 400, so the PNG at 2× is 1600 × 800.
    EXPECT_EQ(QImageReader(path).size(), QSize(1600, 800));
    EXPECT_EQ(hooks.toasts.back(), "ASCII art exported (2\u00d7 scale)");
}

TEST_F(AsciiOutputs, LayerAndDocumentNamesAreCut)
{
    makeDocument(400, 300, {solidLayer("Photo", 400, 300, 0xff00ff00)});
    AsciiSettings s = withPicture(halves(400, 200));
    // A layer name keeps 24 characters of the picture name after "ASCII: ", and a new document's
    // layer keeps 20 after "ASCII ". The added layer takes the document's size and becomes the
    // active one at the end of the list.
    s.imageName = "a-very-long-picture-name-from-a-camera";
    _ascOutput(state, s, AsciiOutput::AddLayer);
    ASSERT_EQ(state.layers.size(), 2u);
    EXPECT_EQ(state.layers.back().name, "ASCII: a-very-long-picture-name");
    EXPECT_EQ(state.activeLayerIdx, 1);
    EXPECT_EQ(state.layers.back().canvas.size(), QSize(400, 300));
    EXPECT_EQ(test::historyLabels(state).back(), "ASCII Mosaic");
    EXPECT_EQ(hooks.toasts.back(), "Added as layer \u2014 ASCII: a-very-long-picture-name");

    _ascOutput(state, s, AsciiOutput::NewDoc);
    EXPECT_EQ(state.layers[0].name, "ASCII a-very-long-picture-");
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(1600, 800));
    EXPECT_TRUE(state.projects[size_t(state.activeTabIdx)].name.startsWith("ASCII "));
    EXPECT_EQ(test::historyLabels(state), QStringList({"ASCII Mosaic (new doc)"}));
    EXPECT_EQ(hooks.toasts.back(), "New document \u2014 1600\u00d7800");
}

TEST_F(AsciiOutputs, EveryOutputNeedsAPicture)
{
    // With default settings there is no image, so each output stops at a single toast and touches
    // no file or layer.
    for (AsciiOutput output : {AsciiOutput::ExportPng, AsciiOutput::ExportTxt, AsciiOutput::AddLayer, AsciiOutput::NewDoc}) {
        hooks.toasts.clear();
        _ascOutput(state, AsciiSettings{}, output, "unused.png");
        EXPECT_EQ(hooks.toasts, QStringList({"Upload an image first"}));
    }
}

} // namespace
} // namespace tc
