#include "core/editor_state.h"
#include "tools/viewport.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;

TEST(Viewport, ScreenAndDocumentCoordinatesInvertEachOther)
{
    const ViewGeometry v{QSizeF(1000, 800), 400, 300, 2.0, 30, -10};
    // Centre of the document at the area centre moved by the pan.
    EXPECT_EQ(v.docToScreen(QPointF(200, 150)), QPointF(530, 390));
    EXPECT_EQ(v.screenToDoc(QPointF(530, 390)), QPointF(200, 150));
    EXPECT_EQ(v.screenToDoc(v.docToScreen(QPointF(-7, 400))), QPointF(-7, 400));
    EXPECT_EQ(v.frame(), QRectF(130, 90, 800, 600));
    // An odd-sized area would centre the frame on half a pixel: it starts on a whole one, so a
    // pointer on a whole screen pixel lands on a whole document pixel.
    const ViewGeometry odd{QSizeF(1001, 701), 800, 600, 1.0, 0, 0};
    EXPECT_EQ(odd.frame().topLeft(), QPointF(101, 51)); // 100.5 and 50.5 rounded
    EXPECT_EQ(odd.screenToDoc(QPointF(151, 451)), QPointF(50, 400));
}

TEST(Viewport, RulerStepsFollowTheZoom)
{
    struct Case {
        double zoom, step;
    };
    for (const Case c : {Case{0.1, 200}, Case{0.2, 100}, Case{0.4999, 100}, Case{0.5, 50}, Case{1.99, 50}, Case{2, 20}, Case{8, 20}})
        EXPECT_EQ(rulerStep(c.zoom), c.step) << c.zoom;
    const ViewGeometry v{QSizeF(600, 400), 120, 100, 1.0, 0, 0};
    const auto ticks = rulerTicks(v, true, 600);
    ASSERT_EQ(ticks.size(), 3u); // 0, 50, 100 (below docW)
    EXPECT_EQ(ticks[1].value, 50);
    EXPECT_DOUBLE_EQ(ticks[1].position, 240 + 50);
}

class Guides : public EditorFixture {};

TEST_F(Guides, RulerClicksAddGuidesOnlyWithinTheDocument)
{
    makeDocument(200, 100, {solidLayer("L", 200, 100, 0xffffffff)});
    state.zoom = 2;
    state.panX = state.panY = 0;
    const QSizeF area(1000, 600); // frame: x 300..700, y 200..400
    struct Case {
        bool horizontal;
        double pos;
        bool added;
        double guidePos;
    };
    const Case cases[] = {
        {true, 299, false, 0},  // left of the document
        {true, 300, true, 0},   // its left edge
        {true, 699.4, true, 200}, // the last column rounds up to docW
        {true, 702, false, 0},  // right of it
        {false, 250, true, 25}, // a horizontal guide from the vertical ruler
    };
    for (const Case& c : cases) {
        const size_t before = state.guides.size();
        EXPECT_EQ(addGuideFromRuler(state, area, c.horizontal, c.pos), c.added) << c.pos;
        if (c.added) {
            ASSERT_EQ(state.guides.size(), before + 1);
            EXPECT_EQ(state.guides.back().pos, c.guidePos);
            EXPECT_EQ(state.guides.back().axis, c.horizontal ? Guide::Axis::Vertical : Guide::Axis::Horizontal);
        }
    }
}

TEST_F(Guides, SnappingTakesTheFirstGuideThenEdgesAndCentre)
{
    makeDocument(1000, 800, {solidLayer("L", 10, 10, 0xffffffff)});
    state.snapEnabled = true;
    EXPECT_EQ(snapValue(state, 3, 'v'), 3); // no guides at all: no snapping
    state.guides.push_back({Guide::Axis::Horizontal, 400});
    EXPECT_EQ(snapValue(state, 3, 'v'), 0); // any guide enables edge snapping
    state.guides.push_back({Guide::Axis::Vertical, 100});
    state.guides.push_back({Guide::Axis::Vertical, 104});
    struct Case {
        double value;
        char axis;
        double snapped;
    };
    for (const Case c : {Case{103, 'v', 100}, Case{105, 'v', 100}, Case{109, 'v', 104}, Case{997, 'v', 1000}, Case{503, 'v', 500},
                         Case{396, 'h', 400}, Case{406, 'h', 406}, Case{50, 'v', 50}, Case{-5, 'h', 0}})
        EXPECT_EQ(snapValue(state, c.value, c.axis), c.snapped) << c.value << c.axis;
    state.snapEnabled = false;
    EXPECT_EQ(snapValue(state, 103, 'v'), 103);
}

TEST_F(Guides, TogglesAnnounceThemselves)
{
    toggleRulers(state);
    EXPECT_FALSE(state.showRulers);
    EXPECT_EQ(hooks.toasts.back(), "Rulers hidden");
    toggleGrid(state);
    EXPECT_EQ(hooks.toasts.back(), "Grid shown");
    toggleSnap(state);
    EXPECT_EQ(hooks.toasts.back(), "Snap to guides enabled");
    state.guides.push_back({Guide::Axis::Vertical, 1});
    clearGuides(state);
    EXPECT_TRUE(state.guides.empty());
}

} // namespace
} // namespace tc
