/*
 * Tests pattern fill and the pen tool through the editor fixture's state and hooks. The
 * PatternFill fixture queues one prompt answer in hooks and then runs patternFill, so each test
 * reads back the prompt, the toasts, the history labels and the layer's pixels. Separate checks
 * call the pattern size clamp, the answer parser and the tile builder directly. The PenTool
 * fixture drives a ToolController with press, move and release events, then calls the path
 * commands, which share the anchors in state.penPath and the flags _penClosed and _penDragging.
 */
#include "core/editor_state.h"
#include "tools/pattern_fill.h"
#include "tools/pen_tool.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"
#include "support/pointer_events.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;
using test::pointerAt;
using test::rgbaAt;

using Rgba4 = std::array<int, 4>;
// Expected opaque colours: white, the dark grey and the light grey that the patterns paint.
constexpr Rgba4 kWhite{255, 255, 255, 255}, kDark{0x33, 0x33, 0x33, 255}, kLight{0xcc, 0xcc, 0xcc, 255};

class PatternFill : public EditorFixture {
protected:
    // One layer starts transparent, so any pixel the fill leaves alone has alpha 0.
    void SetUp() override { makeDocument(200, 100, {Layer("Layer", 200, 100)}); }
    // The answer must be queued before patternFill runs, because the prompt hook hands it back.
    // std::nullopt plays a cancelled prompt.
    void answer(std::optional<QString> text)
    {
        hooks.answers.push_back(std::move(text));
        patternFill(state);
    }
    const Surface& canvas() { return state.layers[0].canvas; }
};

TEST_F(PatternFill, PromptNamesThePatternsAndProposesACheckerboard)
{
    answer(std::nullopt);
    ASSERT_EQ(hooks.prompts.size(), 1);
    EXPECT_EQ(hooks.prompts[0], "Pattern: checkerboard, stripes, dots, diagonal, grid\n"
                                "Scale (px): enter as \"pattern,size\" e.g. \"checkerboard,20\"");
    EXPECT_EQ(hooks.proposals[0], "checkerboard,20");
    answer("  ");
    // History keeps only the entry it started with, because neither cancel nor blanks records a
    // fill.
    EXPECT_EQ(state.history.size(), 1u) << "Cancel and an empty answer do nothing";
    EXPECT_TRUE(hooks.toasts.isEmpty());
}

struct PatternCase {
    const char* name;
    const char* answer;
    const char* pattern; // what the fill was recorded as; null: refused
    std::vector<std::pair<QPoint, Rgba4>> pixels;
};

class PatternAnswers : public PatternFill, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(PatternAnswers, FillOrRefuse)
{
    const PatternCase& c = GetParam();
    answer(QString::fromUtf8(c.answer));
    // A refused name shows a toast, records no history and leaves the canvas transparent.
    if (!c.pattern) {
        EXPECT_EQ(hooks.toasts.value(0), "Unknown pattern: waves");
        EXPECT_EQ(state.history.size(), 1u);
        EXPECT_EQ(rgbaAt(canvas(), 5, 5)[3], 0);
        return;
    }
    // The label and the toast use the name in lower case, so " Stripes " is recorded as "stripes".
    EXPECT_EQ(historyLabels(state).back(), QString("Pattern Fill: ") + c.pattern);
    EXPECT_EQ(hooks.toasts.value(0), QString("Filled with ") + c.pattern + " pattern");
    for (const auto& [at, rgba] : c.pixels)
        EXPECT_EQ(rgbaAt(canvas(), at.x(), at.y()), rgba) << "at " << at.x() << ", " << at.y();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternAnswers,
    ::testing::Values(
        // 40-pixel tiles with dots of radius 10 at their centres.
        PatternCase{"Dots40", "dots,40", "dots",
                    {{{20, 20}, kDark}, {{28, 20}, kDark}, {{31, 20}, kWhite}, {{60, 60}, kDark}, {{40, 40}, kWhite}}},
        // Any case, no size: 20-pixel tiles, the top half dark.
        PatternCase{"StripesWithoutSize", " Stripes ", "stripes",
                    {{{5, 5}, kDark}, {{5, 15}, kWhite}, {{150, 25}, kDark}, {{150, 35}, kWhite}}},
        PatternCase{"UnknownName", "waves,10", nullptr, {}},
        PatternCase{"SizeNotANumberIs20", "checkerboard,big", "checkerboard",
                    {{{19, 19}, kLight}, {{20, 19}, kWhite}, {{20, 20}, kLight}, {{40, 0}, kLight}}},
        PatternCase{"SizeBelowOneIs20", "grid,0,7", "grid",
                    {{{0, 5}, kLight}, {{19, 5}, kLight}, {{10, 10}, kWhite}, {{20, 10}, kLight}}},
        // An absurd size is held to the fill area's longer side: one light square over the layer.
        PatternCase{"AbsurdSize", "checkerboard,2000000000", "checkerboard",
                    {{{0, 0}, kLight}, {{199, 99}, kLight}}},
        PatternCase{"Diagonal", "diagonal,20", "diagonal", {{{10, 9}, kDark}, {{3, 3}, kWhite}, {{0, 19}, kDark}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatternSize, ClampedToTheTileLimitAndTheFillArea)
{
    const PatternInfo& checker = *findPattern("checkerboard");
    const PatternInfo& grid = *findPattern("grid");
    // With a huge size, the checkerboard is held to half of kMaxPatternTile and the grid to all of
    // it.
    EXPECT_EQ(clampPatternSize(checker, 1 << 30, QSize(10000, 10000)), kMaxPatternTile / 2);
    EXPECT_EQ(clampPatternSize(grid, 1 << 30, QSize(10000, 10000)), kMaxPatternTile);
    // A 100x50 fill area caps the size at its longer side, 100, while a size of 30 already fits
    // and is kept.
    EXPECT_EQ(clampPatternSize(grid, 5000, QSize(100, 50)), 100);
    EXPECT_EQ(clampPatternSize(grid, 30, QSize(100, 50)), 30);
    // The parser ignores case and spaces and reads 40 from "40px". A negative size falls back to
    // the default.
    EXPECT_EQ(parsePatternAnswer("DOTS, 40px").size, 40);
    EXPECT_EQ(parsePatternAnswer("dots,-3").size, kDefaultPatternSize);
    // A tile one pixel over the limit is refused with a null image.
    EXPECT_TRUE(makePatternTile("grid", kMaxPatternTile + 1).isNull());
}

TEST_F(PatternFill, FillsTheSelectionsBoundingBoxFromTheLayersOrigin)
{
    // The fill covers the ellipse's whole bounding box, columns 30 to 69, and stripes count from
    // row 0 of the layer. Row 10 therefore falls in the white half of its tile.
    state.selection = Selection::of(Selection::Type::Ellipse, 30, 10, 40, 40);
    answer("stripes,20");
    EXPECT_EQ(rgbaAt(canvas(), 30, 10), kWhite) << "rows 10 to 19 are the tile's lower half";
    EXPECT_EQ(rgbaAt(canvas(), 30, 20), kDark);
    EXPECT_EQ(rgbaAt(canvas(), 29, 20)[3], 0);
    EXPECT_EQ(rgbaAt(canvas(), 70, 20)[3], 0);
}

class PenTool : public EditorFixture {
protected:
    void SetUp() override
    {
        makeDocument(100, 100, {Layer("Layer", 100, 100)});
        tools.setTool("pen");
    }
    // The release goes where the pointer last was: the drag point if there was one, otherwise the
    // press point.
    void click(double x, double y, std::optional<QPointF> dragTo = {})
    {
        tools.press(pointerAt(x, y));
        if (dragTo)
            tools.move(pointerAt(dragTo->x(), dragTo->y()));
        tools.release(pointerAt(dragTo ? dragTo->x() : x, dragTo ? dragTo->y() : y));
    }
    const Surface& canvas() { return state.layers[0].canvas; }

    ToolController tools{state};
};

struct CloseCase {
    double zoom;
    double distance; // screen pixels from the first anchor
    int anchorsBefore;
    bool closes;
};

class PenClosing : public PenTool, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PenClosing, APressNearTheFirstOfThreeAnchorsCloses)
{
    const CloseCase& c = GetParam();
    state.zoom = c.zoom;
    const std::vector<QPointF> anchors{{20, 20}, {60, 20}, {60, 60}};
    for (int i = 0; i < c.anchorsBefore; ++i)
        click(anchors[size_t(i)].x(), anchors[size_t(i)].y());
    // The distance is given in screen pixels and divided by zoom, so at zoom 2 an offset of 11 is
    // 5.5 document pixels. At every zoom, 11 closes the path and 13 does not.
    click(20, 20 + c.distance / c.zoom);
    EXPECT_EQ(state._penClosed, c.closes);
    // A closing press adds no anchor, and any other press appends one.
    EXPECT_EQ(int(state.penPath.size()), c.anchorsBefore + (c.closes ? 0 : 1));
    EXPECT_EQ(hooks.toasts.contains("Path closed"), c.closes);
}

// The last case has only two anchors, and it stays open even at 5 pixels.
INSTANTIATE_TEST_SUITE_P(Cases, PenClosing,
                         ::testing::Values(CloseCase{1, 11, 3, true}, CloseCase{1, 13, 3, false}, CloseCase{2, 11, 3, true},
                                           CloseCase{2, 13, 3, false}, CloseCase{0.5, 11, 3, true},
                                           CloseCase{1, 5, 2, false}));

TEST_F(PenTool, DragPullsOutSymmetricHandlesAndAPlainClickLeavesACorner)
{
    // Dragging from (10, 10) to (15, 12) puts cp2 at the drag point and mirrors cp1 through the
    // anchor to (5, 8).
    click(10, 10, QPointF(15, 12));
    click(50, 10);
    ASSERT_EQ(state.penPath.size(), 2u);
    ASSERT_TRUE(state.penPath[0].cp);
    const PenAnchor::Handles h = *state.penPath[0].cp;
    EXPECT_EQ(QPointF(h.cp1x, h.cp1y), QPointF(5, 8));
    EXPECT_EQ(QPointF(h.cp2x, h.cp2y), QPointF(15, 12));
    EXPECT_FALSE(state.penPath[1].cp);
    EXPECT_FALSE(state._penDragging);
    EXPECT_EQ(state.history.size(), 1u) << "the pen records nothing";

    // A right-button press must leave the path unchanged.
    tools.press([] { auto e = pointerAt(70, 70); e.button = Qt::RightButton; return e; }());
    EXPECT_EQ(state.penPath.size(), 2u) << "only the primary button places anchors";

    tools.setTool("brush");
    EXPECT_EQ(state.penPath.size(), 2u) << "the path outlives the tool";
}

TEST_F(PenTool, StrokeIsTwoPixelsAtStrokeZeroAndTheFillBoxFillsFirst)
{
    strokePenPath(state);
    EXPECT_EQ(hooks.toasts.value(0), "Draw a path first");
    click(10, 20);
    click(90, 20);
    // A stroke width of 0 still paints two rows, 19 and 20, around the line at y 20.
    setOptionValue(state, "opt-pen-stroke", 0);
    strokePenPath(state);
    EXPECT_EQ(rgbaAt(canvas(), 50, 19), (Rgba4{255, 255, 255, 255}));
    EXPECT_EQ(rgbaAt(canvas(), 50, 20), (Rgba4{255, 255, 255, 255}));
    EXPECT_EQ(rgbaAt(canvas(), 50, 18)[3], 0);
    EXPECT_EQ(rgbaAt(canvas(), 50, 21)[3], 0);
    EXPECT_GT(rgbaAt(canvas(), 9, 20)[3], 0) << "round caps reach past the ends";

    // The third anchor makes an open triangle. With fill on, its inside is filled before the
    // 6-pixel stroke is drawn.
    click(90, 80);
    state.fgColor = "#ff0000";
    setOptionValue(state, "opt-pen-fill", 1);
    setOptionValue(state, "opt-pen-stroke", 6);
    strokePenPath(state);
    EXPECT_EQ(rgbaAt(canvas(), 80, 30), (Rgba4{255, 0, 0, 255})) << "inside the open triangle";
    EXPECT_EQ(rgbaAt(canvas(), 92, 50), (Rgba4{255, 0, 0, 255})) << "the stroke, 3 pixels out";
    // mid(1) skips the starting entry, and each stroke records one entry.
    EXPECT_EQ(historyLabels(state).mid(1), (QStringList{"Stroke Path", "Stroke Path"}));
}

TEST_F(PenTool, FillPathFillsAnOpenPathAsIfClosed)
{
    fillPenPath(state);
    EXPECT_EQ(hooks.toasts.value(0), "Draw a path first");
    state.fgColor = "#0000ff";
    click(10, 10);
    click(90, 10);
    click(90, 90);
    // The fill closes the path from (90, 90) back to (10, 10). (80, 20) lies above that diagonal
    // and is filled, while (20, 80) lies below it and is not.
    fillPenPath(state);
    EXPECT_EQ(rgbaAt(canvas(), 80, 20), (Rgba4{0, 0, 255, 255}));
    EXPECT_EQ(rgbaAt(canvas(), 20, 80)[3], 0);
    EXPECT_EQ(historyLabels(state).back(), "Fill Path");
    EXPECT_EQ(state.penPath.size(), 3u) << "filling leaves the path in place";
}

TEST_F(PenTool, ToSelectionNeedsAClosedPathAndGoesThroughTheAnchors)
{
    click(20, 20, QPointF(30, 10));
    click(80, 20, QPointF(90, 30));
    click(80, 80);
    penToSelection(state);
    EXPECT_EQ(hooks.toasts.back(), "Close the path first");
    click(50, 90, QPointF(40, 95));
    // (21, 21) is within the closing distance of the first anchor, so it closes the path instead
    // of adding an anchor.
    click(21, 21);
    ASSERT_TRUE(state._penClosed);
    penToSelection(state);
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(state.selection->type, Selection::Type::Lasso);
    // The selection passes through the anchors only, and the drag handles play no part. Its bounds
    // run from 20 to 80 across and from 20 to 90 down.
    EXPECT_EQ(state.selection->path, (std::vector<QPointF>{{20, 20}, {80, 20}, {80, 80}, {50, 90}}));
    EXPECT_EQ(state.selection->bounds(), QRectF(20, 20, 60, 70));
    EXPECT_TRUE(state.penPath.empty());
    EXPECT_FALSE(state._penClosed);
    EXPECT_EQ(hooks.toasts.back(), "Path converted to selection");
    EXPECT_EQ(state.history.size(), 1u);
}

TEST_F(PenTool, GeometryRunsCubicSegmentsThroughTheHandlesAndClosesBack)
{
    click(0, 0, QPointF(10, 0));
    click(40, 0);
    click(40, 40);
    // Three open anchors give one moveTo plus two cubic segments of three elements each.
    EXPECT_EQ(_buildPenPath2D(state).elementCount(), 1 + 3 + 3);
    click(0, 0);
    const QPainterPath path = _buildPenPath2D(state);
    // Closing adds a third cubic that runs from the last anchor back to the first.
    ASSERT_EQ(path.elementCount(), 1 + 3 * 3);
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(10, 0)) << "the first anchor's outgoing handle";
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(40, 0)) << "a corner is its own control point";
    // The incoming handle mirrors the outgoing handle (10, 0) through (0, 0).
    EXPECT_EQ(QPointF(path.elementAt(8)), QPointF(-10, 0)) << "back in through the incoming handle";
    EXPECT_EQ(QPointF(path.elementAt(9)), QPointF(0, 0));

    clearPenPath(state);
    EXPECT_TRUE(_buildPenPath2D(state).isEmpty());
}

} // namespace
} // namespace tc
