/*
 * Tests adjustment layers, the smart filters panel and the before/after compare through the main
 * window. Adjustment commands are looked up by id in the command registry. `editAdjustmentLayer`
 * opens a `FilterDialog` and returns while it is still shown, so `shownDialog` finds it by
 * visibility. Smart filter edits may render later, so tests call `finishNDRenders` before reading
 * the layer's filter stack.
 */
#include "core/before_after.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "imaging/adjustment_layers.h"
#include "imaging/smart_filters.h"
#include "ui/canvas_view.h"
#include "ui/main_window.h"
#include "ui/panel_dock.h"
#include "ui/param_form.h"
#include "ui/preview_dialog.h"
#include "ui/smart_filters_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tc {
namespace {

class NonDestructiveUi : public ::testing::Test {
protected:
    NonDestructiveUi()
    {
        // Registration runs in the constructor body, after the window member has already been
        // built.
        registerAdjustmentLayers();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    EditorState& state() { return window.state(); }
    template <class W>
    W* child(QWidget* in, const QString& name)
    {
        W* w = in->findChild<W*>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    // Returns the first visible filter dialog, or nullptr when none is shown.
    FilterDialog* shownDialog()
    {
        for (FilterDialog* d : window.findChildren<FilterDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(NonDestructiveUi, LayerMenuAddsAdjustmentsAndTheirDialogEditsThemLive)
{
    for (const char* id : {"addAdjBrightness", "addAdjHueSat", "addAdjColorBalance", "addAdjInvert"})
        EXPECT_TRUE(window.commands().has(id)) << id;
    EXPECT_EQ(window.commands().find("addAdjColorBalance")->label, "Adj: Color Balance");
    ASSERT_TRUE(window.commands().run("addAdjColorBalance"));
    // New adjustment layers land at index 0, which is why index 0 is edited each time.
    ASSERT_TRUE(state().layers[0].isAdjustment);

    window.editAdjustmentLayer(0);
    FilterDialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Adj: Color Balance");
    dialog->form()->setValue("r", 35);
    // A form change reaches the layer at once, before the dialog is accepted. The stored params
    // carry all three keys, with untouched ones at 0.
    EXPECT_EQ(state().layers[0].adjParams, (Params{{"b", 0}, {"g", 0}, {"r", 35}}));
    dialog->accept();
    // Reads the entry at the current history index, so the check holds even if history has later
    // entries.
    EXPECT_EQ(state().history[size_t(state().historyIdx)].label, "Edit Adjustment");

    ASSERT_TRUE(window.commands().run("addAdjInvert"));
    window.editAdjustmentLayer(0);
    FilterDialog* invert = shownDialog();
    ASSERT_TRUE(invert);
    bool noted = false;
    for (QLabel* l : invert->findChildren<QLabel*>())
        noted = noted || l->text() == "Invert has no parameters. Toggle layer visibility to enable/disable.";
    EXPECT_TRUE(noted);
    // The events are processed so the rejected dialog is hidden before the next lookup.
    invert->reject();
    QApplication::processEvents();
    // Index 2 holds the starting layer after two adjustment layers were added above it, so no
    // dialog opens.
    window.editAdjustmentLayer(2); // not an adjustment layer
    EXPECT_FALSE(shownDialog());
}

TEST_F(NonDestructiveUi, SmartFiltersPanelStartsCollapsedAndDrivesTheStack)
{
    SmartFiltersPanel* panel = window.smartFiltersPanel();
    ASSERT_TRUE(panel);
    auto* dock = child<PanelDock>(&window, "panel-ndfilters");
    EXPECT_EQ(dock->body(), panel);
    EXPECT_TRUE(dock->isCollapsed());
    // Expanding the dock and letting the layout run makes the empty-state label visible.
    dock->setCollapsed(false);
    QApplication::processEvents();
    EXPECT_TRUE(child<QLabel>(panel, "ndfilters-empty")->isVisible());

    QTest::mouseClick(child<QToolButton>(panel, "ndfilter-add-sharpen"), Qt::LeftButton);
    // Completes pending filter renders before the stack is read.
    finishNDRenders(state());
    ASSERT_EQ(state().layers[0].ndFilters.size(), 1u);
    EXPECT_EQ(child<QLabel>(panel, "ndfilter-name")->text(), "Sharpen");
    EXPECT_FALSE(child<QLabel>(panel, "ndfilters-empty")->isVisible());
    QTest::mouseClick(child<QToolButton>(panel, "ndfilter-toggle"), Qt::LeftButton);
    QApplication::processEvents();
    finishNDRenders(state());
    EXPECT_FALSE(state().layers[0].ndFilters[0].enabled);
    // A disabled filter's toggle switches to a different glyph.
    EXPECT_EQ(child<QToolButton>(panel, "ndfilter-toggle")->text(), QString::fromUtf8("\u25cc"));
    QTest::mouseClick(child<QToolButton>(panel, "ndfilter-remove"), Qt::LeftButton);
    QApplication::processEvents();
    finishNDRenders(state());
    EXPECT_TRUE(state().layers[0].ndFilters.empty());
    EXPECT_TRUE(child<QLabel>(panel, "ndfilters-empty")->isVisible());
}

TEST_F(NonDestructiveUi, CompareShowsTheOriginalWhileTheButtonOrBackslashIsHeld)
{
    // Saves the snapshot first, so compare has an original to show.
    _saveBeforeSnapshot(state());
    auto* button = child<QToolButton>(&window, "btn-compare");
    EXPECT_EQ(button->toolTip(), "Hold to see original (or press \\)");
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_TRUE(state()._showingBefore);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_FALSE(state()._showingBefore);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backslash, Qt::NoModifier, "\\");
    // The window claims the backslash press as handled.
    EXPECT_TRUE(window.handleKey(&press));
    EXPECT_TRUE(state()._showingBefore);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backslash, Qt::NoModifier, "\\");
    QWidget* focus = QApplication::focusWidget();
    // The release goes to the focused widget, or to the canvas if none has focus, as a real key
    // release would.
    QApplication::sendEvent(focus ? focus : static_cast<QWidget*>(window.canvasView()), &release);
    EXPECT_FALSE(state()._showingBefore);
}

} // namespace
} // namespace tc
