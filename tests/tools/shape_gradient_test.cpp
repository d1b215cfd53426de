/*
 * Exercises the shape and gradient tools on fresh documents through a ToolController.
 * Parameterised shape cases probe pixels for no, partial or full ink across kind, fill and stroke
 * settings; parameterised gradient cases check end and midpoint colours of linear and radial
 * gradients and the effect of opacity. Further tests cover a shape on a scaled layer and a
 * gradient limited to the selection's bounding box.
 */
#include "core/editor_state.h"
#include "tools/gradient_tool.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"
#include "support/pointer_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;
using test::pointerAt;
using test::rgbaAt;
using test::rgbaNear;

using Rgba4 = std::array<int, 4>;

class DrawingTools : public EditorFixture {
protected:
    // Each drag is a press, a move to the midpoint, a move to the end and a release there.
    void drag(const std::string& tool, QPointF from, QPointF to)
    {
        tools.setTool(tool);
        tools.press(pointerAt(from.x(), from.y()));
        tools.move(pointerAt((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        tools.move(pointerAt(to.x(), to.y()));
        tools.release(pointerAt(to.x(), to.y()));
    }
    const Surface& canvas() { return state.layers[0].canvas; }

    ToolController tools{state};
};

// What a probe pixel should hold: untouched, touched in part (an anti-aliased edge), or covered.
enum class Ink { None, Some, Full };

struct Probe {
    int x, y;
    Ink ink;
};

struct ShapeCase {
    const char* name;
    // Stroke 0 still draws a 1-pixel outline when fill is off, and lines are drawn at least 1
    // pixel wide.
    int kind; // Rectangle, Ellipse, Line
    bool fill;
    int stroke;
    std::vector<Probe> probes;
};

class ShapeTool : public DrawingTools, public ::testing::WithParamInterface<ShapeCase> {};

// Every shape is dragged from (10, 10) to (30, 30) on an empty 40 x 40 layer in red.
TEST_P(ShapeTool, FillAndStrokeCombinations)
{
    const ShapeCase& c = GetParam();
    makeDocument(40, 40, {Layer("Layer", 40, 40)});
    state.fgColor = "#ff0000";
    setOptionValue(state, "opt-shape-kind", c.kind);
    setOptionValue(state, "opt-shape-fill", c.fill ? 1 : 0);
    setOptionValue(state, "opt-shape-stroke", c.stroke);
    drag("shape", {10, 10}, {30, 30});
    for (const Probe& p : c.probes) {
        const Rgba4 px = rgbaAt(canvas(), p.x, p.y);
        switch (p.ink) {
        case Ink::None: EXPECT_EQ(px[3], 0) << "at " << p.x << ", " << p.y; break;
        case Ink::Some: EXPECT_TRUE(px[3] > 0 && px[3] < 255) << "at " << p.x << ", " << p.y << ": " << px[3]; break;
        case Ink::Full: EXPECT_EQ(px, (Rgba4{255, 0, 0, 255})) << "at " << p.x << ", " << p.y; break;
        }
    }
    EXPECT_EQ(historyLabels(state).back(), "Shape");
    // Two entries: the new document and this one shape.
    EXPECT_EQ(state.history.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeTool,
    ::testing::Values(
        ShapeCase{"RectangleFilledWithoutOutline", 0, true, 0,
                  {{10, 10, Ink::Full}, {20, 20, Ink::Full}, {29, 29, Ink::Full}, {9, 20, Ink::None}, {30, 20, Ink::None}}},
        // The 1-pixel line lies on the box's edge, half a pixel to each side of it.
        ShapeCase{"RectangleWithoutFillIsAOnePixelOutline", 0, false, 0,
                  {{9, 20, Ink::Some}, {10, 20, Ink::Some}, {11, 20, Ink::None}, {20, 20, Ink::None}, {20, 30, Ink::Some}}},
        ShapeCase{"RectangleFilledAndStroked", 0, true, 4,
                  {{8, 20, Ink::Full}, {20, 20, Ink::Full}, {31, 20, Ink::Full}, {7, 20, Ink::None}, {32, 20, Ink::None}}},
        ShapeCase{"EllipseFilled", 1, true, 0,
                  {{20, 20, Ink::Full}, {20, 11, Ink::Full}, {11, 11, Ink::None}, {28, 28, Ink::None}}},
        ShapeCase{"EllipseOutline", 1, false, 3,
                  {{20, 10, Ink::Full}, {10, 20, Ink::Full}, {20, 20, Ink::None}, {10, 10, Ink::None}}},
        // Fill does not apply to a line; Stroke 0 draws it 1 pixel wide.
        ShapeCase{"LineIgnoresFill", 2, true, 0, {{20, 20, Ink::Some}, {25, 15, Ink::None}, {15, 25, Ink::None}}},
        ShapeCase{"WideLine", 2, false, 6, {{20, 20, Ink::Full}, {21, 19, Ink::Full}, {24, 16, Ink::None}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawingTools, ShapeOnAScaledLayerMapsPointsAndWidthIntoIt)
{
    // 20 x 20 at (10, 10) shown at 200 %: document (0, 0) is layer (0, 0), each layer pixel two
    // document pixels wide.
    Layer l("Layer", 20, 20);
    l.x = 10, l.y = 10;
    l.fx.scale = 200;
    makeDocument(40, 40, {std::move(l)});
    state.fgColor = "#00ff00";
    setOptionValue(state, "opt-shape-kind", 2);
    setOptionValue(state, "opt-shape-stroke", 4);
    // Document y = 20 is layer row 10, and the 4-pixel document width is 2 layer pixels, so rows 9
    // and 10 are filled.
    drag("shape", {0, 20}, {40, 20});
    EXPECT_EQ(rgbaAt(canvas(), 10, 9), (Rgba4{0, 255, 0, 255}));
    EXPECT_EQ(rgbaAt(canvas(), 10, 10), (Rgba4{0, 255, 0, 255}));
    EXPECT_EQ(rgbaAt(canvas(), 10, 8)[3], 0) << "4 document pixels are 2 layer pixels";
    EXPECT_EQ(rgbaAt(canvas(), 10, 11)[3], 0);
}

struct GradientCase {
    const char* name;
    int type; // Linear, Radial
    int opacity;
    QPointF from, to;
    std::vector<std::pair<QPoint, Rgba4>> expected;
};

class GradientEnds : public DrawingTools, public ::testing::WithParamInterface<GradientCase> {};

// Red to blue on an empty 200 x 200 layer.
TEST_P(GradientEnds, ForegroundAtTheStartBackgroundFromTheEndOn)
{
    const GradientCase& c = GetParam();
    makeDocument(200, 200, {Layer("Layer", 200, 200)});
    state.fgColor = "#ff0000";
    state.bgColor = "#0000ff";
    setOptionValue(state, "opt-gradient-type", c.type);
    setOptionValue(state, "opt-gradient-opacity", c.opacity);
    drag("gradient", c.from, c.to);
    for (const auto& [at, rgba] : c.expected)
        EXPECT_TRUE(rgbaNear(rgbaAt(canvas(), at.x(), at.y()), rgba, 3)) << c.name << " at " << at.x() << ", " << at.y();
    EXPECT_EQ(historyLabels(state).back(), "Gradient");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GradientEnds,
    ::testing::Values(
        GradientCase{"Linear", 0, 100, {50, 0}, {150, 0},
                     {{{10, 100}, {255, 0, 0, 255}}, {{100, 5}, {128, 0, 127, 255}}, {{190, 190}, {0, 0, 255, 255}}}},
        GradientCase{"Radial", 1, 100, {100, 100}, {200, 100},
                     {{{100, 100}, {255, 0, 0, 255}}, {{100, 150}, {128, 0, 127, 255}}, {{199, 199}, {0, 0, 255, 255}},
                      {{0, 100}, {0, 0, 255, 255}}}},
        GradientCase{"HalfOpacity", 0, 50, {0, 0}, {0, 199}, {{{5, 0}, {255, 0, 0, 128}}, {{5, 199}, {0, 0, 255, 128}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawingTools, GradientFillsTheSelectionsWholeBoundingBoxAndNothingForZeroLength)
{
    makeDocument(100, 100, {Layer("Layer", 100, 100)});
    state.selection = Selection::of(Selection::Type::Ellipse, 20, 20, 40, 40);
    drag("gradient", {20, 0}, {60, 0});
    // The gradient fills the ellipse's whole 40 x 40 bounding box, including its corners.
    EXPECT_GT(rgbaAt(canvas(), 20, 20)[3], 0) << "a corner of the box, outside the ellipse";
    EXPECT_GT(rgbaAt(canvas(), 59, 59)[3], 0);
    EXPECT_EQ(rgbaAt(canvas(), 19, 40)[3], 0);
    EXPECT_EQ(rgbaAt(canvas(), 61, 40)[3], 0);

    state.selection.reset();
    const Surface before = canvas();
    // A zero-length gradient leaves the pixels shared with the copy, yet the labels show it still
    // adds a second "Gradient" entry.
    drawGradient(state, 70, 70, 70, 70);
    EXPECT_TRUE(canvas().sharesPixelsWith(before));
    EXPECT_EQ(historyLabels(state), (QStringList{"New Document", "Gradient", "Gradient"}));
}

} // namespace
} // namespace tc
