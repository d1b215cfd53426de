/*
 * Exercises the selection tools through a ToolController: each tool's table row, rectangle and
 * ellipse marquees, Shift squaring, polygonal lasso closing by distance, zoom, Enter, double-click
 * and Escape, the freehand lasso, and the mode and feather options that merge shapes into a mask.
 * A final pair of tests paints the open polygon's preview into an image and checks its screen
 * pixels. Every test starts from a 200 x 150 white document created in SetUp. Selecting the "move"
 * tool drops a polygon left open, so cases that loop reset with it.
 */
#include "core/editor_state.h"
#include "tools/selection_tools.h"
#include "tools/tool.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "tools/viewport.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

namespace tc {
namespace {

using test::EditorFixture;

// Builds an event from document coordinates; the other fields keep their defaults.
PointerEvent at(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    PointerEvent e;
    e.docX = x;
    e.docY = y;
    e.modifiers = mods;
    return e;
}

KeyEvent key(int k)
{
    // A Shift key event also carries the Shift modifier, so the tool sees Shift as held while
    // handling it.
    return KeyEvent{k, k == Qt::Key_Shift ? Qt::ShiftModifier : Qt::NoModifier, false};
}

class SelectionTools : public EditorFixture {
protected:
    void SetUp() override { makeDocument(200, 150, {solidLayer("Layer", 200, 150, 0xffffffff)}); }

    void drag(const std::string& tool, std::vector<QPointF> points)
    {
        tools.setTool(tool);
        tools.press(at(points.front().x(), points.front().y()));
        for (size_t i = 1; i < points.size(); ++i)
            tools.move(at(points[i].x(), points[i].y()));
        tools.release(at(points.back().x(), points.back().y()));
    }
    // Only presses are sent: the polygonal lasso adds one vertex per press, and no release
    // follows.
    void clicks(std::vector<QPointF> points)
    {
        tools.setTool("lasso-poly");
        for (const QPointF& p : points)
            tools.press(at(p.x(), p.y()));
    }
    // Selected fraction of the pixel at (x, y).
    int coverage(int x, int y) const
    {
        // Coverage is read as the first byte of a one-pixel coverage image, from 0 for unselected
        // to 255 for fully selected.
        return selectionCoverage(*state.selection, QRect(x, y, 1, 1)).constScanLine(0)[0];
    }

    ToolController tools{state};
};

TEST_F(SelectionTools, TheSelectionToolsAreInTheTable)
{
    const struct {
        const char* id;
        const char* tooltip;
        char key;
    } rows[] = {{"select-rect", "Rectangular Select (M)", 'M'},
                {"select-ellipse", "Elliptical Select", 0},
                {"lasso", "Lasso (L)", 'L'},
                {"lasso-poly", "Polygonal Lasso", 0}};
    for (const auto& r : rows) {
        const ToolInfo* t = findTool(r.id);
        ASSERT_TRUE(t) << r.id;
        EXPECT_EQ(t->tooltip, r.tooltip);
        // A key of 0 means the tool has no shortcut.
        EXPECT_EQ(t->key, r.key);
        EXPECT_EQ(t->optionsGroup, "opt-select");
        EXPECT_EQ(t->cursor, ToolCursor::Crosshair);
    }
}

TEST_F(SelectionTools, AMarqueeDraggedUpAndLeftSpansFromThePointer)
{
    const std::pair<const char*, Selection::Type> tools_[] = {{"select-rect", Selection::Type::Rect},
                                                               {"select-ellipse", Selection::Type::Ellipse}};
    for (auto [tool, type] : tools_) {
        const size_t entries = state.history.size();
        // Dragging up and left from (100, 80) to (40, 20) gives a box from the pointer to the
        // press: 40, 20 sized 60 x 60.
        drag(tool, {{100, 80}, {70, 50}, {40, 20}});
        ASSERT_TRUE(state.selection) << tool;
        EXPECT_EQ(state.selection->type, type);
        EXPECT_EQ(state.selection->bounds(), QRectF(40, 20, 60, 60)) << tool;
        EXPECT_FALSE(state.selection->isMask());
        EXPECT_EQ(state.history.size(), entries) << "selections record no history";
    }
}

// Shift makes the box a square (a circle's box) of the longer side, on the pointer's side of the
// press, whether it is held from the start or pressed and released during the drag.
TEST_F(SelectionTools, ShiftSquaresTheMarquee)
{
    const struct {
        const char* tool;
        QPointF from, to;
        QRectF box;
    } held[] = {
        {"select-rect", {100, 80}, {40, 50}, {40, 20, 60, 60}},
        {"select-ellipse", {20, 20}, {50, 90}, {20, 20, 70, 70}},
        {"select-rect", {100, 100}, {130, 60}, {100, 60, 40, 40}},
    };
    for (const auto& c : held) {
        tools.setTool(c.tool);
        tools.press(at(c.from.x(), c.from.y(), Qt::ShiftModifier));
        tools.move(at(c.to.x(), c.to.y(), Qt::ShiftModifier));
        tools.release(at(c.to.x(), c.to.y(), Qt::ShiftModifier));
        ASSERT_TRUE(state.selection) << c.tool;
        EXPECT_EQ(state.selection->bounds(), c.box) << c.tool;
    }

    tools.setTool("select-rect");
    tools.press(at(10, 10));
    tools.move(at(70, 30));
    EXPECT_EQ(state.selection->bounds(), QRectF(10, 10, 60, 20));
    // Pressing Shift mid-drag reshapes at once: the 60 x 20 box becomes 60 x 60; releasing Shift
    // brings it back.
    EXPECT_TRUE(tools.keyPress(key(Qt::Key_Shift)));
    EXPECT_EQ(state.selection->bounds(), QRectF(10, 10, 60, 60));
    EXPECT_TRUE(tools.keyRelease(key(Qt::Key_Shift)));
    EXPECT_EQ(state.selection->bounds(), QRectF(10, 10, 60, 20));
    tools.release(at(70, 30));
    // After the release no drag is live, so Shift is passed on unhandled.
    EXPECT_FALSE(tools.keyPress(key(Qt::Key_Shift))) << "no drag, nothing to reshape";
}

TEST_F(SelectionTools, AMarqueeClickWithoutAMoveKeepsTheSelection)
{
    drag("select-rect", {{10, 10}, {50, 40}});
    // A click without a move leaves the earlier selection as it was.
    drag("select-rect", {{120, 100}});
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(state.selection->bounds(), QRectF(10, 10, 40, 30));
}

// Three vertices, then a press at a distance from the first: under 10 pixels closes.
TEST_F(SelectionTools, APolygonClosesNearItsFirstVertex)
{
    const struct {
        std::vector<QPointF> presses;
        bool closes;
        size_t pending;
    } cases[] = {
        {{{50, 50}, {150, 50}, {150, 120}, {59, 50}}, true, 0},
        {{{50, 50}, {150, 50}, {150, 120}, {50, 61}}, false, 4},
        {{{50, 50}, {150, 50}, {150, 120}, {56.4, 56.4}}, true, 0}, // 9.05 pixels
        {{{50, 50}, {150, 50}, {52, 52}}, false, 3},                // two vertices cannot close
    };
    for (const auto& c : cases) {
        state.selection.reset();
        clicks(c.presses);
        EXPECT_FALSE(state.isDrawing);
        EXPECT_FALSE(state._interacting);
        EXPECT_EQ(state.lassoPoints.size(), c.pending);
        ASSERT_EQ(bool(state.selection), c.closes);
        if (c.closes) {
            EXPECT_EQ(state.selection->type, Selection::Type::Lasso);
            // The closing press is not added as a vertex, so the path keeps its three points.
            EXPECT_EQ(state.selection->path.size(), 3u);
            EXPECT_EQ(state.selection->bounds(), QRectF(50, 50, 100, 70));
        }
        tools.setTool("move"); // drops a polygon left open
        EXPECT_TRUE(state.lassoPoints.empty());
    }
}

// The closing distance is 10 screen pixels: the document distance shrinks as the zoom grows.
TEST_F(SelectionTools, APolygonClosesWithinTenScreenPixelsAtAnyZoom)
{
    const struct {
        double zoom;
        double distance; // document pixels from the first vertex
        bool closes;
    } cases[] = {
        {0.17, 55, true},  // 9.4 screen pixels
        {0.17, 62, false}, // 10.5
        {4, 2, true},      // 8
        {4, 3, false},     // 12
    };
    for (const auto& c : cases) {
        state.selection.reset();
        state.zoom = c.zoom;
        // The fourth press sits c.distance document pixels left of the first vertex; at zoom 0.17,
        // 55 document pixels are 9.35 screen pixels and 62 are 10.54.
        clicks({{100, 100}, {180, 100}, {180, 140}, {100 - c.distance, 100}});
        EXPECT_EQ(bool(state.selection), c.closes) << c.zoom << " " << c.distance;
        tools.setTool("move");
    }
}

// Enter and a double-click close a polygon of more than 2 vertices; Escape drops the polygon in
// progress and leaves the selection there was. A key the polygon does not use goes on to the
// editor's shortcuts.
TEST_F(SelectionTools, EnterOrADoubleClickClosesThePolygonAndEscapeDropsIt)
{
    enum class Act { Enter, DoubleClick, Escape };
    const struct {
        size_t vertices;
        Act act;
        bool handled;
        bool closes;
        size_t pending;
    } cases[] = {
        {3, Act::Enter, true, true, 0},  {2, Act::Enter, false, false, 2}, {3, Act::DoubleClick, true, true, 0},
        {2, Act::DoubleClick, true, false, 2}, {3, Act::Escape, true, false, 0}, {0, Act::Escape, false, false, 0},
    };
    const std::vector<QPointF> vertices{{20, 20}, {120, 20}, {120, 100}};
    for (const auto& c : cases) {
        // A small rectangle first, so a polygon that does not close leaves a Rect selection to
        // check.
        drag("select-rect", {{1, 1}, {5, 5}});
        clicks(std::vector<QPointF>(vertices.begin(), vertices.begin() + long(c.vertices)));
        // The double-click returns nothing to check, so that case counts as handled.
        bool handled = true;
        switch (c.act) {
        case Act::Enter:
            handled = tools.keyPress(key(Qt::Key_Return));
            break;
        case Act::DoubleClick:
            // The double-click lands on the third vertex.
            tools.doubleClick(at(120, 100));
            break;
        case Act::Escape:
            handled = tools.keyPress(key(Qt::Key_Escape));
            break;
        }
        EXPECT_EQ(handled, c.handled) << c.vertices << " " << int(c.act);
        EXPECT_EQ(state.lassoPoints.size(), c.pending) << c.vertices << " " << int(c.act);
        ASSERT_TRUE(state.selection);
        EXPECT_EQ(state.selection->type, c.closes ? Selection::Type::Lasso : Selection::Type::Rect);
        if (c.closes) {
            EXPECT_EQ(state.selection->bounds(), QRectF(20, 20, 100, 80));
        }
        tools.setTool("move");
    }
}

TEST_F(SelectionTools, AFreehandLassoNeedsMoreThanTwoPoints)
{
    drag("select-rect", {{10, 10}, {20, 20}});
    // Press, one move and release give two points, too few for a lasso, so the earlier rectangle
    // stays.
    drag("lasso", {{30, 30}, {60, 40}});
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(state.selection->type, Selection::Type::Rect);
    EXPECT_TRUE(state.lassoPoints.empty());

    drag("lasso", {{30, 30}, {90, 40}, {70, 100}, {35, 80}});
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(state.selection->type, Selection::Type::Lasso);
    EXPECT_EQ(state.selection->path.size(), 4u);
    // The four points span x 30 to 90 and y 30 to 100.
    EXPECT_EQ(state.selection->bounds(), QRectF(30, 30, 60, 70));
    EXPECT_TRUE(state.lassoPoints.empty());
}

TEST_F(SelectionTools, TheModeAndFeatherOptionsShapeTheResult)
{
    drag("select-rect", {{10, 10}, {60, 60}});
    setOptionValue(state, "opt-select-mode", 1); // Add
    drag("select-ellipse", {{100, 50}, {180, 130}});
    // Adding an ellipse to the rectangle merges both into a mask.
    ASSERT_TRUE(state.selection && state.selection->isMask());
    EXPECT_EQ(coverage(30, 30), 255);
    EXPECT_EQ(coverage(140, 90), 255);
    EXPECT_EQ(coverage(80, 30), 0);

    setOptionValue(state, "opt-select-mode", 2); // Subtract
    // The square from (0, 0) to (45, 45) closes with the press at (3, 3), 4.2 pixels from the
    // first vertex, and is cut from the mask.
    clicks({{0, 0}, {45, 0}, {45, 45}, {0, 45}, {3, 3}});
    EXPECT_EQ(coverage(30, 30), 0);
    // (50, 50) lies in the rectangle but outside the cut square, so it stays selected.
    EXPECT_EQ(coverage(50, 50), 255);
    EXPECT_EQ(coverage(140, 90), 255);

    setOptionValue(state, "opt-select-mode", 0); // New
    setOptionValue(state, "opt-select-feather", 8);
    // In New mode with feather 8 the rectangle still comes out as a mask, since the feather
    // softens its edges.
    drag("select-rect", {{40, 40}, {160, 110}});
    ASSERT_TRUE(state.selection && state.selection->isMask());
    EXPECT_EQ(coverage(100, 75), 255);
    EXPECT_EQ(coverage(30, 30), 0);
    // (40, 75) lies on the rectangle's left edge, where the feather leaves it partly selected.
    EXPECT_GT(coverage(40, 75), 60);
    EXPECT_LT(coverage(40, 75), 190);
}

// The view maps document (0, 0) to the frame's corner: 50, 25 for a 200 x 150 document in a
// 300 x 200 area at zoom 1.
TEST_F(SelectionTools, ThePolygonPreviewMarksItsFirstVertex)
{
    // Two vertices leave the polygon open, so the preview is drawn; document (20, 30) and (120,
    // 30) map to screen (70, 55) and (170, 55).
    clicks({{20, 30}, {120, 30}});
    QImage screen(300, 200, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::black);
    {
        QPainter p(&screen);
        tools.currentTool()->paintOverlay(p, state, ViewGeometry::of(state, QSizeF(300, 200)));
    }
    // The first vertex is marked in the accent colour, while 20 screen pixels below stays black.
    EXPECT_EQ(screen.pixelColor(70, 55), QColor(0x4F, 0x46, 0xE5));
    EXPECT_EQ(screen.pixelColor(70, 75), QColor(Qt::black));
    // The dashed line runs along y = 30 between the vertices.
    int lit = 0;
    for (int x = 80; x < 170; ++x)
        lit += qGray(screen.pixel(x, 55)) > 60;
    // Between 30 and 70 of the 90 columns lit shows a dashed line, neither solid nor missing.
    EXPECT_GT(lit, 30);
    EXPECT_LT(lit, 70);
}

// At a zoom of 0.1 a line one document pixel wide would be a tenth of a screen pixel: the preview
// is drawn one screen pixel wide, and the first-vertex dot keeps its screen size.
TEST_F(SelectionTools, ThePolygonPreviewKeepsItsScreenSizeWhenZoomedOut)
{
    // At zoom 0.1 the 2000 x 1500 document is 200 x 150 on screen, centred in the 300 x 200 area
    // from (50, 25).
    makeDocument(2000, 1500, {solidLayer("Layer", 2000, 1500, 0xffffffff)});
    state.zoom = 0.1;
    clicks({{100, 300}, {1900, 300}});
    QImage screen(300, 200, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::black);
    {
        QPainter p(&screen);
        tools.currentTool()->paintOverlay(p, state, ViewGeometry::of(state, QSizeF(300, 200)));
    }
    // Document (100, 300) is at screen (60, 55); the line runs along y = 55 to x = 240.
    EXPECT_EQ(screen.pixelColor(63, 55), QColor(0x4F, 0x46, 0xE5));
    int lit = 0;
    for (int x = 80; x < 230; ++x)
        lit += qGray(screen.pixel(x, 54)) + qGray(screen.pixel(x, 55)) > 200;
    EXPECT_GT(lit, 50);
    EXPECT_LT(lit, 100); // dashed
}

} // namespace
} // namespace tc
