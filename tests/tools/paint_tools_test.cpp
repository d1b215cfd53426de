/*
 * Tests for the brush, eraser and pencil, driven through a ToolController on small documents. They
 * check alpha and colour at chosen pixels or the exact set of painted pixels. They also check how
 * strokes build up and the pixel-sharing and tile-copying rules between strokes and history. One
 * history entry must be recorded per stroke that changes pixels. Other tests cover the refusal
 * toasts, auto-created paint layers, mask editing, layer transforms and selections. The last ones
 * cover pencil options and the pencil grid overlay.
 */
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/pixel_version.h"
#include "tools/brush_engine.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "tools/viewport.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace tc {
namespace {

using test::EditorFixture;
using test::rgbaAt;
using test::rgbaNear;

// A premultiplied word that is fully opaque mid grey.
constexpr uint32_t kOpaqueGrey = 0xff808080;

Selection selectionOf(Selection::Type type, double x, double y, double w, double h)
{
    return Selection::of(type, x, y, w, h);
}

// The alpha channel of one pixel, as an int.
int alphaAt(const Surface& s, int x, int y)
{
    return int(alphaOf(s.pixel(x, y)));
}

// Every pixel with non-zero alpha, so painted sets compare exactly.
std::set<std::pair<int, int>> paintedPixels(const Surface& s)
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (alphaOf(s.pixel(x, y)) > 0)
                out.insert({x, y});
    return out;
}

// Every pixel inside each rectangle, with both bottom and right edges included.
std::set<std::pair<int, int>> pixelsOf(std::initializer_list<QRect> rects)
{
    std::set<std::pair<int, int>> out;
    for (const QRect& r : rects)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                out.insert({x, y});
    return out;
}

class PaintTools : public EditorFixture {
protected:
    // A document with one transparent paint layer, which every stroke paints on directly (its
    // name keeps a second stroke from going to a new paint layer).
    void emptyDocument(int w = 100, int h = 100)
    {
        // The foreground is set to red, so painted pixels can be checked against it.
        makeDocument(w, h, {Layer("Paint 1", w, h)});
        state.fgColor = "#ff0000";
    }

    // Press, moves, release along `path`; a stylus when pressure is given.
    void stroke(const std::string& tool, std::vector<QPointF> path, std::optional<double> pressure = std::nullopt)
    {
        // The tool is chosen on every call. A one-point path sends a press and a release at the
        // same spot, with no moves.
        tools.setTool(tool);
        auto event = [&](QPointF p) {
            PointerEvent e;
            e.docX = p.x();
            e.docY = p.y();
            if (pressure) {
                e.stylus = true;
                e.pressure = *pressure;
            }
            return e;
        };
        tools.press(event(path.front()));
        for (size_t i = 1; i < path.size(); ++i)
            tools.move(event(path[i]));
        tools.release(event(path.back()));
    }

    // The canvas of layer `index`; index 0 is the top of the stack.
    const Surface& canvas(int index = 0) { return state.layers[size_t(index)].canvas; }

    ToolController tools{state};
};

TEST_F(PaintTools, AStrokeNeverBuildsUpOnItselfButSuccessiveStrokesDo)
{
    emptyDocument();
    // With 50 as the middle preset value, one stroke leaves alpha 128.
    setBrushPreset(state, 10, 50, 100);
    // Crosses itself at (50, 50) and turns two corners.
    const std::vector<QPointF> path{{20, 50}, {80, 50}, {80, 20}, {50, 20}, {50, 80}};
    // The probes include the self-crossing and both corners, where a stroke that built up on
    // itself would be denser.
    const QPoint probes[] = {{30, 50}, {50, 50}, {80, 50}, {80, 35}, {50, 20}, {50, 70}};
    // The second stroke composites over the first: 128 + (255 - 128) * 0.5 ≈ 192.
    for (int expected : {128, 192}) {
        stroke("brush", path);
        for (QPoint p : probes)
            EXPECT_TRUE(rgbaNear(rgbaAt(canvas(), p.x(), p.y()), {255, 0, 0, expected}, 1)) << p.x() << "," << p.y();
    }
    // (30, 60) lies 10 below the line at y = 50, outside the size-10 brush.
    EXPECT_EQ(alphaAt(canvas(), 30, 60), 0);
    EXPECT_EQ(state.history.back().label, "Brush");
}

TEST_F(PaintTools, AStrokeRewritesOnlyThePixelsAroundItsPath)
{
    makeDocument(1000, 800, {Layer("Layer 1", 1000, 800)});
    setBrushPreset(state, 20, 100, 30);
    stroke("brush", {{100, 100}, {160, 130}});
    // The area written since the canvas last detached bounds what the stroke touched.
    const QRect written = canvas().changedSinceDetach();
    EXPECT_FALSE(written.isEmpty());
    // The allowed rectangle is the path padded by 15 on each side. That gives x 85..175 (100 - 15
    // to 160 + 15, width 91) and y 85..145 (100 - 15 to 130 + 15, height 61).
    EXPECT_TRUE(QRect(85, 85, 91, 61).contains(written)) << written.x() << "," << written.y() << " " << written.width()
                                                         << "x" << written.height();
}

// History shares the layer's pixels after every recorded edit: a stroke writes them in place once
// history kept the tiles it touches, and undo still gives back the exact pixels.
TEST_F(PaintTools, AStrokeAndItsUndoCopyOnlyTheTilesItTouches)
{
    Layer photo("Paint 1", 2000, 1500);
    photo.canvas.fill(0xff808080);
    Canvas2D(photo.canvas).fillRect(480, 470, 100, 40);
    makeDocument(2000, 1500, {std::move(photo)});
    // copy() on a const view gives pixels that no later write can share.
    const Surface before = Surface::fromImage(std::as_const(canvas()).image().copy());
    // The buffer id shows whether the stroke wrote into the same buffer or replaced it.
    const uint64_t buffer = canvas().bufferId();
    state.fgColor = "#ff0000";
    setBrushPreset(state, 30, 100, 100);
    stroke("brush", {{500, 500}, {560, 520}});
    EXPECT_EQ(canvas().bufferId(), buffer);
    const size_t tileBytes = PixelVersion::kTile * PixelVersion::kTile * 4;
    // History may own at most four tiles' worth of bytes for this short stroke, not a copy of the
    // 2000 x 1500 layer.
    EXPECT_LE(historyOwnedBytes(state), 4 * tileBytes);
    const Surface after = Surface::fromImage(std::as_const(canvas()).image().copy());
    EXPECT_EQ(rgbaAt(after, 530, 510), (std::array<int, 4>{255, 0, 0, 255}));
    // Undo and redo put the recorded tiles back in place.
    undo(state);
    // Undo must give back exactly the grey and white pixels from before the stroke.
    EXPECT_TRUE(test::surfacesMatch(canvas(), before));
    redo(state);
    EXPECT_TRUE(test::surfacesMatch(canvas(), after));
    EXPECT_EQ(canvas().bufferId(), buffer);

    // Pixels someone else holds (a parked tab, a clipboard copy) are left as they are.
    const Surface parked = canvas();
    // While another Surface holds the same pixels, the stroke detaches rather than writing into
    // them.
    stroke("brush", {{100, 100}});
    EXPECT_FALSE(canvas().sharesPixelsWith(parked));
    EXPECT_TRUE(test::surfacesMatch(parked, after));
}

TEST_F(PaintTools, EveryToolRecordsOneEntryPerStrokeOnlyWhenItChangedSomething)
{
    struct Case {
        const char* tool;
        const char* label;
    };
    for (const Case& c : {Case{"brush", "Brush"}, Case{"eraser", "Erase"}, Case{"pencil", "Pencil"}}) {
        SCOPED_TRACE(c.tool);
        // A half-transparent grey layer, so brush, eraser and pencil each have something to
        // change.
        makeDocument(100, 100, {solidLayer("Paint 1", 100, 100, 0x80808080)});
        const size_t before = state.history.size();
        stroke(c.tool, {{10, 10}, {20, 20}, {30, 10}, {40, 40}});
        ASSERT_EQ(state.history.size(), before + 1);
        EXPECT_EQ(state.history.back().label, c.label);
        stroke(c.tool, {{-50, -50}, {-40, -60}}); // outside the document: nothing to change
        EXPECT_EQ(state.history.size(), before + 1);
        // A stroke that changes nothing still ends the drawing and interacting state.
        EXPECT_FALSE(state.isDrawing || state._interacting);
    }
}

// A Shift-click continues from where the last stroke ended with a straight line, as one stroke;
// a plain click only paints where it is, and a new document has no last point.
TEST_F(PaintTools, ShiftClickDrawsAStraightLineFromTheLastPoint)
{
    struct Case {
        const char* tool;
        const char* label;
    };
    // A click is a press and a release at the same point, with modifiers.
    const auto click = [this](double x, double y, Qt::KeyboardModifiers mods) {
        PointerEvent e;
        e.docX = x;
        e.docY = y;
        e.modifiers = mods;
        tools.press(e);
        tools.release(e);
    };
    for (const Case& c : {Case{"brush", "Brush"}, Case{"eraser", "Erase"}, Case{"pencil", "Pencil"}}) {
        SCOPED_TRACE(c.tool);
        // The eraser case starts opaque so erasing shows; the painting tools start on a
        // transparent layer.
        makeDocument(100, 100, {solidLayer("Paint 1", 100, 100, c.tool == std::string("eraser") ? 0xff0000ff : 0)});
        const uint32_t untouched = canvas().pixel(45, 50);
        stroke(c.tool, {{10, 20}, {10, 50}});
        // The plain click paints only at (80, 50), but it becomes the last point for the
        // Shift-click that follows.
        click(80, 50, Qt::NoModifier);
        EXPECT_EQ(canvas().pixel(45, 50), untouched) << "a plain click draws no line";
        click(80, 80, Qt::ShiftModifier); // from (80, 50) down
        EXPECT_NE(canvas().pixel(80, 65), untouched);
        EXPECT_EQ(canvas().pixel(45, 65), untouched);
        const qsizetype before = test::historyLabels(state).count(c.label);
        click(10, 80, Qt::ShiftModifier); // from (80, 80) left
        EXPECT_NE(canvas().pixel(45, 80), untouched);
        // The Shift line adds one entry, not one per segment.
        EXPECT_EQ(test::historyLabels(state).count(c.label), before + 1);

        makeDocument(100, 100, {solidLayer("Paint 1", 100, 100, c.tool == std::string("eraser") ? 0xff0000ff : 0)});
        tools.setTool(c.tool);
        // On a fresh document a Shift-click has no last point, so it paints only where it is.
        click(80, 50, Qt::ShiftModifier);
        EXPECT_NE(canvas().pixel(80, 50), untouched);
        EXPECT_EQ(canvas().pixel(45, 80), untouched);
        EXPECT_EQ(canvas().pixel(45, 50), untouched);
    }
}

TEST_F(PaintTools, AClickWithoutMovementPaintsOneHardDiscOrOneSoftDab)
{
    struct Case {
        int size, hardness;
        int centreAlpha;   // soft: one dab at 0.08 / 0.3 of the opacity
        int insideOffset;  // a pixel this far from the centre is fully inside the disc
    };
    // The hard case has radius 10, with (58, 50) fully inside it. The soft case has radius 15,
    // with its centre alpha near 255 * 0.08 / 0.3 ≈ 68.
    for (const Case& c : {Case{20, 100, 255, 8}, Case{30, 40, 68, 4}}) {
        SCOPED_TRACE(c.hardness);
        emptyDocument();
        setBrushPreset(state, c.size, 100, c.hardness);
        stroke("brush", {{50, 50}});
        const int r = c.size / 2;
        EXPECT_NEAR(alphaAt(canvas(), 50, 50), c.centreAlpha, 2);
        EXPECT_NEAR(alphaAt(canvas(), 50 + c.insideOffset, 50), c.centreAlpha, 2);
        // One pixel past the radius must stay untouched, so the disc does not spill.
        EXPECT_EQ(alphaAt(canvas(), 50 + r + 1, 50), 0);
        EXPECT_EQ(alphaAt(canvas(), 50, 50 - r - 2), 0);
    }
}

TEST_F(PaintTools, SoftStrokesAreTheSameAtAnyPointerSpeedWithoutBeads)
{
    // The same straight stroke with a pointer event every pixel and every 23 pixels.
    auto paint = [this](double step) {
        // Hardness 0 gives the softest edge, where beading at event points would show most.
        emptyDocument(400, 100);
        setBrushPreset(state, 40, 100, 0);
        std::vector<QPointF> path;
        for (double x = 20; x < 380; x += step)
            path.emplace_back(x, 50);
        path.emplace_back(380, 50);
        stroke("brush", path);
        return canvas();
    };
    const Surface slow = paint(1), fast = paint(23);
    int worst = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            worst = std::max(worst, std::abs(alphaAt(slow, x, y) - alphaAt(fast, x, y)));
    // Slow and fast pointers may differ by at most one alpha level at any pixel.
    EXPECT_LE(worst, 1);
    // Along the soft edge the coverage is level: no bead at the event points (the dabs' own
    // spacing leaves a ripple of a level or two; a bead was six levels either way).
    for (int y : {58, 64, 67}) {
        // Rows 58, 64 and 67 lie 8 to 17 below the line, inside the soft edge of the size-40
        // brush.
        int low = 255, high = 0;
        for (int x = 60; x <= 340; ++x) {
            low = std::min(low, alphaAt(fast, x, y));
            high = std::max(high, alphaAt(fast, x, y));
        }
        EXPECT_GT(high, 0) << y;
        EXPECT_LE(high - low, 3) << y;
    }
}

TEST_F(PaintTools, HiddenLayersAndGroupHeadersRefuseThePaintWithAMessage)
{
    struct Case {
        const char* name;
        bool group;
        const char* message;
    };
    for (const Case& c : {Case{"hidden", false, "This layer is hidden \u2014 show it to paint on it"},
                          Case{"group", true, "A group has no pixels \u2014 choose a layer to paint on"}}) {
        for (const char* tool : {"brush", "eraser", "pencil"}) {
            SCOPED_TRACE(std::string(c.name) + " " + tool);
            Layer layer = solidLayer("Photo", 100, 100, kOpaqueGrey);
            // The hidden case hides a plain layer. The group case keeps the layer visible, so only
            // the group flag refuses the paint.
            layer.visible = c.group;
            layer.isGroup = c.group;
            makeDocument(100, 100, {layer, solidLayer("Background", 100, 100, kOpaqueGrey)});
            hooks.toasts.clear();
            const auto entries = state.history.size();
            stroke(tool, {{10, 10}, {60, 60}});
            // Exactly one toast appears, and no paint layer is created for the refused stroke.
            EXPECT_EQ(hooks.toasts, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(state.history.size(), entries);
            EXPECT_EQ(state.layers.size(), 2u);
            EXPECT_EQ(canvas(0).pixel(30, 30), kOpaqueGrey);
        }
    }
}

TEST_F(PaintTools, PencilStampsSquaresOnThePixelUnderThePointer)
{
    struct Case {
        int size;
        QPointF at;
        QRect square;
    };
    // Odd sizes centre the square on the pixel under the pointer. Even sizes put its top-left one
    // pixel up and left of the nearest pixel corner.
    const Case cases[] = {
        {1, {10, 10}, {10, 10, 1, 1}},
        {1, {10.7, 10.3}, {10, 10, 1, 1}}, // anywhere inside the pixel
        {2, {10, 10}, {9, 9, 2, 2}},       // top-left one pixel up and left
        {2, {10.4, 9.6}, {9, 9, 2, 2}},    // the nearest pixel corner
        {3, {10, 10}, {9, 9, 3, 3}},
        {3, {10.9, 10.9}, {9, 9, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " at " << c.at.x() << "," << c.at.y());
        emptyDocument(30, 30);
        // The hardness value does not soften the pencil; every pixel is fully opaque.
        setBrushPreset(state, c.size, 100, 20);
        stroke("pencil", {c.at});
        EXPECT_EQ(paintedPixels(canvas()), pixelsOf({c.square}));
        EXPECT_TRUE(rgbaNear(rgbaAt(canvas(), c.square.x(), c.square.y()), {255, 0, 0, 255}, 0));
    }
}

TEST_F(PaintTools, PencilLinesFollowBresenhamWithOnePixelPerStep)
{
    emptyDocument(30, 30);
    setBrushPreset(state, 1, 100, 80);
    // (2, 2) to (12, 7) has dx 10 and dy 5, so one pixel per column gives 11 pixels. The repeated
    // end point adds none.
    stroke("pencil", {{2, 2}, {12, 7}, {12, 7}});
    const auto painted = paintedPixels(canvas());
    EXPECT_EQ(painted.size(), 11u);
    std::set<int> columns;
    for (auto [x, y] : painted)
        columns.insert(x);
    EXPECT_EQ(columns.size(), 11u);
    EXPECT_TRUE(painted.count({2, 2}) && painted.count({12, 7}));
}

TEST_F(PaintTools, PixelPerfectTakesBackTheCornerOfAnLStep)
{
    for (bool perfect : {false, true}) {
        SCOPED_TRACE(perfect);
        emptyDocument(30, 30);
        setBrushPreset(state, 1, 100, 80);
        setOptionValue(state, "opt-pencil-perfect", perfect);
        EXPECT_EQ(state._pixelPerfect, perfect);
        // The path makes an L step; with pixel-perfect on, its corner (11, 10) is taken back.
        stroke("pencil", {{10, 10}, {11, 10}, {11, 11}});
        const auto expected = perfect ? pixelsOf({{10, 10, 1, 1}, {11, 11, 1, 1}})
                                      : pixelsOf({{10, 10, 1, 1}, {11, 10, 1, 1}, {11, 11, 1, 1}});
        EXPECT_EQ(paintedPixels(canvas()), expected);
    }
}

TEST_F(PaintTools, MirrorPaintsTheReflectedSquares)
{
    struct Case {
        int choice; // Off, horizontal, vertical, both
        const char* name;
        int size;
        QPointF at;
        std::set<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {3, "both", 1, {0, 0}, pixelsOf({{0, 0, 1, 1}, {99, 0, 1, 1}, {0, 99, 1, 1}, {99, 99, 1, 1}})},
        {1, "h", 1, {0, 0}, pixelsOf({{0, 0, 1, 1}, {0, 99, 1, 1}})},
        {2, "v", 2, {10, 10}, pixelsOf({{9, 9, 2, 2}, {89, 9, 2, 2}})},
        {0, "none", 1, {0, 0}, pixelsOf({{0, 0, 1, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyDocument();
        setBrushPreset(state, c.size, 100, 80);
        setOptionValue(state, "opt-pencil-mirror", c.choice);
        EXPECT_EQ(state._symmetry, c.name);
        stroke("pencil", {c.at});
        EXPECT_EQ(paintedPixels(canvas()), c.expected);
    }
}

TEST_F(PaintTools, PenPressureNarrowsAndFadesTheLine)
{
    struct Case {
        double pressure;
        double width;
        int alpha;
    };
    // Pressure 0.5 narrows the 20-pixel line to about 13 and halves its alpha to 128.
    for (const Case& c : {Case{1.0, 20, 255}, Case{0.5, 13, 128}}) {
        SCOPED_TRACE(c.pressure);
        emptyDocument();
        setBrushPreset(state, 20, 100, 100);
        stroke("brush", {{10, 50}, {90, 50}}, c.pressure);
        // The width is the column's total coverage in units of the line's full coverage.
        const int full = alphaAt(canvas(), 50, 50);
        // The column at x = 50 is summed, then divided by the centre alpha, to give the width.
        double coverage = 0;
        for (int y = 0; y < 100; ++y)
            coverage += alphaAt(canvas(), 50, y);
        EXPECT_NEAR(full, c.alpha, 1);
        EXPECT_NEAR(coverage / full, c.width, 0.1);
    }
    // 0 is a real pressure, not a missing one: a pen that barely touches leaves nothing.
    emptyDocument();
    // A pressure of 0.0 must leave no paint at all.
    setBrushPreset(state, 20, 100, 100);
    stroke("brush", {{10, 50}, {90, 50}}, 0.0);
    EXPECT_TRUE(paintedPixels(canvas()).empty());
}

TEST_F(PaintTools, BrushingAPhotographPaintsOnANewPaintLayerAboveIt)
{
    struct Case {
        const char* tool;
        uint32_t activeFill; // what the active layer holds
        const char* activeName;
        int active;
        bool creates;
    };
    // Brush and pencil on an opaque "Photo" insert a paint layer at the active index, pushing the
    // photo one step down. A transparent layer, a layer named "Brush strokes", or the eraser paint
    // in place.
    const Case cases[] = {
        {"brush", kOpaqueGrey, "Photo", 0, true},
        {"pencil", kOpaqueGrey, "Photo", 0, true},
        {"brush", kOpaqueGrey, "Photo", 1, true}, // directly above the active layer, not on top
        {"brush", 0, "Layer 2", 0, false},
        {"brush", kOpaqueGrey, "Brush strokes", 0, false},
        {"eraser", kOpaqueGrey, "Photo", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << " on " << c.activeName << " at " << c.active);
        makeDocument(100, 100, {solidLayer(c.activeName, 100, 100, c.activeFill), solidLayer("Background", 100, 100, 0xffffffff)});
        state.activeLayerIdx = c.active;
        state.selectedLayerIdxs = {c.active};
        const QString activeName = state.layers[size_t(c.active)].name;
        stroke(c.tool, {{40, 40}, {60, 60}});
        ASSERT_EQ(state.layers.size(), c.creates ? 3u : 2u);
        EXPECT_EQ(state.activeLayerIdx, c.active);
        EXPECT_EQ(state.selectedLayerIdxs, std::vector<int>{c.active});
        // The new layer takes the active index, so the active and selected indices point at it.
        EXPECT_EQ(state.layers[size_t(c.active)].name, c.creates ? "Paint Layer" : activeName);
        EXPECT_EQ(hooks.toasts.contains("Auto-created Paint Layer \u2014 brush strokes go here"), c.creates);
        if (!c.creates)
            continue;
        EXPECT_GT(alphaAt(canvas(c.active), 50, 50), 0);
        EXPECT_EQ(alphaAt(canvas(c.active), 10, 10), 0);
        // The layer just below the new one is the former active layer: the photo or the
        // background.
        EXPECT_EQ(canvas(c.active + 1).pixel(50, 50), c.active == 0 ? kOpaqueGrey : 0xffffffff);
        // The second stroke finds the existing paint layer and creates no third one.
        stroke(c.tool, {{20, 20}, {30, 30}}); // the next stroke goes to the paint layer by its name
        EXPECT_EQ(state.layers.size(), 3u);
        EXPECT_GT(alphaAt(canvas(c.active), 25, 25), 0);
    }
}

TEST_F(PaintTools, EraserPaintsTheBackgroundColourOnTheBackgroundAndClearsElsewhere)
{
    struct Case {
        const char* top;
        const char* bottom;
        int layer;
        std::array<int, 4> expected;
        bool tip;
    };
    // Only a "Background" at the bottom takes the background colour, blue here. Elsewhere pixels
    // are cleared, with a one-time tip on "Photo" and "Background" but not on "Paint 1".
    const Case cases[] = {
        {"Photo", "Background", 1, {0, 0, 255, 255}, false},
        {"Photo", "Background", 0, {0, 0, 0, 0}, true},
        {"Background", "Photo", 0, {0, 0, 0, 0}, true}, // "Background" not at the bottom is ordinary
        {"Paint 1", "Background", 0, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << " over " << c.bottom << ", erasing " << c.layer);
        // Each case builds its own controller on the shared state.
        ToolController fresh(state);
        makeDocument(100, 100, {solidLayer(c.top, 100, 100, kOpaqueGrey), solidLayer(c.bottom, 100, 100, kOpaqueGrey)});
        state.bgColor = "#0000ff";
        state.activeLayerIdx = c.layer;
        setBrushPreset(state, 10, 100, 100);
        fresh.setTool("eraser");
        for (int i = 0; i < 2; ++i) {
            PointerEvent e;
            e.docX = 30 + 20 * i;
            e.docY = 50;
            fresh.press(e);
            fresh.release(e);
        }
        EXPECT_EQ(state.layers.size(), 2u);
        EXPECT_TRUE(rgbaNear(rgbaAt(canvas(c.layer), 30, 50), c.expected, 0));
        // Two eraser clicks show the tip at most once.
        EXPECT_EQ(hooks.toasts.count("Tip: Eraser removes pixels from this layer. Use Undo if needed."), c.tip ? 1 : 0);
    }
}

TEST_F(PaintTools, MaskEditingPaintsWhiteAndErasesBlackWithoutAPaintLayer)
{
    struct Case {
        const char* tool;
        uint32_t maskBefore;
        int greyAfter;
    };
    // On a mask the brush and pencil paint white whatever the foreground, and the eraser paints
    // black.
    for (const Case& c : {Case{"brush", 0xff000000, 255}, Case{"pencil", 0xff000000, 255}, Case{"eraser", 0xffffffff, 0}}) {
        SCOPED_TRACE(c.tool);
        Layer photo = solidLayer("Photo", 100, 100, kOpaqueGrey);
        photo.mask = Surface(100, 100);
        photo.mask->fill(c.maskBefore);
        makeDocument(100, 100, {photo});
        state.editingMask = true;
        state.fgColor = "#ff0000";
        setBrushPreset(state, 10, 100, 100);
        stroke(c.tool, {{20, 50}, {80, 50}});
        ASSERT_EQ(state.layers.size(), 1u);
        EXPECT_TRUE(rgbaNear(rgbaAt(*state.layers[0].mask, 50, 50), {c.greyAfter, c.greyAfter, c.greyAfter, 255}, 0));
        // Mask pixels away from the stroke and the layer's own pixels stay unchanged.
        EXPECT_EQ(state.layers[0].mask->pixel(50, 10), c.maskBefore);
        EXPECT_EQ(canvas().pixel(50, 50), kOpaqueGrey);
    }
}

TEST_F(PaintTools, PaintLandsUnderThePointerOnScaledMovedAndRotatedLayers)
{
    struct Case {
        const char* name;
        QRect layerRect; // position and size in the document
        double scale, rotate;
        QPointF pointer;
        QPoint layerPixel; // the layer pixel under the pointer
    };
    // Each transform is centred on the layer. At half size, 100 x 100 shows over 25..75, so x 30
    // maps to (30 - 25) * 2 = 10. At double size, 40 x 40 shows over 10..90, so (60, 50) maps to
    // (25, 20). For the quarter turn, the offset (10, 0) from (50, 50) turns back to (0, -10) from
    // the layer centre (20, 20).
    const Case cases[] = {
        {"half size", {0, 0, 100, 100}, 50, 0, {30, 50}, {10, 50}},
        {"double size", {30, 30, 40, 40}, 200, 0, {60, 50}, {25, 20}},
        {"moved", {10, 20, 50, 50}, 100, 0, {30, 40}, {20, 20}},
        {"quarter turn", {30, 30, 40, 40}, 100, 90, {60, 50}, {20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer("Layer 1", c.layerRect.width(), c.layerRect.height());
        layer.x = c.layerRect.x();
        layer.y = c.layerRect.y();
        layer.fx.scale = c.scale;
        layer.fx.rotate = c.rotate;
        makeDocument(100, 100, {layer, solidLayer("Background", 100, 100, 0xffffffff)});
        state.fgColor = "#ff0000";
        setBrushPreset(state, 10, 100, 100);
        stroke("brush", {c.pointer});
        EXPECT_EQ(alphaAt(canvas(), c.layerPixel.x(), c.layerPixel.y()), 255);
        // The composited view must show red under the pointer as well.
        const auto shown = _readMainPixel(state, c.pointer.x(), c.pointer.y());
        EXPECT_TRUE(rgbaNear({shown[0], shown[1], shown[2], shown[3]}, {255, 0, 0, 255}, 2));
    }
}

TEST_F(PaintTools, PaintStaysInsideTheSelection)
{
    // The alpha band covers columns 20..49 of every row.
    auto band = std::make_shared<QImage>(100, 100, QImage::Format_Alpha8);
    band->fill(0);
    QPainter(band.get()).fillRect(20, 0, 30, 100, Qt::black);
    const Selection rect = selectionOf(Selection::Type::Rect, 20, 20, 30, 60);
    const Selection ellipse = selectionOf(Selection::Type::Ellipse, 20, 20, 30, 60);
    const Selection mask = Selection::ofCoverage(*band, QPoint(0, 0));
    struct Case {
        const char* name;
        Selection selection;
        int inside, outside; // x along the stroke at y = 50
    };
    // The rect and ellipse span x 20..49 at y = 50, like the band. x = 10 lies left of every
    // selection.
    for (const Case& c : {Case{"rect", rect, 35, 60}, Case{"ellipse", ellipse, 35, 55}, Case{"mask", mask, 45, 55}}) {
        SCOPED_TRACE(c.name);
        emptyDocument();
        state.selection = c.selection;
        setBrushPreset(state, 10, 100, 100);
        stroke("brush", {{0, 50}, {100, 50}});
        EXPECT_EQ(alphaAt(canvas(), c.inside, 50), 255);
        EXPECT_EQ(alphaAt(canvas(), c.outside, 50), 0);
        EXPECT_EQ(alphaAt(canvas(), 10, 50), 0);
    }
}

TEST_F(PaintTools, AStrokeOutsideTheSelectionLeavesNoPaintLayerAndNoEntry)
{
    makeDocument(100, 100, {solidLayer("Photo", 100, 100, kOpaqueGrey)});
    state.selection = selectionOf(Selection::Type::Rect, 0, 0, 20, 20);
    const size_t entries = state.history.size();
    // A stroke that falls outside the selection changes nothing. So no paint layer is created over
    // the opaque photo, and no entry is recorded.
    stroke("brush", {{60, 60}, {80, 80}});
    EXPECT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(state.history.size(), entries);
}

TEST_F(PaintTools, PencilSwitchesLiveInTheStateAndToastWhenToggled)
{
    // The pencil shares the brush's options and adds its own switches, shown for it alone.
    EXPECT_EQ(findTool("pencil")->optionsGroup, "opt-brush");
    // Each pencil switch is an option shown only for the pencil.
    for (std::string_view id : {"opt-pencil-perfect", "opt-pencil-grid", "opt-pencil-mirror"}) {
        ASSERT_NE(findOption(id), nullptr) << id;
        EXPECT_EQ(findOption(id)->onlyForTool, "pencil") << id;
    }

    togglePixelPerfect(state);
    togglePencilGrid(state);
    EXPECT_TRUE(state._pixelPerfect && state._pencilGridEnabled);
    EXPECT_EQ(optionValue(state, "opt-pencil-perfect"), 1);
    EXPECT_EQ(optionValue(state, "opt-pencil-grid"), 1);
    togglePixelPerfect(state);
    togglePencilGrid(state);
    EXPECT_EQ(optionValue(state, "opt-pencil-perfect"), 0);
    EXPECT_EQ(hooks.toasts, QStringList({"Pixel-perfect ON", "Grid ON (zoom in to see)", "Pixel-perfect OFF", "Grid OFF"}));
    // The mirror option reads its value from _symmetry, with "v" as choice 2, matching the mirror
    // test.
    state._symmetry = "v";
    EXPECT_EQ(optionValue(state, "opt-pencil-mirror"), 2);
}

TEST_F(PaintTools, PixelGridIsDrawnOnlyForThePencilWhenOnAndZoomedIn)
{
    struct Case {
        const char* tool;
        bool enabled;
        double zoom;
        bool drawn;
    };
    // The grid needs the pencil, the switch on, and a zoom of at least 4.
    const Case cases[] = {
        {"pencil", true, 8, true},
        {"pencil", true, 4, true},
        {"pencil", true, 3.9, false},
        {"pencil", false, 8, false},
        {"brush", true, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << " " << c.enabled << " " << c.zoom);
        emptyDocument(10, 10);
        state.tool = c.tool;
        state._pencilGridEnabled = c.enabled;
        ViewGeometry view{QSizeF(200, 200), 10, 10, c.zoom, 0, 0};
        QImage screen(200, 200, QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::transparent);
        {
            QPainter p(&screen);
            _drawPixelGrid(p, state, view);
        }
        // The document's left edge, a grid line one document pixel in, and a point between lines.
        const QPointF edge = view.docToScreen(QPointF(0, 5.5)), line = view.docToScreen(QPointF(1, 5.5));
        // Each of these points lies in the middle of row 5, mapped to screen.
        const QPointF between = view.docToScreen(QPointF(1.5, 5.5));
        for (QPointF at : {edge, line}) {
            const QColor px = screen.pixelColor(at.toPoint());
            // A drawn grid line is a neutral grey with alpha above 100.
            EXPECT_EQ(px.alpha() > 100 && px.red() == px.green(), c.drawn) << at.x();
        }
        // Between grid lines the overlay leaves the screen transparent.
        EXPECT_EQ(screen.pixelColor(between.toPoint()).alpha(), 0);
    }
}

} // namespace
} // namespace tc
