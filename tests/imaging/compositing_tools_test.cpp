/*
 * Checks the feather, reflection and colour-match compositing tools and the live compositing
 * preview by their pixels, history labels and toasts. featherByScan is a brute-force reference
 * that featherEdges must match pixel for pixel: it marks opaque pixels next to transparency or the
 * border as edge, then scales the alpha of pixels within r of an edge by (distance / r)^0.7. The
 * CompositingSliders fixture puts a white layer over a black one, with a CompositingPreview on the
 * same state. Its tests preview values and then switch layers, undo, redo, paint, apply or reset,
 * checking that preview pixels reach history only when recorded.
 */
#include "core/history.h"
#include "core/pending_edit.h"
#include "imaging/compositing_preview.h"
#include "imaging/compositing_tools.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>

namespace tc {
namespace {

using test::historyLabels;
using test::rgbaAt;

// The neighbourhood scan the distance transform replaces, for comparison.
void featherByScan(Surface& surface, int r)
{
    PixelBlock b = surface.readPixels();
    const int w = b.width, h = b.height;
    const auto alpha = [&](int x, int y) { return b.at(x, y)[3]; };
    // A pixel with nonzero alpha is an edge when any of its eight neighbours is off the surface or
    // fully transparent, so the outer ring of an opaque surface is edge at distance 0.
    std::vector<bool> edge(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (alpha(x, y) == 0)
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || alpha(nx, ny) == 0)
                        edge[size_t(y) * w + x] = true;
                }
        }
    PixelBlock out = b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (alpha(x, y) == 0)
                continue;
            // Starting above r keeps the alpha of a pixel whose nearest edge is outside its square
            // window, or in a corner of it further than r away, since m <= r then fails.
            double m = r + 1;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && edge[size_t(ny) * w + nx])
                        m = std::min(m, std::hypot(dx, dy));
                }
            // Alpha is read from b, not out, so earlier writes never feed later pixels; with r = 2
            // a pixel one in from the border has m = 1 and gets floor(255 * 0.5^0.7 + 0.5) = 157.
            if (m <= r)
                out.at(x, y)[3] = uint8_t(std::floor(alpha(x, y) * std::pow(m / r, 0.7) + 0.5));
        }
    surface.writePixels(out, 0, 0);
}

TEST(FeatherEdges, RadiusTwoClearsTheOuterRingAndSoftensTheNext)
{
    Surface square(12, 12);
    square.fill(0xffff0000);
    featherEdges(square, 2);
    // (0, 5) and (11, 11) lie on the border at distance 0; (1, 5) is at distance 1, and (2, 5) at
    // distance 2 = r keeps full alpha.
    EXPECT_EQ(rgbaAt(square, 0, 5)[3], 0);
    EXPECT_EQ(rgbaAt(square, 11, 11)[3], 0);
    EXPECT_EQ(rgbaAt(square, 1, 5)[3], int(std::lround(255 * std::pow(0.5, 0.7))));
    EXPECT_EQ(rgbaAt(square, 2, 5)[3], 255);
    EXPECT_EQ(rgbaAt(square, 1, 5)[0], 255) << "colour kept";
}

TEST(FeatherEdges, TheDistanceTransformGivesWhatTheNeighbourhoodScanGives)
{
    Surface shape(64, 48);
    shape.fill(0);
    // A disc of radius 20 about a point off the pixel grid, opaque inside 18 and alpha 0x80 in the
    // outer ring, with a notch cut on its right, gives edges at many angles and two alpha levels.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const double d = std::hypot(x - 30.3, y - 22.7);
            if (d < 20 && !(x > 36 && y > 18 && y < 25))
                shape.bits()[y * shape.stride() + x] = d < 18 ? 0xff204080 : 0x80102040;
        }
    for (int r : {1, 3, 7, 15}) {
        SCOPED_TRACE(r);
        // Each radius starts from fresh copies of the same shape.
        Surface a = shape, b = shape;
        featherEdges(a, r);
        featherByScan(b, r);
        EXPECT_TRUE(test::surfacesMatch(a, b));
    }
}

class CompositingTools : public test::EditorFixture {};

TEST_F(CompositingTools, ReflectionIsItsShareOfTheHeightTwoPixelsBelowAndKeepsTheActiveLayer)
{
    makeDocument(400, 400, {solidLayer("Product", 100, 200, 0xff00ff00, 50, 20), solidLayer("Back", 400, 400, 0xffffffff)});
    // 60 % of the 200-pixel height gives 120 rows, placed two pixels below the product's bottom
    // edge at 20 + 200, at index 1 while index 0 stays active.
    addReflectionWithAmount(state, 60);
    ASSERT_EQ(state.layers.size(), 3u);
    const Layer& r = state.layers[1];
    EXPECT_EQ(r.name, "Reflection");
    EXPECT_EQ(r.height(), 120);
    EXPECT_EQ(r.width(), 100);
    EXPECT_EQ(r.y, 20 + 200 + 2);
    EXPECT_DOUBLE_EQ(r.opacity, 0.8);
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_GT(rgbaAt(r.canvas, 50, 1)[3], rgbaAt(r.canvas, 50, 100)[3]) << "fades downwards";
    EXPECT_EQ(hooks.toasts.back(), "Reflection added at 60%");
    EXPECT_EQ(historyLabels(state).back(), "Reflection");
}

TEST_F(CompositingTools, ColourMatchMovesTowardsTheBackgroundUnderTheLayer)
{
    makeDocument(20, 20, {solidLayer("A", 10, 10, 0xffffffff, 5, 5), solidLayer("Back", 20, 20, 0xff000000)});
    autoColorMatch(state);
    // 12 % of the way from white to black.
    EXPECT_EQ(rgbaAt(state.layers[0].canvas, 3, 3), (std::array<int, 4>{224, 224, 224, 255}));
    EXPECT_EQ(hooks.toasts.back(), "Color matched to background");
    // Rebuilding with a single layer makes the tool refuse with a toast.
    makeDocument(20, 20, {solidLayer("Only", 10, 10, 0xffffffff)});
    autoColorMatch(state);
    EXPECT_EQ(hooks.toasts.back(), "Need at least 2 layers (product + background)");
}

} // namespace
} // namespace tc

namespace tc {
namespace {

class CompositingSliders : public test::EditorFixture {
protected:
    void SetUp() override
    {
        // Both layers cover the whole 10 by 10 document, so a() reads the top layer's centre
        // pixel.
        makeDocument(10, 10, {solidLayer("A", 10, 10, 0xffffffff), solidLayer("B", 10, 10, 0xff000000)});
        preview.ended = [this] { ++ended; };
    }
    void tintRed()
    {
        // Previews one fixed set of values and blocks until its pixels land; on the white layer
        // the tests expect pure red.
        preview.preview(CompositingValues{0, 0, 0, 20, 0, "#ff8844", "#ff0000"});
        preview.waitForPreview();
    }
    std::array<int, 4> a() { return rgbaAt(state.layers[0].canvas, 5, 5); }

    CompositingPreview preview{state};
    int ended = 0;
    const std::array<int, 4> white{255, 255, 255, 255}, red{255, 0, 0, 255};
};

TEST_F(CompositingSliders, ChangesRestartFromTheKeptPixelsAndSwitchingLayersPutsThemBack)
{
    // A preview followed by tintRed must give the same red as tintRed alone, so each change starts
    // from the layer's kept pixels.
    preview.preview(CompositingValues{0, 0, 0, 10, 0, "#ff8844", "#ff0000"});
    tintRed();
    EXPECT_EQ(a(), red) << "from the kept pixels, not from the last preview";
    // Switching the active layer ends the preview once, puts layer A's white back and records
    // nothing.
    state.activeLayerIdx = 1;
    preview.activeLayerChanged();
    EXPECT_EQ(a(), white);
    EXPECT_FALSE(preview.isOpen());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(historyLabels(state), (QStringList{"New Document"}));

    // A preview still being computed when its layer is switched away never lands.
    state.activeLayerIdx = 0;
    // Without waiting, the result is still being computed when the layer changes.
    preview.preview(CompositingValues{0, 0, 0, 20, 0, "#ff8844", "#ff0000"});
    state.activeLayerIdx = 1;
    preview.activeLayerChanged();
    // Pumping the event loop gives a late result the chance to arrive; the layer must stay white.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(a(), white);
}

TEST_F(CompositingSliders, UndoAndDocumentChangesNeverMeetPreviewPixels)
{
    state.layers[1].x = 3;
    pushHistory(state, "Move");
    tintRed();
    // Saved projects take the layer as it is outside the preview.
    ASSERT_TRUE(pendingEdit(state));
    EXPECT_EQ(rgbaAt(pendingEdit(state)->original, 5, 5), white);
    // Undo closes the preview and goes back over the move; redo brings the move back with white,
    // not red.
    undo(state);
    EXPECT_EQ(a(), white);
    EXPECT_EQ(state.layers[1].x, 0);
    EXPECT_FALSE(preview.isOpen());
    redo(state);
    EXPECT_EQ(a(), white) << "no snapshot holds the preview";
}

TEST_F(CompositingSliders, AnotherRecordedEditOfTheLayerRecordsThePreviewFirst)
{
    tintRed();
    state.layers[0].canvas.fill(0xff0000ff); // painted over the preview
    // Recording a stroke over the open preview first records the preview as its own Compositing
    // entry.
    pushHistory(state, "Brush");
    EXPECT_EQ(historyLabels(state), (QStringList{"New Document", "Compositing", "Brush"}));
    EXPECT_FALSE(preview.isOpen());
    undo(state);
    EXPECT_EQ(a(), red);
    undo(state);
    EXPECT_EQ(a(), white);

    tintRed();
    // Applying after the two undos records a new Compositing entry in place of the undone ones.
    preview.apply();
    EXPECT_EQ(historyLabels(state), (QStringList{"New Document", "Compositing"}));
    EXPECT_EQ(hooks.toasts.back(), "Compositing applied");
    tintRed(); // starts from the applied pixels
    EXPECT_EQ(a(), red);
    // Reset returns to the kept pixels, which are now the applied red.
    preview.reset();
    EXPECT_EQ(a(), red);
    EXPECT_EQ(hooks.toasts.back(), "Compositing reset");
}

} // namespace
} // namespace tc
