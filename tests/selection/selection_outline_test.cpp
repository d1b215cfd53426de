/*
 * Checks that selectionOutline turns mask selections made by inverting, adding, subtracting and
 * feathering into closed loops whose vertices lie within 0.75 px of the true edge. The loops must
 * contain the selected side, exclude the rest and move with a translated mask. It also checks that
 * rectangle outlines run through pixel centres, that ellipse outlines sit on their bounds and that
 * lassos under three points give an empty path. Finally it checks that _marchAnts advances its
 * offset, wrapping from 9 to 0, only while a selection exists.
 */
#include "selection/selection_outline.h"

#include "core/editor_state.h"
#include "selection/coverage_mask.h"
#include "selection/selection_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tc {
namespace {

Selection shape(Selection::Type type, double x, double y, double w, double h)
{
    return Selection::of(type, x, y, w, h);
}

// Takes every element of the path, curve control points and move-tos included, so the distance
// check below covers all of them.
std::vector<QPointF> vertices(const QPainterPath& path)
{
    std::vector<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i)
        out.push_back(path.elementAt(i));
    return out;
}

int subpathCount(const QPainterPath& path)
{
    int n = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        n += path.elementAt(i).isMoveTo();
    return n;
}

// A mask selection and how far each outline vertex lies from the edge it should follow.
struct OutlineCase {
    const char* name;
    std::function<Selection()> make;
    // Unsigned distance from a point to the nearest edge the outline should trace.
    std::function<double(QPointF)> edgeDistance;
    // Expected loop count, for example two for a region with one hole.
    int subpaths;
    // A point on the selected side and one off it, used to check which way the loops wind.
    QPointF inside, outside;
};

constexpr int kW = 200, kH = 150;

// Folds the steps through combineSelection on a kW x kH document, starting from no selection. It
// needs at least one step, since the result is dereferenced.
Selection combined(std::initializer_list<std::pair<Selection, SelectionMode>> steps, int feather = 0)
{
    std::optional<Selection> s;
    for (const auto& [piece, mode] : steps)
        s = combineSelection(s, piece, mode, kW, kH, feather);
    return *s;
}

double circleEdge(QPointF p, QPointF c, double r)
{
    // Signed distance: negative inside the circle, zero on it, positive outside.
    return std::hypot(p.x() - c.x(), p.y() - c.y()) - r;
}

const OutlineCase kOutlineCases[] = {
    {"InvertedRect",
     [] {
         EditorState st;
         st.docW = kW;
         st.docH = kH;
         st.selection = shape(Selection::Type::Rect, 40, 30, 60, 50);
         invertSelection(st);
         return *st.selection;
     },
     [](QPointF p) {
         // The hole is the rect (40, 30, 60, 50), with centre (70, 55) and half sizes 30 and 25.
         // The larger per-axis excess is zero on its border. The second loop runs along the
         // document edge.
         const double hole = std::max(std::abs(p.x() - 70) - 30, std::abs(p.y() - 55) - 25);
         const double border = std::min({p.x(), p.y(), kW - p.x(), kH - p.y()});
         return std::min(std::abs(hole), std::abs(border));
     },
     2, {10, 10}, {70, 55}},
    {"TwoDiscsJoined",
     [] {
         // Ellipse bounds (20, 20, 80, 80) give centre (60, 60) and radius 40, and (80, 40, 80,
         // 80) gives (120, 80) and 40. The smaller signed distance is the union's. (90, 70) lies
         // about 31.6 from the first centre, so it is inside.
         return combined({{shape(Selection::Type::Ellipse, 20, 20, 80, 80), SelectionMode::New},
                          {shape(Selection::Type::Ellipse, 80, 40, 80, 80), SelectionMode::Add}});
     },
     [](QPointF p) { return std::abs(std::min(circleEdge(p, {60, 60}, 40), circleEdge(p, {120, 80}, 40))); }, 1,
     {90, 70}, {60, 130}},
    {"DiscWithAHole",
     [] {
         // Both circles are centred on (75, 75), with radii 55 and 20. The inner one is the hole,
         // so the centre must be outside the outline.
         return combined({{shape(Selection::Type::Ellipse, 20, 20, 110, 110), SelectionMode::New},
                          {shape(Selection::Type::Ellipse, 55, 55, 40, 40), SelectionMode::Subtract}});
     },
     [](QPointF p) { return std::min(std::abs(circleEdge(p, {75, 75}, 55)), std::abs(circleEdge(p, {75, 75}, 20))); },
     2, {35, 75}, {75, 75}},
    // A symmetric blur keeps the 50 % line of a gently curved edge where the edge was.
    {"FeatheredDisc",
     [] { return combined({{shape(Selection::Type::Ellipse, 40, 20, 110, 110), SelectionMode::New}}, 6); },
     [](QPointF p) { return std::abs(circleEdge(p, {95, 75}, 55)); }, 1, {95, 75}, {10, 10}},
};

class MaskOutline : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(MaskOutline, FollowsTheEdgeInClosedLoops)
{
    const OutlineCase& c = GetParam();
    const Selection s = c.make();
    // Only mask selections take this traced path, so a case that combined into a plain shape stops
    // here.
    ASSERT_TRUE(s.isMask());
    const QPainterPath outline = selectionOutline(s);
    EXPECT_EQ(subpathCount(outline), c.subpaths);
    const auto pts = vertices(outline);
    // Requiring more than 8 vertices keeps the distance loop from passing on an empty or
    // near-empty path.
    ASSERT_GT(pts.size(), 8u);
    for (const QPointF& p : pts)
        ASSERT_LT(c.edgeDistance(p), 0.75) << p.x() << "," << p.y();
    // Loops keep the selected side consistently on one hand, so holes stay holes.
    EXPECT_TRUE(outline.contains(c.inside));
    EXPECT_FALSE(outline.contains(c.outside));

    // A moved mask's ants move with it.
    const QPainterPath moved = selectionOutline(s.translated(-17, 9));
    // Translating by (-17, 9) must shift the bounds by exactly that much, with no retracing drift.
    EXPECT_EQ(moved.boundingRect(), outline.boundingRect().translated(-17, 9));
    EXPECT_TRUE(moved.contains(c.inside + QPointF(-17, 9)));
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskOutline, ::testing::ValuesIn(kOutlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShapeOutline, RectsRunThroughPixelCentresAndShortLassosHaveNone)
{
    // A 30 x 40 rect at (10, 20) is outlined from 10.5 to 40.5 horizontally, through pixel
    // centres. An ellipse keeps its exact bounds.
    EXPECT_EQ(selectionOutline(shape(Selection::Type::Rect, 10, 20, 30, 40)).boundingRect(),
              QRectF(10.5, 20.5, 30, 40));
    EXPECT_EQ(selectionOutline(shape(Selection::Type::Ellipse, 10, 20, 30, 40)).boundingRect(), QRectF(10, 20, 30, 40));
    Selection lasso = shape(Selection::Type::Lasso, 0, 0, 10, 10);
    lasso.path = {{0, 0}, {10, 10}};
    // Two points enclose nothing and give an empty outline. A third point makes a triangle bounded
    // by (0, 0, 10, 10).
    EXPECT_TRUE(selectionOutline(lasso).isEmpty());
    lasso.path.push_back({0, 10});
    EXPECT_EQ(selectionOutline(lasso).boundingRect(), QRectF(0, 0, 10, 10));
}

TEST(MarchingAnts, StepThroughTenOffsetsWhileASelectionExists)
{
    EditorState state;
    state._marchOffset = 8;
    // With no selection the call reports false and leaves the offset at 8.
    EXPECT_FALSE(_marchAnts(state));
    EXPECT_EQ(state._marchOffset, 8);
    state.selection = shape(Selection::Type::Rect, 0, 0, 5, 5);
    // Starting from 8, successive steps give 9, then wrap to 0, then 1.
    for (int expected : {9, 0, 1}) {
        EXPECT_TRUE(_marchAnts(state));
        EXPECT_EQ(state._marchOffset, expected);
    }
}

} // namespace
} // namespace tc
