/*
 * Tests for the 3D perspective projection of a layer's corners and for applying it to the
 * document. projectCorners places a w x h rectangle around the origin, turns it and projects it at
 * a perspective distance, and flags when a corner falls behind the viewer. apply3DTransform
 * refuses such a result with a toast, and perspectiveWarp returns an error when its output would
 * pass the size limit. A refused transform leaves the layer and history as they were, while an
 * accepted one replaces canvas and mask together, keeps the layer's centre, and adds one history
 * entry.
 */
#include "core/perspective.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;

TEST(Perspective, ProjectsCornersAndFlagsThoseBehindTheViewer)
{
    // Default parameters leave the rectangle flat: its corners are the half sizes around the
    // origin, from (-100, -50) to (100, 50).
    const ProjectedQuad flat = projectCorners(200, 100, PerspectiveParams{});
    EXPECT_FALSE(flat.behindViewer);
    EXPECT_EQ(flat.corners[0], QPointF(-100, -50));
    EXPECT_EQ(flat.corners[2], QPointF(100, 50));

    PerspectiveParams turned;
    turned.rotateY = 60;
    turned.perspective = 800;
    const ProjectedQuad q = projectCorners(200, 100, turned);
    // The right edge turns towards the viewer (larger), the left away (smaller).
    EXPECT_GT(std::abs(q.corners[1].y()), 50);
    EXPECT_LT(std::abs(q.corners[0].y()), 50);

    struct Case {
        double w, rotateY, perspective;
        bool behind;
    };
    // The cases bracket the limit. At 60 degrees and distance 100, width 200 stays in front and
    // width 240 goes behind. A distance of 2000 brings width 1000 back in front, and so does a 30
    // degree turn for width 200.
    for (const Case& c : {Case{1000, 60, 100, true}, Case{1000, 60, 2000, false}, Case{200, 60, 100, false}, Case{240, 60, 100, true},
                          Case{200, 30, 100, false}}) {
        PerspectiveParams p;
        p.rotateY = c.rotateY;
        p.perspective = c.perspective;
        EXPECT_EQ(projectCorners(c.w, c.w, p).behindViewer, c.behind) << c.w << " " << c.rotateY << " " << c.perspective;
    }
}

class Perspective3D : public EditorFixture {};

TEST_F(Perspective3D, RefusesTransformsBehindTheViewerOrPastTheBudget)
{
    // A 1000 x 1000 layer at (100, 100); a half-width of 500 at 60 degrees with distance 100 lies
    // well behind the viewer.
    makeDocument(2000, 2000, {solidLayer("L", 1000, 1000, 0xff00ff00, 100, 100)});
    PerspectiveParams extreme;
    extreme.rotateY = 60;
    extreme.perspective = 100;
    apply3DTransform(state, extreme);
    EXPECT_EQ(hooks.toasts.last(), "Transform too extreme \u2014 increase Perspective");

    // A 12000 square is within the surface limit, but with a 45 degree skew the warp is refused
    // with an error that names the 16000 limit.
    Layer big("Big", 12000, 12000);
    PerspectiveParams skewed;
    skewed.skewX = 45;
    const auto refused = perspectiveWarp(big, skewed);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("limited to 16000"), std::string::npos);

    // Only the document's creation entry remains, and the layer keeps its size and position: the
    // refused transform changed nothing.
    EXPECT_EQ(historyLabels(state).size(), 1);
    EXPECT_EQ(state.layers[0].width(), 1000);
    EXPECT_EQ(state.layers[0].x, 100);
}

TEST_F(Perspective3D, KeepsTheCentreAndTheMaskFollows)
{
    Layer l = solidLayer("L", 300, 200, 0xff00ff00, 50, 40);
    Surface mask(300, 200);
    mask.fill(0xffffffff);
    l.mask = mask;
    makeDocument(600, 600, {l});
    PerspectiveParams p;
    // A quarter turn about the centre swaps the sides, so 300 x 200 becomes 200 x 300.
    p.rotateZ = 90;
    apply3DTransform(state, p);
    const Layer& out = state.layers[0];
    EXPECT_EQ(out.width(), 200);
    EXPECT_EQ(out.height(), 300);
    // The centre stays at (200, 140), so the new position is (100, -10): 200 - 200 / 2 and 140 -
    // 300 / 2.
    EXPECT_DOUBLE_EQ(out.x + out.width() / 2.0, 50 + 150);
    EXPECT_DOUBLE_EQ(out.y + out.height() / 2.0, 40 + 100);
    ASSERT_TRUE(out.mask.has_value());
    // The mask is warped with the canvas, so it keeps the canvas's size and its covered pixels
    // line up with the layer's.
    EXPECT_EQ(out.mask->size(), out.canvas.size());
    EXPECT_EQ(out.canvas.pixel(100, 150), 0xff00ff00u);
    EXPECT_EQ(out.mask->pixel(100, 150), 0xffffffffu);
    EXPECT_EQ(historyLabels(state).last(), "3D Transform");
    EXPECT_EQ(hooks.toasts.last(), "3D transform applied");
}

} // namespace
} // namespace tc
