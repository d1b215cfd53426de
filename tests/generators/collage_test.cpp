/*
 * Tests the auto-collage generator. `collageLayout` turns settings and picture sizes into placed
 * cells, each with a picture index and a rectangle. `composeCollage` paints those cells from the
 * pictures, using `coverSlice` to pick the part of each picture that fills its cell.
 * `_collageGenerate` then opens the result as a new document through the editor fixture. The
 * helpers reduce a layout to its picture order, or build grid settings from a template id and a
 * gap.
 */
#include "core/editor_state.h"
#include "generators/collage.h"
#include "generators/generator_output.h"
#include "support/editor_fixture.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace tc {
namespace {

CollageSettings grid(const char* id, int gap = 8)
{
    CollageSettings s;
    s.templateId = id;
    s.gap = gap;
    return s;
}

// Keeps only which picture each cell shows, so a test can compare the cycling order as a plain
// vector.
std::vector<int> pictureOrder(const std::vector<CollagePlacement>& layout)
{
    std::vector<int> order;
    for (const CollagePlacement& c : layout)
        order.push_back(c.picture);
    return order;
}

TEST(CollageLayout, PicturesTakeTheCellsInTurn)
{
    const std::vector<QSize> two(2, QSize(400, 300)), five(5, QSize(400, 300));
    // Pictures repeat in turn when there are more cells than pictures, and any pictures left over
    // are dropped.
    EXPECT_EQ(pictureOrder(collageLayout(grid("3x3"), two)), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(pictureOrder(collageLayout(grid("2x1"), five)), (std::vector<int>{0, 1}));
}

TEST(CollageLayout, GapsInsetEveryCellByHalfTheGap)
{
    const std::vector<QSize> pictures(4, QSize(400, 300));
    // With no gap, two columns of 800 fill a 1600 canvas. A gap of 20 insets each side by 10, so
    // cells are 780 wide and neighbours sit exactly 20 apart.
    const auto touching = collageLayout(grid("2x2", 0), pictures);
    EXPECT_EQ(touching[0].rect, QRectF(0, 0, 800, 800));
    EXPECT_EQ(touching[1].rect, QRectF(800, 0, 800, 800));
    const auto spaced = collageLayout(grid("2x2", 20), pictures);
    EXPECT_EQ(spaced[0].rect, QRectF(10, 10, 780, 780));
    EXPECT_EQ(spaced[1].rect.left() - spaced[0].rect.right(), 20);
    EXPECT_EQ(spaced[3].rect.bottomRight(), QPointF(1590, 1590));
}

TEST(CollageLayout, MagicPackRowsSpanTheInnerWidthAndCentreVertically)
{
    CollageSettings s;
    s.mode = CollageMode::Magic;
    s.width = 3000;
    s.height = 1000;
    s.gap = 10;
    const std::vector<QSize> tall(6, QSize(200, 1000));
    // Six 200 × 1000 pictures in 3000 × 1000 with gap 10 must pack into rows that each run from 10
    // to 2990. The map groups cells by their top edge to find each row's outer span.
    const auto layout = collageLayout(s, tall);
    ASSERT_EQ(layout.size(), 6u);
    std::map<double, std::pair<double, double>> rows; // top → (left, right)
    for (const CollagePlacement& c : layout) {
        auto [it, added] = rows.try_emplace(c.rect.top(), c.rect.left(), c.rect.right());
        it->second = {std::min(it->second.first, c.rect.left()), std::max(it->second.second, c.rect.right())};
    }
    for (const auto& [top, span] : rows) {
        EXPECT_NEAR(span.first, 10, 1e-6);
        EXPECT_NEAR(span.second, 2990, 1e-6);
    }
    const double top = layout.front().rect.top(), bottom = layout.back().rect.bottom();
    // The space above the block, less the gap, equals the space below it, so the packed rows sit
    // centred in the inner height.
    EXPECT_NEAR(top - 10, 990 - bottom, 1e-6);
    EXPECT_GE(top, 10);
}

TEST(CollageLayout, CellsUnderOnePixelAreLeftOut)
{
    // On a 200 × 200 canvas a gap of 60 leaves little room. Both modes must still return only
    // cells at least a pixel wide and high, and compose at the canvas size.
    CollageSettings s = grid("2x2", 60);
    s.width = s.height = 200;
    const std::vector<QSize> pictures(4, QSize(400, 300));
    for (CollageMode mode : {CollageMode::Grid, CollageMode::Magic}) {
        s.mode = mode;
        for (const CollagePlacement& c : collageLayout(s, pictures)) {
            EXPECT_GE(c.rect.width(), 1);
            EXPECT_GE(c.rect.height(), 1);
        }
        EXPECT_EQ(composeCollage(s, pictures, {}).size(), QSize(200, 200));
    }
}

TEST(CollageCompose, ALandscapePictureInASquareCellIsCroppedEquallyLeftAndRight)
{
    // The slice keeps the cell's ratio at the largest size that fits the picture, then centres it.
    // For 400 × 200 into a square, that is 200 × 200 at x 100. For 200 × 400 into 2:1, it is 200 ×
    // 100 at y 150.
    EXPECT_EQ(coverSlice(QSizeF(400, 200), QSizeF(100, 100)), QRectF(100, 0, 200, 200));
    EXPECT_EQ(coverSlice(QSizeF(200, 400), QSizeF(100, 50)), QRectF(0, 150, 200, 100));
    // Red, green, blue thirds: the square cell shows only green.
    QImage stripes(300, 100, QImage::Format_ARGB32);
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 100; ++y)
            stripes.setPixel(x, y, x < 100 ? qRgb(255, 0, 0) : x < 200 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
    CollageSettings s = grid("2x1", 0);
    s.width = 200;
    s.height = 100;
    // Each 100 × 100 cell crops a 300 × 100 picture to its middle third. Pixels near both edges of
    // both cells must therefore be green.
    const Surface out = composeCollage(s, {stripes.size(), stripes.size()}, {stripes, stripes});
    for (int x : {2, 50, 97, 102, 197})
        EXPECT_EQ(out.image().pixel(x, 50), qRgb(0, 255, 0)) << x;
}

TEST(CollageCompose, PolaroidFramesAreWhiteWithAShadow)
{
    QImage red(300, 300, QImage::Format_ARGB32);
    red.fill(qRgb(255, 0, 0));
    CollageSettings s = grid("pol", 0);
    s.background = QColor(0x80, 0x80, 0x80);
    const Surface out = composeCollage(s, {red.size(), red.size()}, {red, red});
    // The last cell (not turned) at 0.25, 0.55 of 1600: its frame's wide bottom margin is white.
    const QRectF last(400, 880, 800, 640);
    EXPECT_EQ(out.image().pixel(800, int(last.bottom()) + 12), qRgb(255, 255, 255));
    EXPECT_EQ(out.image().pixel(800, 1200), qRgb(255, 0, 0));
    // The shadow darkens the background just under the frame.
    EXPECT_LT(qGray(out.image().pixel(800, int(last.bottom()) + 28)), 0x80);
}

class CollageGenerate : public test::EditorFixture {};

TEST_F(CollageGenerate, NeedsTwoPicturesThenOpensATab)
{
    // One picture is refused with a toast before anything else is done.
    _collageGenerate(state, CollageSettings{}, {CollagePicture{}});
    EXPECT_EQ(hooks.toasts, QStringList({"Add at least 2 images"}));

    QTemporaryDir dir;
    std::vector<CollagePicture> pictures;
    for (QRgb colour : {qRgb(255, 0, 0), qRgb(0, 0, 255)}) {
        QImage image(900, 600, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(QString("%1.png").arg(pictures.size()));
        ASSERT_TRUE(image.save(path));
        // Each entry carries a saved file path, a name, the full size and a thumbnail. The collage
        // is painted from the files, so the solid colours come through at full size.
        pictures.push_back({path, QString::number(pictures.size()), image.size(), image.scaled(256, 171)});
    }
    makeDocument(300, 200, {solidLayer("Photo", 300, 200, 0xff00ff00)});
    CollageSettings s;
    s.width = 1000;
    s.height = 500;
    _collageGenerate(state, s, pictures);
    // The collage replaces the view with a new tab sized to the settings, holding one layer. The
    // left cell is red, the right one is blue, and the gap between them is white.
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(1000, 500));
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "Collage");
    EXPECT_EQ(state.layers[0].canvas.image().pixel(250, 250), qRgb(255, 0, 0));
    EXPECT_EQ(state.layers[0].canvas.image().pixel(750, 250), qRgb(0, 0, 255));
    EXPECT_EQ(state.layers[0].canvas.image().pixel(500, 250), qRgb(255, 255, 255)); // the gap
    EXPECT_TRUE(state.projects[size_t(state.activeTabIdx)].name.startsWith("Collage "));
    EXPECT_EQ(test::historyLabels(state), QStringList({"Auto-Collage"}));
    EXPECT_EQ(hooks.toasts.back(), "Collage created \u2014 2 images");
}

} // namespace
} // namespace tc
