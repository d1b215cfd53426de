/*
 * Tests document-level commands on EditorFixture's state: the delayed render scale, the zoom
 * limits and fit, creating and relaunching documents, and what New, Open and New tab discard.
 * hooks holds the available area, the timer durations and the toasts, so each test sets it up and
 * reads it back.
 */
#include "core/document.h"
#include "core/history.h"
#include "core/tabs.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;

class Document : public EditorFixture {};

TEST_F(Document, RenderScaleStartsUnsetThenFollowsTheZoomAfterADelay)
{
    EXPECT_EQ(renderScale(state), 1);
    state.zoom = 3.5;
    updateCanvasSize(state);
    // A zoom change gives scale 2 at once and starts a 100 ms timer; only when the timer fires
    // does the scale follow the zoom.
    EXPECT_EQ(renderScale(state), 2);
    EXPECT_EQ(hooks.timers[EditorTimer::RenderScale], 100);
    onRenderScaleTimer(state);
    EXPECT_EQ(renderScale(state), 4);
    struct Case {
        double zoom;
        int scale;
    };
    // These cases agree with the zoom rounded up and held between 2 and 4: 0.3 gives 2, 2.01 gives
    // 3, and 3.2 and 32 give 4.
    for (const Case c : {Case{0.3, 2}, Case{2.0, 2}, Case{2.01, 3}, Case{3.0, 3}, Case{3.2, 4}, Case{32, 4}}) {
        state.zoom = c.zoom;
        updateTransform(state);
        onRenderScaleTimer(state);
        EXPECT_EQ(renderScale(state), c.scale) << c.zoom;
    }
}

TEST_F(Document, ZoomCommandsStayWithinTheirBounds)
{
    // Zoom stops at 32 going up and 0.05 going down; zoom100 also resets the pan.
    state.zoom = 30;
    zoomIn(state);
    EXPECT_EQ(state.zoom, 32);
    zoomIn(state);
    EXPECT_EQ(state.zoom, 32);
    state.zoom = 0.06;
    zoomOut(state);
    EXPECT_EQ(state.zoom, 0.05);
    state.panX = 40;
    zoom100(state);
    EXPECT_EQ(state.zoom, 1);
    EXPECT_EQ(state.panX, 0);

    hooks.area = QSize(1400, 900);
    state.docW = 300;
    state.docH = 200;
    zoomFit(state);
    EXPECT_EQ(state.zoom, 1); // never enlarges
    state.docW = 2720;
    state.docH = 1000;
    // Width limits the fit here, 1400 / 2720 ≈ 0.515 against 900 / 1000, and the zoom comes out a
    // little below that at 0.5.
    zoomFit(state);
    EXPECT_DOUBLE_EQ(state.zoom, 0.5);
}

TEST_F(Document, NewDocumentFieldsAndBackgrounds)
{
    launchEditor(state);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.history.back().label, "New Document");
    EXPECT_EQ(state.projects.size(), 1u);

    // Zero or empty sizes fall back to 1200 × 800, and each new document opens in a new tab
    // numbered after the ones before.
    createNewDoc(state, {"0", "", NewDocBackground::Transparent});
    EXPECT_EQ(state.docW, 1200);
    EXPECT_EQ(state.docH, 800);
    EXPECT_EQ(state.layers[0].name, "Background");
    EXPECT_EQ(state.layers[0].canvas.pixel(600, 400), 0u);
    EXPECT_EQ(state.projects.back().name, "Untitled 2");

    createNewDoc(state, {"640", "480", NewDocBackground::Black});
    EXPECT_EQ(state.docW, 640);
    EXPECT_EQ(state.layers[0].canvas.pixel(5, 5), 0xff000000u);
    EXPECT_EQ(state.projects.back().name, "Untitled 3");
    EXPECT_EQ(state.activeTabIdx, 2);
    EXPECT_EQ(state.history.size(), 1u);
    EXPECT_TRUE(state._isDirty);
    EXPECT_FALSE(state.selection.has_value());

    // Sizes beyond the range are brought into it, and the user is told.
    hooks.toasts.clear();
    createNewDoc(state, {"12000", "5", NewDocBackground::White});
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(8000, 5));
    EXPECT_EQ(hooks.toasts, QStringList{QString::fromUtf8("Sizes are limited to 1\u20138000 px: created 8000 \u00d7 5")});
    // Sizes out of range go to the nearest end: 99999 becomes 8000 and −5 becomes 1.
    createNewDoc(state, {"99999", "-5", NewDocBackground::White});
    EXPECT_EQ(state.docW, 8000);
    EXPECT_EQ(state.docH, 1);
    hooks.toasts.clear();
    createNewDoc(state, {"640", "480", NewDocBackground::White});
    EXPECT_TRUE(hooks.toasts.isEmpty());
}

// Blank pages are filled band by band on a worker, the last band short.
TEST(FilledLayer, FillsEveryRowAndReportsItsProgress)
{
    TaskProgress progress;
    // 600 rows of 3 pixels; once the fill finishes, the progress reads exactly 1.
    const Layer layer = _filledLayer("Background", 3, 600, 0xff000000, progress);
    EXPECT_EQ(layer.canvas.pixel(0, 0), 0xff000000u);
    EXPECT_EQ(layer.canvas.pixel(2, 599), 0xff000000u);
    EXPECT_EQ(progress.fraction(), 1.0);
    TaskProgress cancelled;
    // Cancelled before it starts, the fill leaves the last row transparent.
    cancelled.cancel();
    EXPECT_EQ(_filledLayer("Background", 3, 600, 0xff000000, cancelled).canvas.pixel(2, 599), 0u);
}

TEST_F(Document, LaunchingAgainKeepsTheDocumentAndResetsToolAndColour)
{
    // A second launch keeps the same layer id and adds no history entry; only the tool and the
    // foreground colour go back to their starting values.
    launchEditor(state);
    const LayerId id = state.layers[0].id;
    state.tool = "brush";
    state.fgColor = "#123456";
    launchEditor(state);
    EXPECT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].id, id);
    EXPECT_EQ(state.tool, "move");
    EXPECT_EQ(state.fgColor, "#ffffff");
    EXPECT_EQ(state.history.size(), 1u);
}

// A polygon being drawn, and the point a Shift-click would draw a line from, belong to the
// document they were made on.
TEST_F(Document, NewAndOpenDropWhatToolsLeftUnfinished)
{
    // Each path is a plain function over the state. The loop reseeds the unfinished lasso and the
    // Shift-click anchor before every path, so each one is checked on its own.
    const std::pair<const char*, void (*)(EditorState&)> paths[] = {
        {"New", [](EditorState& s) { createNewDoc(s, NewDocFields{"300", "200", NewDocBackground::White}); }},
        {"Open", [](EditorState& s) {
             std::vector<Layer> layers;
             layers.emplace_back("photo.png", 40, 30);
             replaceDocument(s, DocumentReplacement{40, 30, std::move(layers), 0, true, "Open Image"});
         }},
        {"New tab", newTab},
    };
    makeDocument(100, 100, {solidLayer("Background", 100, 100, 0xffffffff)});
    for (auto [name, path] : paths) {
        state.lassoPoints = {{10, 10}, {60, 10}};
        state._lastPaintPoint = QPointF(60, 10);
        path(state);
        EXPECT_TRUE(state.lassoPoints.empty()) << name;
        EXPECT_FALSE(state._lastPaintPoint) << name;
    }
}

} // namespace
} // namespace tc
