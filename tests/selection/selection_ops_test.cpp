/*
 * Tests the selection commands on a 100×100 document whose one layer starts transparent and whose
 * foreground is red: Fill, Delete, combining shapes into coverage masks, invert, feather, clipping
 * a canvas and thresholded scaled masks. Most checks read the layer's alpha through alphaAt, in
 * layer coordinates, so they see exactly what Fill painted or Delete cleared. The FillAfter suite
 * runs each kFillCases entry to build a selection, fills it, then checks alpha ranges at probe
 * points. Several tests call makeDocument again to replace the fixture's layer with an offset one.
 */
#include "selection/selection_ops.h"

#include "core/canvas2d.h"
#include "core/editor_state.h"
#include "selection/coverage_mask.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tc {
namespace {

using test::EditorFixture;
using test::rgbaAt;

Selection shape(Selection::Type type, double x, double y, double w, double h)
{
    return Selection::of(type, x, y, w, h);
}

Selection rect(double x, double y, double w, double h)
{
    return shape(Selection::Type::Rect, x, y, w, h);
}

Selection ellipse(double x, double y, double w, double h)
{
    return shape(Selection::Type::Ellipse, x, y, w, h);
}

Selection triangle()
{
    // The rectangle given is the path's bounding box: points spanning x 10–50 and y 5–40 give 10,
    // 5, 40, 35.
    Selection s = shape(Selection::Type::Lasso, 10, 5, 40, 35);
    s.path = {{10, 40}, {30, 5}, {50, 40}};
    return s;
}

class SelectionOps : public EditorFixture {
protected:
    void SetUp() override
    {
        makeDocument(100, 100, {solidLayer("Layer", 100, 100, 0x00000000)});
        state.fgColor = "#ff0000";
    }
    // Reads layer 0 in its own pixel coordinates, not the document's, which matters once the layer
    // is offset.
    int alphaAt(int x, int y) const { return rgbaAt(state.layers[0].canvas, x, y)[3]; }
    // Reads the entry at historyIdx, the current undo position, rather than simply the vector's
    // last entry.
    QString lastHistoryLabel() const { return state.history[size_t(state.historyIdx)].label; }
};

TEST_F(SelectionOps, FillWithAnEllipsePaintsOnlyTheEllipse)
{
    setSelection(state, ellipse(20, 30, 60, 40));
    fillSelection(state);
    double painted = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Normalised distance of the pixel centre from the ellipse centre (50, 50), with
            // semi-axes 30 and 20; 1 is the outline.
            const double r = std::hypot((x + 0.5 - 50) / 30, (y + 0.5 - 50) / 20);
            const int a = alphaAt(x, y);
            painted += a / 255.0;
            // The band between 0.93 and 1.07 is left unchecked, because antialiasing gives partial
            // alpha there.
            if (r < 0.93) {
                ASSERT_EQ(rgbaAt(state.layers[0].canvas, x, y), (std::array<int, 4>{255, 0, 0, 255})) << x << "," << y;
            } else if (r > 1.07) {
                ASSERT_EQ(a, 0) << x << "," << y;
            }
        }
    }
    // The summed coverage must match the ellipse area π·30·20 ≈ 1885 to within 1 %.
    EXPECT_NEAR(painted, M_PI * 30 * 20, 0.01 * M_PI * 30 * 20);
    EXPECT_EQ(lastHistoryLabel(), "Fill");
}

TEST_F(SelectionOps, FillWithoutSelectionFillsTheDocumentSizeFromTheLayersCorner)
{
    // The layer is 120×120 at offset 50, 50; the fill covers layer pixels 0–99 each way, so (99,
    // 99) is filled while (100, 5) and (5, 110) are not.
    makeDocument(100, 100, {solidLayer("Offset", 120, 120, 0x00000000, 50, 50)});
    fillSelection(state);
    for (auto [x, y, filled] : {std::tuple{0, 0, true}, {99, 99, true}, {100, 5, false}, {5, 110, false}})
        EXPECT_EQ(alphaAt(x, y), filled ? 255 : 0) << x << "," << y;
}

TEST_F(SelectionOps, FillWithAZeroWidthMarqueePaintsNothing)
{
    // A zero-width rectangle covers no pixel, yet Fill still records its history entry.
    setSelection(state, rect(40, 40, 0, 30));
    fillSelection(state);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(alphaAt(x, y), 0) << x << "," << y;
    EXPECT_EQ(lastHistoryLabel(), "Fill");
}

TEST_F(SelectionOps, DeleteClearsTheSelectedPixelsInLayerCoordinates)
{
    // The 50×50 layer sits at document 30, 40, so the selection at document 30, 40 clears layer
    // pixels 0–9 on both axes.
    makeDocument(100, 100, {solidLayer("Offset", 50, 50, 0xff00ff00, 30, 40)});
    setSelection(state, rect(30, 40, 10, 10));
    deleteSelection(state);
    for (int v = 0; v < 50; ++v)
        for (int u = 0; u < 50; ++u)
            ASSERT_EQ(alphaAt(u, v), u < 10 && v < 10 ? 0 : 255) << u << "," << v;
    EXPECT_EQ(lastHistoryLabel(), "Delete Selection");
}

// What Fill paints after combining, inverting and feathering: alpha ranges at probe points.
struct Probe {
    // Probes check an inclusive alpha range at a layer pixel; equal bounds demand an exact value.
    int x, y, minAlpha, maxAlpha;
};
struct FillCase {
    const char* name;
    std::function<void(EditorState&)> select;
    std::vector<Probe> probes;
};

// The feather argument is passed to combineSelection along with the shape, so it softens the shape
// being combined; 0 leaves it hard.
void combine(EditorState& s, const Selection& shape, SelectionMode mode, int feather = 0)
{
    setSelection(s, combineSelection(s.selection, shape, mode, s.docW, s.docH, feather));
}

const FillCase kFillCases[] = {
    {"Add",
     [](EditorState& s) {
         combine(s, rect(10, 10, 20, 20), SelectionMode::New);
         combine(s, rect(60, 60, 20, 20), SelectionMode::Add);
     },
     {{15, 15, 255, 255}, {65, 65, 255, 255}, {45, 45, 0, 0}, {15, 65, 0, 0}}},
    {"AddEllipses",
     [](EditorState& s) {
         combine(s, ellipse(0, 0, 60, 60), SelectionMode::New);
         combine(s, ellipse(40, 40, 60, 60), SelectionMode::Add);
     },
     {{30, 30, 255, 255}, {70, 70, 255, 255}, {50, 50, 255, 255}, {5, 95, 0, 0}, {95, 5, 0, 0}}},
    {"Subtract",
     [](EditorState& s) {
         combine(s, rect(10, 10, 60, 60), SelectionMode::New);
         combine(s, rect(30, 30, 20, 20), SelectionMode::Subtract);
     },
     {{15, 15, 255, 255}, {40, 40, 0, 0}, {65, 65, 255, 255}, {80, 80, 0, 0}}},
    {"Inverse",
     [](EditorState& s) {
         combine(s, rect(10, 10, 20, 20), SelectionMode::New);
         invertSelection(s);
     },
     {{15, 15, 0, 0}, {50, 50, 255, 255}, {0, 0, 255, 255}, {99, 99, 255, 255}}},
    {"InverseTwice",
     [](EditorState& s) {
         combine(s, rect(10, 10, 20, 20), SelectionMode::New);
         invertSelection(s);
         invertSelection(s);
     },
     {{15, 15, 255, 255}, {50, 50, 0, 0}, {0, 0, 0, 0}}},
    // Feather 10 is a Gaussian of sigma 5: half coverage on the old edge, about 14 % and 86 %
    // 5.5 pixels outside and inside it.
    {"Feather",
     [](EditorState& s) {
         combine(s, rect(20, 20, 60, 60), SelectionMode::New);
         doFeather(s, 10);
     },
     {{50, 50, 255, 255}, {19, 50, 100, 140}, {20, 50, 115, 155}, {14, 50, 15, 60}, {25, 50, 195, 240}, {2, 50, 0, 2}}},
    {"FeatheredShapeAdded",
     [](EditorState& s) {
         combine(s, rect(0, 0, 20, 100), SelectionMode::New);
         // Only the added rectangle is feathered: pixel 59, just outside its edge at 60, gets
         // about half coverage, while the hard strip at x 0–19 stays solid.
         combine(s, rect(60, 20, 30, 60), SelectionMode::Add, 10);
     },
     {{10, 10, 255, 255}, {75, 50, 255, 255}, {59, 50, 100, 155}, {40, 50, 0, 2}}},
    // A mask moves by whole pixels (7.4, -3.6 -> 7, -4), its coverage with it.
    {"MovedMask",
     [](EditorState& s) {
         combine(s, rect(10, 10, 20, 20), SelectionMode::New);
         combine(s, rect(60, 60, 20, 20), SelectionMode::Add);
         setSelection(s, s.selection->translated(7.4, -3.6));
     },
     {{17, 6, 255, 255}, {36, 25, 255, 255}, {16, 10, 0, 0}, {37, 20, 0, 0}, {20, 26, 0, 0}, {67, 56, 255, 255}, {62, 70, 0, 0}}},
    {"MovedPastTheEdgeThenInverse",
     [](EditorState& s) {
         combine(s, rect(10, 10, 20, 20), SelectionMode::New);
         combine(s, rect(50, 50, 10, 10), SelectionMode::Add);
         // Moving left by 15 puts the first square at x −5..15, so after inverting, x 0–14 stays
         // unselected and x 15 is selected; the second square lands at x 35–44.
         setSelection(s, s.selection->translated(-15, 0));
         invertSelection(s);
     },
     {{0, 20, 0, 0}, {14, 20, 0, 0}, {15, 20, 255, 255}, {40, 55, 0, 0}, {45, 55, 255, 255}, {99, 0, 255, 255}}},
    {"ShapeSubtractedFromAMovedMask",
     [](EditorState& s) {
         combine(s, rect(10, 10, 20, 20), SelectionMode::New);
         combine(s, rect(50, 10, 20, 20), SelectionMode::Add);
         // The moved squares span y 50–69; the subtracted strip covers y 45–49, above them.
         setSelection(s, s.selection->translated(0, 40));
         combine(s, rect(0, 45, 100, 5), SelectionMode::Subtract);
     },
     {{15, 47, 0, 0}, {15, 55, 255, 255}, {55, 52, 255, 255}, {15, 20, 0, 0}}},
    {"FeatherThenInverse",
     [](EditorState& s) {
         combine(s, rect(20, 20, 60, 60), SelectionMode::New);
         doFeather(s, 10);
         // Inverting keeps the feathered edge near half and makes the far outside almost fully
         // covered.
         invertSelection(s);
     },
     {{50, 50, 0, 0}, {20, 50, 100, 140}, {2, 50, 253, 255}}},
};

// Combines the SelectionOps fixture with a FillCase parameter, so each case starts from the fresh
// transparent document.
class FillAfter : public SelectionOps, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillAfter, PaintsTheCombinedCoverage)
{
    GetParam().select(state);
    ASSERT_TRUE(state.selection);
    fillSelection(state);
    for (const Probe& p : GetParam().probes) {
        const int a = alphaAt(p.x, p.y);
        EXPECT_GE(a, p.minAlpha) << p.x << "," << p.y;
        EXPECT_LE(a, p.maxAlpha) << p.x << "," << p.y;
    }
}

// Uses each case's name as the test name, so a failure names the selection built.
INSTANTIATE_TEST_SUITE_P(Selections, FillAfter, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionOps, CombiningThatLeavesNothingSelectedClearsTheSelection)
{
    // Subtracting from no selection leaves no selection rather than an empty one.
    combine(state, rect(10, 10, 20, 20), SelectionMode::Subtract);
    EXPECT_FALSE(state.selection);
    combine(state, rect(10, 10, 20, 20), SelectionMode::New);
    // Subtracting a rectangle that contains the whole selection clears it.
    combine(state, rect(0, 0, 50, 50), SelectionMode::Subtract);
    EXPECT_FALSE(state.selection);
    selectAll(state);
    // Inverting a whole-document selection leaves nothing, so the selection is cleared as well.
    invertSelection(state);
    EXPECT_FALSE(state.selection);
}

TEST_F(SelectionOps, AMaskSelectionCarriesItsCoveredBounds)
{
    combine(state, rect(10, 20, 5, 5), SelectionMode::New);
    combine(state, ellipse(60, 30, 20, 40), SelectionMode::Add);
    ASSERT_TRUE(state.selection && state.selection->isMask());
    EXPECT_EQ(state.selection->type, Selection::Type::Mask);
    // The union of the 5×5 square at 10, 20 and the ellipse spanning 60–80 × 30–70 has bounds x
    // 10–80, y 20–70, i.e. 70×50.
    EXPECT_EQ(state.selection->bounds(), QRectF(10, 20, 70, 50));
    // Only the covered box is kept, not the whole document.
    ASSERT_TRUE(state.selection->coverage);
    EXPECT_EQ(state.selection->coverage->size(), QSize(70, 50));
}

// Delete and Fill read a moved mask where it now lies, on a layer away from the origin.
TEST_F(SelectionOps, DeleteAndFillUseAMovedMaskInLayerCoordinates)
{
    makeDocument(100, 100, {solidLayer("Offset", 50, 50, 0xff00ff00, 30, 40)});
    combine(state, rect(0, 0, 10, 10), SelectionMode::New);
    combine(state, rect(20, 0, 10, 10), SelectionMode::Add);
    // The squares at x 0–9 and 20–29 move by the layer's offset, so in layer coordinates they
    // cover u 0–9 and 20–29 over v 0–9.
    setSelection(state, state.selection->translated(30, 40)); // onto the layer's corner
    deleteSelection(state);
    for (int v = 0; v < 50; ++v)
        for (int u = 0; u < 50; ++u)
            ASSERT_EQ(alphaAt(u, v), v < 10 && (u < 10 || (u >= 20 && u < 30)) ? 0 : 255) << u << "," << v;
    state.fgColor = "#0000ff";
    // Moved down 20, the mask covers layer rows 20–29: (25, 25) lies in the second square and is
    // painted blue, while (15, 25) lies between the squares and stays green.
    setSelection(state, state.selection->translated(0, 20));
    fillSelection(state);
    EXPECT_EQ(rgbaAt(state.layers[0].canvas, 25, 25), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(rgbaAt(state.layers[0].canvas, 15, 25), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(SelectionOps, SelectAllAndDeselectAnnounceAndRecordNothing)
{
    const size_t entries = state.history.size();
    selectAll(state);
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(state.selection->bounds(), QRectF(0, 0, 100, 100));
    EXPECT_FALSE(state.selection->isMask());
    clearSelection(state);
    EXPECT_FALSE(state.selection);
    // One Selection change is announced per command, two in all, even though neither adds a
    // history entry.
    EXPECT_EQ(hooks.count(DocumentChange::Kind::Selection), 2);
    EXPECT_EQ(state.history.size(), entries);
}

TEST_F(SelectionOps, CommandsNeedingASelectionSayWhyTheyDoNothing)
{
    // Each command runs with no selection and must raise exactly its one toast and leave the
    // selection empty.
    const struct {
        std::function<void(EditorState&)> run;
        const char* toast;
    } cases[] = {
        {invertSelection, "No selection to invert"},
        {[](EditorState& s) { EXPECT_FALSE(featherSelection(s)); }, "No active selection"},
        {[](EditorState& s) { doFeather(s, 5); }, "No active selection"},
    };
    for (const auto& c : cases) {
        hooks.toasts.clear();
        c.run(state);
        EXPECT_EQ(hooks.toasts, QStringList{c.toast});
        EXPECT_FALSE(state.selection);
    }
}

TEST_F(SelectionOps, FeatherReportsTheRadiusAndStoresIt)
{
    setSelection(state, ellipse(10, 10, 50, 50));
    // featherSelection returns true without a toast; the radius is applied separately by
    // doFeather.
    EXPECT_TRUE(featherSelection(state));
    EXPECT_TRUE(hooks.toasts.isEmpty());
    doFeather(state, featherRadiusFromText("7"));
    EXPECT_EQ(hooks.toasts, QStringList{"Selection feathered: 7px"});
    ASSERT_TRUE(state.selection && state.selection->isMask());
    EXPECT_EQ(state.selection->feather, 7);
}

TEST(FeatherRadius, ReadsTheLeadingWholeNumberOrFive)
{
    // Empty or non-numeric text gives 5; a leading number is read, and surrounding spaces or
    // trailing text are ignored; results are clamped to 1–100, so 0 and −3 give 1, and 250 or an
    // overflowing number give 100.
    const std::pair<const char*, int> cases[] = {{"", 5}, {"abc", 5}, {"12", 12}, {" 8 ", 8}, {"12px", 12},
                                                 {"0", 1},  {"250", 100}, {"-3", 1}, {"99999999999", 100}};
    for (auto [text, radius] : cases)
        EXPECT_EQ(featherRadiusFromText(text), radius) << text;
}

// Clipping a canvas to the selection and filling it gives the selection's coverage, shapes at
// their offset, masks within the sliver rasterisation's error.
TEST_F(SelectionOps, ClipToSelectionLimitsDrawingToTheCoverage)
{
    const struct {
        const char* name;
        Selection selection;
        int tolerance;
    } cases[] = {
        {"rect", rect(12.5, 8, 30, 20.25), 1},
        {"ellipse", ellipse(20, 10, 50, 30), 1},
        {"lasso", triangle(), 1},
        {"feathered mask",
         *combineSelection(std::nullopt, ellipse(20, 10, 50, 30), SelectionMode::New, 100, 100, 8), 2},
    };
    for (const auto& c : cases) {
        Surface surface(60, 50);
        Canvas2D canvas(surface);
        canvas.save();
        // The offset −10, −5 places the canvas's origin at document 10, 5, matching the
        // QPointF(10, 5) origin used for the expected coverage below.
        _clipToSelection(canvas, c.selection, -10, -5);
        canvas.setFillStyle(Rgba{255, 255, 255, 1.0});
        canvas.fillRect(0, 0, 60, 50);
        canvas.restore();
        const QImage expected = selectionCoverageIn(c.selection, QRect(0, 0, 60, 50), QPointF(10, 5));
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_NEAR(int(alphaOf(surface.pixel(x, y))), int(expected.constScanLine(y)[x]), c.tolerance)
                    << c.name << " at " << x << "," << y;
    }
}

TEST_F(SelectionOps, SelectionToMaskScaledThresholdsTheCoverage)
{
    // With no selection, no mask is produced.
    EXPECT_FALSE(_selectionToMaskScaled(state, 50, 50, 0.5));
    // The mask is row-major with width w, one byte per pixel, holding 0 or 1.
    auto at = [](const std::vector<uint8_t>& m, int w, int x, int y) { return int(m[size_t(y) * w + x]); };

    setSelection(state, rect(10, 10, 20, 20));
    auto half = _selectionToMaskScaled(state, 50, 50, 0.5);
    ASSERT_TRUE(half);
    // At scale 0.5 the rectangle 10–30 becomes 5–15: pixels 5 to 14 are in, while 4 and 15 are
    // out.
    for (auto [x, y, v] : {std::tuple{5, 5, 1}, {14, 14, 1}, {4, 5, 0}, {15, 14, 0}})
        EXPECT_EQ(at(*half, 50, x, y), v) << x << "," << y;

    // A feathered rectangle's 50 % line stays on the old edge, at full and at half size.
    combine(state, rect(20, 20, 40, 40), SelectionMode::New, 10);
    ASSERT_TRUE(state.selection->isMask());
    auto full = _selectionToMaskScaled(state, 100, 100, 1);
    half = _selectionToMaskScaled(state, 50, 50, 0.5);
    ASSERT_TRUE(full && half);
    // At full size the half-coverage line stays on the edge at 20, so 21 is in and 18 is out; the
    // far edge at 60 puts 61 out.
    for (auto [x, y, v] : {std::tuple{40, 40, 1}, {21, 40, 1}, {18, 40, 0}, {40, 61, 0}})
        EXPECT_EQ(at(*full, 100, x, y), v) << x << "," << y;
    // At half size the same edge falls at 10, so 11 is in and 8 is out.
    for (auto [x, y, v] : {std::tuple{20, 20, 1}, {11, 20, 1}, {8, 20, 0}, {20, 31, 0}})
        EXPECT_EQ(at(*half, 50, x, y), v) << x << "," << y;
}

} // namespace
} // namespace tc
