/*
 * Tests for the pattern generator: how many lattice points each layout gives for an item size,
 * spacing and tile size, where grid, half-drop and brick points fall, and whether the seeded
 * random source stays in [0, 1) and repeats for each seed. Further tests check that tiles render
 * identical bytes for identical settings, that a render can be stopped, and what the preview
 * status lines and file and layer names are. The last group runs the fill, new-document and export
 * outputs against an EditorFixture editor state. The shapes helper builds the settings most tests
 * start from, and bytes flattens a rendered tile so two renders can be compared exactly.
 */
#include "core/editor_state.h"
#include "generators/pattern.h"
#include "support/editor_fixture.h"

#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

// Leaves every field except the layout and the three sizes at its default; the pitch these tests
// work with is item + spacing, so the defaults give 70 + 40 = 110 on a 600 px tile.
PatternSettings shapes(PatternLayout layout, int item = 70, int spacing = 40, int tile = 600)
{
    PatternSettings s;
    s.layout = layout;
    s.itemSize = item;
    s.spacing = spacing;
    s.tileSize = tile;
    return s;
}

// Copies the image's whole pixel buffer into a byte array, so two renders can be compared byte for
// byte with EXPECT_EQ.
QByteArray bytes(const Surface& tile)
{
    const QImage& image = tile.image();
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

// One lattice case: the layout, item size and spacing on the default 600 px tile, and the number
// of points patternLayoutPoints must return.
struct LatticeCase {
    PatternLayout layout;
    int item, spacing, points;
};

class PatternLattice : public ::testing::TestWithParam<LatticeCase> {};

TEST_P(PatternLattice, CountsItemsPerTile)
{
    const LatticeCase c = GetParam();
    EXPECT_EQ(int(patternLayoutPoints(shapes(c.layout, c.item, c.spacing)).size()), c.points);
}

// With a zero or negative pitch the counts are small and fixed: grid gives 1 for both 40/-40 and
// 20/-100, half-drop gives 4 and diamond gives 2, while scatter gives its density count of 35 even
// with a negative pitch.
INSTANTIATE_TEST_SUITE_P(Layouts, PatternLattice,
                         ::testing::Values(
                             // round(600 / 110) = 5 per side.
                             LatticeCase{PatternLayout::Grid, 70, 40, 25}, LatticeCase{PatternLayout::HalfDrop, 70, 40, 25},
                             LatticeCase{PatternLayout::Brick, 70, 40, 25},
                             // A 10 × 10 lattice, every other cell.
                             LatticeCase{PatternLayout::Diamond, 70, 40, 50},
                             // Pitch 0 and a negative pitch: the smallest count.
                             LatticeCase{PatternLayout::Grid, 40, -40, 1}, LatticeCase{PatternLayout::HalfDrop, 40, -40, 4},
                             LatticeCase{PatternLayout::Grid, 20, -100, 1}, LatticeCase{PatternLayout::Diamond, 20, -100, 2},
                             // Scattered: the density, whatever the pitch.
                             LatticeCase{PatternLayout::Scatter, 70, -100, 35}));

TEST(PatternLayout, GridStepsAndOffsets)
{
    // The expected values fit a step of 600 / 5 = 120 rather than the 110 pitch, with the first
    // centre half a step in: 60, then 180.
    const auto grid = patternLayoutPoints(shapes(PatternLayout::Grid));
    EXPECT_DOUBLE_EQ(grid[0].x, 60);
    EXPECT_DOUBLE_EQ(grid[1].x, 180);
    // Half-drop moves odd columns up by half a step; brick moves odd rows left.
    const auto drop = patternLayoutPoints(shapes(PatternLayout::HalfDrop));
    // Points run row by row, five to a row, so drop[1] is row 0 of column 1, an odd column, lifted
    // from 60 by half of 120 to y = 0.
    EXPECT_DOUBLE_EQ(drop[1].y, 0);
    const auto brick = patternLayoutPoints(shapes(PatternLayout::Brick));
    // brick[5] opens row 1, an odd row, shifted left from 60 by half the 120 step to x = 0.
    EXPECT_DOUBLE_EQ(brick[5].x, 0);
}

TEST(SeededRandom, DrawsStayInRangeAndRepeatForEverySeed)
{
    // The seeds include zero, a negative value and values past 32 bits; each must give draws in
    // [0, 1), and two generators with the same seed must give identical sequences.
    for (int64_t seed : {int64_t(0), int64_t(1), int64_t(-7), int64_t(1) << 32, int64_t(999999999999)}) {
        SeededRandom a(seed), b(seed);
        for (int i = 0; i < 1000; ++i) {
            const double v = a.next();
            ASSERT_GE(v, 0.0) << seed;
            ASSERT_LT(v, 1.0) << seed;
            ASSERT_EQ(v, b.next());
        }
    }
    // seed 1: state 58598, then (58598 × 9301 + 49297) mod 233280 = 127215.
    EXPECT_DOUBLE_EQ(SeededRandom(1).next(), 127215 / 233280.0);
}

TEST(PatternTile, ItemsNearAnEdgeAreDrawnAcrossItToo)
{
    PatternSettings s = shapes(PatternLayout::HalfDrop);
    s.shape = "circle";
    // Half-drop puts the second column's first centre at (180, 0), as GridStepsAndOffsets shows,
    // so a circle there straddles the top edge.
    const Surface tile = patternTile(s).tile;
    const QRgb item = s.itemColour.rgb(), background = s.background.rgb();
    // The second column's first circle is centred on the top edge: its lower half at the top, its
    // upper half at the bottom.
    EXPECT_EQ(tile.image().pixel(180, 5), item);
    // y = 594 lies 6 px above the bottom edge, where only the wrapped part of the circle on the
    // top edge can reach.
    EXPECT_EQ(tile.image().pixel(180, 594), item);
    // (120, 300) is 60 px from the column centres at x = 60 and x = 180, more than half the 70 px
    // item, so it stays background.
    EXPECT_EQ(tile.image().pixel(120, 300), background);
}

TEST(PatternTile, SameSettingsGiveIdenticalBytesAndARerollChangesTheCamo)
{
    PatternSettings scatter = shapes(PatternLayout::Scatter);
    scatter.randomRotation = 200;
    scatter.randomSize = 40;
    // Random rotation and size in the scattered layout must still give the same bytes on two calls
    // with equal settings.
    EXPECT_EQ(bytes(patternTile(scatter).tile), bytes(patternTile(scatter).tile));

    // Each camo style must repeat for camoSeed 1 and change when the seed becomes 734; the style
    // key labels any failure.
    for (const CamoStyleInfo& style : camoStyles()) {
        PatternSettings camo;
        camo.mode = PatternMode::Camo;
        camo.camoStyle = style.style;
        camo.camoSeed = 1;
        const QByteArray first = bytes(patternTile(camo).tile);
        EXPECT_EQ(first, bytes(patternTile(camo).tile)) << style.key;
        camo.camoSeed = 734;
        EXPECT_NE(first, bytes(patternTile(camo).tile)) << style.key;
    }
}

TEST(PatternTile, RandomRotationAndSizeOnlyActInTheScatteredLayout)
{
    PatternSettings s = shapes(PatternLayout::Brick);
    const QByteArray plain = bytes(patternTile(s).tile);
    s.randomRotation = 300;
    s.randomSize = 60;
    // The brick layout ignores both random settings, so the tile matches the plain render byte for
    // byte.
    EXPECT_EQ(bytes(patternTile(s).tile), plain);
}

TEST(PatternTile, PitchOfOneOverALargeTileFinishes)
{
    // 1200 / 1 per side: 1.44 million items.
    PatternSettings s = shapes(PatternLayout::Grid, 20, -19, 1200);
    const PatternTile tile = patternTile(s);
    // count is the number of items drawn; with no stop callback, stopped stays false and the tile
    // keeps its full 1200 px size.
    EXPECT_EQ(tile.count, 1440000);
    EXPECT_FALSE(tile.stopped);
    EXPECT_EQ(tile.tile.size(), QSize(1200, 1200));
}

TEST(PatternTile, AStoppedRunEndsEarly)
{
    PatternSettings s = shapes(PatternLayout::Grid, 20, -19, 1200);
    // A callback that answers true at once asks the render to stop, and the result reports that
    // through stopped.
    EXPECT_TRUE(patternTile(s, [] { return true; }).stopped);
}

TEST(PatternPreview, StatusLines)
{
    struct Case {
        PatternSettings settings;
        const char* pattern;
        QSize size;
    };
    PatternSettings single = shapes(PatternLayout::Grid);
    single.repeatPreview = false;
    PatternSettings small = shapes(PatternLayout::Grid, 70, 40, 200);
    PatternSettings camo;
    camo.mode = PatternMode::Camo;
    PatternSettings noImage;
    noImage.mode = PatternMode::Image;
    // A 600 px tile on a 1200 preview gives 2×2 tiles; with repeatPreview off the status names the
    // single tile instead, and the preview stays 1200. A 200 px tile on a 1000 preview gives 5×5
    // tiles and 4 items (round(200 / 110) = 2 per side). A tile as large as the preview gives 1×1,
    // and image mode without a picture shows only the upload prompt on a 900 px preview.
    const Case cases[] = {
        {shapes(PatternLayout::Grid), "^25 items \u00b7 2\u00d72 tiles \u00b7 \\d+ms$", {1200, 1200}},
        {single, "^25 items \u00b7 600px tile \u00b7 \\d+ms$", {1200, 1200}},
        {small, "^4 items \u00b7 5\u00d75 tiles \u00b7 \\d+ms$", {1000, 1000}},
        {shapes(PatternLayout::Grid, 70, 40, 1200), "^\\d+ items \u00b7 1\u00d71 tiles \u00b7 \\d+ms$", {1200, 1200}},
        // 15 + round(12.75) + round(10.5) blobs.
        {camo, "^39 blobs \u00b7 2\u00d72 tiles \u00b7 \\d+ms$", {1200, 1200}},
        {noImage, "^Upload an image$", {900, 900}},
    };
    for (const Case& c : cases) {
        // Only the status text and the image size are checked; the timing is matched by \d+ms
        // because it varies from run to run.
        const PatternPreview preview = _patRender(c.settings);
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.pattern)).match(preview.status).hasMatch())
            << preview.status.toStdString();
        EXPECT_EQ(preview.image.size(), c.size) << c.pattern;
    }
}

TEST(PatternNames, FilesAndLayersNameTheirSource)
{
    PatternSettings shape;
    PatternSettings camo;
    camo.mode = PatternMode::Camo;
    camo.camoPalette = "desert";
    PatternSettings image;
    image.mode = PatternMode::Image;
    image.imageName = "logo";
    PatternSettings unnamed;
    unnamed.mode = PatternMode::Image;
    // The default shape, heart, names the file; camo uses its palette and image mode its
    // imageName, and an image with no name gets a plain pattern-tile name.
    EXPECT_EQ(patternTileFileName(shape), "heart-pattern-tile.png");
    EXPECT_EQ(patternTileFileName(camo), "camo-desert-tile.png");
    EXPECT_EQ(patternTileFileName(image), "logo-tile.png");
    EXPECT_EQ(patternTileFileName(unnamed), "pattern-tile.png");
    // The second argument is the separator placed between the kind and the source name.
    EXPECT_EQ(patternLayerName(shape, ": "), "Pattern: heart");
    EXPECT_EQ(patternLayerName(camo, " "), "Camo desert");
    EXPECT_EQ(patternLayerName(unnamed, ": "), "Pattern: image");
}

class PatternOutputs : public test::EditorFixture {};

TEST_F(PatternOutputs, FillAddsABottomLayerOfTheRepeatedTile)
{
    makeDocument(700, 500, {solidLayer("Top", 700, 500, 0xff00ff00), solidLayer("Bottom", 700, 500, 0xff0000ff)});
    PatternSettings s = shapes(PatternLayout::Grid, 70, 40, 200);
    // FillDoc appends the layer last, the bottom of this stack, and makes it active at index 2.
    _patOutput(state, s, PatternOutput::FillDoc);
    ASSERT_EQ(state.layers.size(), 3u);
    const Layer& added = state.layers.back();
    EXPECT_EQ(added.name, "Pattern: heart");
    EXPECT_EQ(state.activeLayerIdx, 2);
    EXPECT_EQ(added.canvas.size(), QSize(700, 500));
    const Surface tile = patternTile(s).tile;
    // Document pixel (450, 430) matches tile pixel (50, 30) because 450 mod 200 = 50 and 430 mod
    // 200 = 30: the tile repeats from the document origin.
    EXPECT_EQ(added.canvas.image().pixel(450, 430), tile.image().pixel(50, 30));
    EXPECT_EQ(test::historyLabels(state).back(), "Pattern Fill");
    EXPECT_EQ(hooks.toasts.back(), "Pattern filled \u2014 700\u00d7500");
}

TEST_F(PatternOutputs, NewDocumentIsTwoTilesEachWay)
{
    makeDocument(300, 200, {solidLayer("Photo", 300, 200, 0xff00ff00)});
    // The 1200 × 1200 size and the 2×2 in the toast show a 600 px default tile; the size of the
    // 300 × 200 document open before plays no part.
    PatternSettings s;
    s.mode = PatternMode::Camo;
    _patOutput(state, s, PatternOutput::NewDoc);
    EXPECT_EQ(state.docW, 1200);
    EXPECT_EQ(state.docH, 1200);
    ASSERT_EQ(state.layers.size(), 1u);
    // The new document holds only the pattern layer, named from the default camo palette.
    EXPECT_EQ(state.layers[0].name, "Camo woodland");
    EXPECT_TRUE(state.projects[size_t(state.activeTabIdx)].name.startsWith("Pattern "));
    EXPECT_EQ(test::historyLabels(state), QStringList({"Pattern (new doc)"}));
    EXPECT_EQ(hooks.toasts.back(), "New document \u2014 1200\u00d71200 (2\u00d72 tiles)");
}

TEST_F(PatternOutputs, FillWithoutADocumentMakesOne)
{
    state.editorShown = false;
    // With no document shown, FillDoc opens a two-tile document instead (2 × 300 = 600) and
    // records the new-document history label.
    _patOutput(state, shapes(PatternLayout::Grid, 70, 40, 300), PatternOutput::FillDoc);
    EXPECT_TRUE(state.editorShown);
    EXPECT_EQ(state.docW, 600);
    EXPECT_EQ(test::historyLabels(state).back(), "Pattern (new doc)");
}

TEST_F(PatternOutputs, ExportWritesTheTileAndImageModeNeedsAPicture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("heart-pattern-tile.png");
    _patOutput(state, shapes(PatternLayout::Grid), PatternOutput::ExportTile, path);
    // The exported file holds one tile at its own 600 px size.
    EXPECT_EQ(QImageReader(path).size(), QSize(600, 600));
    EXPECT_EQ(hooks.toasts.back(), "Tile exported (600\u00d7600)");

    PatternSettings image;
    image.mode = PatternMode::Image;
    // The toasts are cleared on each pass, so every output in image mode without a picture must
    // show exactly the upload prompt and nothing else.
    for (PatternOutput output : {PatternOutput::ExportTile, PatternOutput::FillDoc, PatternOutput::NewDoc}) {
        hooks.toasts.clear();
        _patOutput(state, image, output, dir.filePath("x.png"));
        EXPECT_EQ(hooks.toasts, QStringList({"Upload an image first"}));
    }
}

} // namespace
} // namespace tc
