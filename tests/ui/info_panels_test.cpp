/*
 * Tests the histogram, channels, navigator and layer-comps panels against small documents built by
 * the fixture. document() replaces the whole layer stack with one filled layer, resizes and
 * recomposites, then lets events run so the panels see the change. expand() shows a dock,
 * uncollapses it and refreshes the panels, because a hidden panel is not recomputed. Canvas
 * colours are read from a grab of the canvas view's centre, so they reflect the channel view
 * actually drawn.
 */
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/tabs.h"
#include "ui/canvas_view.h"
#include "ui/document_info.h"
#include "ui/info_panels.h"
#include "ui/layer_comps_panel.h"
#include "ui/main_window.h"
#include "ui/notification.h"
#include "ui/panel_dock.h"
#include "support/data_dir.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <numeric>

namespace tc {
namespace {

using test::DataDir;

class InfoPanelsTest : public ::testing::Test {
protected:
    InfoPanelsTest()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A w x h document of one layer of `argb` (transparent when 0) with an opaque white square
    // at its top-left quarter when asked.
    void document(int w, int h, uint32_t argb, bool square = false)
    {
        EditorState& s = window.state();
        Layer ground("Ground", w, h);
        ground.canvas.fill(argb);
        if (square) {
            uint32_t* px = ground.canvas.bits();
            // Fills the top h/2 rows with w/2 white pixels each, stepping by the canvas stride
            // from one row to the next.
            for (int y = 0; y < h / 2; ++y)
                std::fill_n(px + size_t(y) * ground.canvas.stride(), w / 2, 0xffffffffu);
        }
        s.layers = {ground};
        // The canvas is sized and composited so the panels have a fresh image to read.
        s.docW = w, s.docH = h;
        updateCanvasSize(s);
        composite(s);
        QCoreApplication::processEvents();
    }
    PanelDock* dock(const char* id) { return window.panels()->panel(id); }
    void expand(const char* id)
    {
        dock(id)->show();
        dock(id)->setCollapsed(false);
        window.infoPanels().refresh();
    }
    QRgb canvasCentre()
    {
        QWidget* canvas = window.canvasView();
        return canvas->grab().toImage().pixel(canvas->width() / 2, canvas->height() / 2);
    }
    DataDir data;
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(InfoPanelsTest, AWhiteDocumentGivesOneFullSpikeAt255AndHiddenPanelsWait)
{
    document(500, 400, 0xffffffff);
    window.infoPanels().refresh();
    // Hidden at start: nothing was counted.
    EXPECT_TRUE(dock("panel-histogram")->isHidden());
    // While the panel is hidden, refresh counts nothing, so even the white bin stays at zero.
    EXPECT_EQ(window.histogram()->histograms().bins[0][255], 0u);

    ASSERT_TRUE(window.commands().run("showHistogram"));
    EXPECT_EQ(window.notification()->text(), "Showing Histogram");
    EXPECT_TRUE(dock("panel-histogram")->isVisible());
    EXPECT_FALSE(dock("panel-histogram")->isCollapsed());
    // Counting happens after the panel opens, so the test polls until the white bin fills.
    QTRY_VERIFY(window.histogram()->histograms().bins[3][255] > 0);
    const Histograms& h = window.histogram()->histograms();
    // 400 x 300 samples, every fourth counted.
    EXPECT_EQ(h.peak, 400u * 300u / 4u);
    // Each of the four channels holds all its counts in bin 255 and none elsewhere, since its bins
    // sum to the peak.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(h.bins[size_t(c)][255], h.peak) << c;
        EXPECT_EQ(std::accumulate(h.bins[size_t(c)].begin(), h.bins[size_t(c)].end(), 0u), h.peak) << c;
    }
    // The command toggles, so a second run hides the panel.
    ASSERT_TRUE(window.commands().run("showHistogram"));
    EXPECT_EQ(window.notification()->text(), "Hiding Histogram");
    EXPECT_TRUE(dock("panel-histogram")->isHidden());
}

TEST_F(InfoPanelsTest, TheAlphaThumbnailIsBlackWhereNothingIsPainted)
{
    document(280, 200, 0x00000000, true);
    expand("panel-channels");
    const QImage alpha = window.channels()->thumbnail(Channel::Alpha);
    // The thumbnail is a tenth of 280 x 200, and the square covers its top-left 14 x 10, so (3, 3)
    // lies inside the square and (20, 15) outside it.
    ASSERT_EQ(alpha.size(), QSize(28, 20));
    EXPECT_EQ(alpha.pixel(3, 3), qRgb(255, 255, 255));   // under the white square
    EXPECT_EQ(alpha.pixel(20, 15), qRgb(0, 0, 0));       // transparent
    // Transparent pixels also read black in the red thumbnail.
    EXPECT_EQ(window.channels()->thumbnail(Channel::Red).pixel(20, 15), qRgb(0, 0, 0));
}

TEST_F(InfoPanelsTest, ASingleChannelViewStaysAcrossRedrawsUntilRGB)
{
    // The channels are red 0x20, green 0x40 and blue 0xc0, so each single-channel view shows a
    // distinct grey.
    document(200, 200, 0xff2040c0);
    zoomFit(window.state());
    expand("panel-channels");
    auto* blue = window.channels()->findChild<QPushButton*>("channel-blue");
    auto* red = window.channels()->findChild<QPushButton*>("channel-red");
    auto* rgb = window.channels()->findChild<QPushButton*>("channel-rgb");
    ASSERT_TRUE(blue && red && rgb);
    QTest::mouseClick(red, Qt::LeftButton);
    EXPECT_TRUE(red->isChecked());
    EXPECT_FALSE(rgb->isChecked());
    EXPECT_EQ(canvasCentre(), qRgb(0x20, 0x20, 0x20));
    // A redraw of the document keeps the chosen channel.
    composite(window.state());
    QCoreApplication::processEvents();
    EXPECT_EQ(canvasCentre(), qRgb(0x20, 0x20, 0x20));
    QTest::mouseClick(blue, Qt::LeftButton);
    EXPECT_EQ(canvasCentre(), qRgb(0xc0, 0xc0, 0xc0));
    QTest::mouseClick(rgb, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Back on RGB, the centre shows the full colour again.
    EXPECT_EQ(canvasCentre(), qRgb(0x20, 0x40, 0xc0));
    EXPECT_EQ(window.channels()->activeChannel(), "rgb");
}

TEST_F(InfoPanelsTest, ANavigatorClickPansThatPointToTheCentre)
{
    document(1200, 600, 0xff808080);
    EditorState& s = window.state();
    s.zoom = 2;
    updateTransform(s);
    ASSERT_TRUE(window.commands().run("showNavigator"));
    QWidget* nav = window.navigator();
    QTRY_VERIFY(nav->isVisible());
    // s = 0.2, the document 240 x 120 at dy = 15: (60, 45) is the document point (300, 150).
    QTest::mouseClick(nav, Qt::LeftButton, {}, QPoint(60, 45));
    // The document centre is (600, 300). Panning by the zoom times the clicked point's offset from
    // it, 2 x 300 and 2 x 150, brings that point to the centre.
    EXPECT_DOUBLE_EQ(s.panX, 2 * (600 - 300));
    EXPECT_DOUBLE_EQ(s.panY, 2 * (300 - 150));
    // The frame drawn on the navigator must now be centred on the clicked point, to within a
    // pixel.
    const QRectF frame = navigatorFrame(s, QSizeF(window.canvasView()->size()), NavigatorFit::of(1200, 600, {240, 150}), {240, 150});
    EXPECT_NEAR(frame.center().x(), 60, 1);
    EXPECT_NEAR(frame.center().y(), 45, 1);
}

TEST_F(InfoPanelsTest, CompsAndSavedSelectionsStayWhenTheTabChanges)
{
    document(100, 100, 0xffffffff);
    EditorState& s = window.state();
    s.selection = Selection::of(Selection::Type::Rect, 0, 0, 10, 10);
    // The prompts answer at once with what they propose.
    QTimer::singleShot(0, [] {
        if (auto* w = QApplication::activeModalWidget())
            QMetaObject::invokeMethod(w, "accept");
    });
    // Each click gets its own single-shot timer, set just before it, because each timer answers
    // only one prompt.
    QTest::mouseClick(window.channels()->findChild<QPushButton*>("channel-save-selection"), Qt::LeftButton);
    QTimer::singleShot(0, [] {
        if (auto* w = QApplication::activeModalWidget())
            QMetaObject::invokeMethod(w, "accept");
    });
    QTest::mouseClick(window.layerComps()->findChild<QPushButton*>("comp-new"), Qt::LeftButton);
    ASSERT_EQ(window.channels()->savedSelections().size(), 1u);
    ASSERT_EQ(window.layerComps()->comps()._layerComps.size(), 1u);
    // Opening a new tab and switching back must keep the saved selection, the comp and its restore
    // button.
    newTab(s);
    switchTab(s, 0);
    EXPECT_EQ(window.channels()->savedSelections().size(), 1u);
    EXPECT_EQ(window.layerComps()->comps()._layerComps.size(), 1u);
    EXPECT_EQ(window.layerComps()->findChildren<QPushButton*>("comp-restore").size(), 1);
}

} // namespace
} // namespace tc

