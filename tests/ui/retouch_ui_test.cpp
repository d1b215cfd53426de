/*
 * Drives the editor's main window through its command registry, tool controller and named widgets,
 * then checks editor state, history and the notification text. Every test starts from the fixture,
 * which shows the window, paints the left half of layer 0 red, composites, and pushes a "Picture"
 * history entry. That entry is the baseline a test can return to. Pointer events are built by
 * `at`, which fills in only the document coordinates.
 */
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "ui/command_registry.h"
#include "ui/main_window.h"
#include "ui/notification.h"
#include "tools/tool_controller.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace tc {
namespace {

class RetouchUi : public ::testing::Test {
protected:
    RetouchUi()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Left half red, right half white.
        Surface& s = window.state().layers[0].canvas;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width() / 2; ++x)
                s.row(y)[x] = 0xffff0000;
        composite(window.state());
        // Pushed after compositing, so the history entry holds the painted picture and
        // `historyIdx` points at it when each test begins.
        pushHistory(window.state(), "Picture");
    }
    // Only `docX` and `docY` are set; every other field keeps `PointerEvent`'s defaults.
    PointerEvent at(double x, double y)
    {
        PointerEvent e;
        e.docX = x;
        e.docY = y;
        return e;
    }
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(RetouchUi, SelectiveBlurChoosesTheBlurBrush)
{
    window.commands().run("selectiveBlur");
    EXPECT_EQ(window.state().tool, "blur-brush");
    EXPECT_EQ(window.notification()->text(), "Blur Brush active \u2014 paint over areas to blur them");
}

TEST_F(RetouchUi, OptionButtonsRunTheirCommands)
{
    EditorState& s = window.state();
    window.tools().setTool("quick-select");
    auto* refine = window.findChild<QPushButton*>("opt-qs-refine");
    ASSERT_NE(refine, nullptr);
    EXPECT_EQ(refine->text(), "Refine Edge");
    QTest::mouseClick(refine, Qt::LeftButton); // no selection: refused, nothing opens
    EXPECT_EQ(window.notification()->text(), "Make a selection first");

    // A short liquify drag leaves something for the option bar to cancel. The test then expects
    // Cancel to drop it, switch back to the move tool and say so.
    window.tools().setTool("liquify");
    window.tools().press(at(100, 100));
    window.tools().move(at(120, 100));
    window.tools().release(at(120, 100));
    auto* cancel = window.findChild<QPushButton*>("opt-liq-cancel");
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(window.findChild<QPushButton*>("opt-liq-apply"), nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(s.tool, "move");
    EXPECT_EQ(window.notification()->text(), "Liquify cancelled");
}

TEST_F(RetouchUi, AHistoryRowClickRecordsAPendingWarpFirst)
{
    EditorState& s = window.state();
    const Surface before = s.layers[0].canvas;
    window.tools().setTool("liquify");
    // The drag runs from 10 left of the middle to 10 right of it, so red pixels are pushed into
    // white ones and the canvas really changes. With a document 1200 wide, that is x 590 to 610.
    const double edge = s.docW / 2; // across the red and white halves
    window.tools().press(at(edge - 10, 100));
    window.tools().move(at(edge + 10, 100));
    window.tools().release(at(edge + 10, 100));
    QApplication::processEvents();
    auto* list = window.findChild<QListWidget*>("history-list");
    ASSERT_NE(list, nullptr);
    // The list holds one row per entry up to `historyIdx`. With `picture` at 1, it has 2 rows.
    const int picture = s.historyIdx;
    ASSERT_EQ(list->count(), picture + 1);
    // Clicking the row must first record the pending warp as a "Liquify" entry, then step back to
    // the picture. With `picture` at 1, history ends with 3 entries, the index stays at 1, and the
    // canvas matches `before`.
    emit list->itemClicked(list->item(picture)); // the row of the picture before the warp
    QApplication::processEvents();
    ASSERT_EQ(int(s.history.size()), picture + 2);
    EXPECT_EQ(s.history.back().label, "Liquify");
    EXPECT_EQ(s.historyIdx, picture);
    EXPECT_EQ(s.layers[0].canvas.readPixels().data, before.readPixels().data);
}

TEST_F(RetouchUi, ColorRangePicksFromTheDocumentAndSelectsOnOk)
{
    EditorState& s = window.state();
    window.commands().run("showColorRange");
    QApplication::processEvents();
    auto* dialog = window.findChild<QDialog*>("modal-color-range");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // While the color range dialog is open, this press and release is the colour pick, not a
    // stroke. (10,10) lies in the red half, and `isDrawing` stays false.
    window.tools().press(at(10, 10)); // the pick: no tool sees it
    window.tools().release(at(10, 10));
    EXPECT_FALSE(s.isDrawing);
    auto* preview = dialog->findChild<QLabel*>("color-range-preview");
    ASSERT_NE(preview, nullptr);
    // The preview is 200 wide. The red pick shows the red left side as white (selected) and the
    // white right side as black.
    const QImage shown = preview->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.width(), 200);
    EXPECT_EQ(shown.pixelColor(10, shown.height() / 2), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(190, shown.height() / 2), QColor(Qt::black));
    auto* fuzziness = dialog->findChild<QSlider*>("color-range-fuzziness");
    fuzziness->setValue(77);
    EXPECT_EQ(dialog->findChild<QLabel*>("color-range-fuzziness-value")->text(), "77");
    // Clicks every button labelled "OK".
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "OK")
            QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_TRUE(s.selection);
    // Only the red half matches the pick, so the selection covers exactly the left half of the
    // document.
    EXPECT_EQ(s.selection->bounds(), QRectF(0, 0, s.docW / 2, s.docH));
    EXPECT_EQ(window.notification()->text(), "Color range selected");
    EXPECT_FALSE(s._colorRangePicking);
}

} // namespace
} // namespace tc
