/*
 * Exercises the move tool's option bar: the distribute/align popup, the arrangement buttons, the
 * uniform-scale toggle, the multi-select button and the 3D perspective dialog. The fixture selects
 * the move tool and adds three layers to the starting one. It then selects indices 0 to 2, so the
 * arrange commands have several layers to act on. Results are checked through button states and
 * the last history label.
 */
#include "core/editor_state.h"
#include "core/layer_commands.h"
#include "tools/tool_controller.h"
#include "ui/canvas_view.h"
#include "ui/main_window.h"
#include "ui/move_options.h"
#include "ui/perspective_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tc {
namespace {

class MoveOptionsUi : public ::testing::Test {
protected:
    MoveOptionsUi()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.tools().setTool("move");
        for (int i = 0; i < 3; ++i)
            addLayer(window.state());
        // Three of the four layers are selected, leaving the last one out of the arrangement.
        window.state().selectedLayerIdxs = {0, 1, 2};
    }
    QPushButton* button(const char* name) { return window.findChild<QPushButton*>(name); }
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(MoveOptionsUi, DistributeAlignPopupOpensBelowItsButtonKeepsChoicesAndClosesOutside)
{
    QPushButton* toggle = button("opt-distribute-align");
    ASSERT_NE(toggle, nullptr);
    auto* popup = window.findChild<DistributeAlignPopup*>("da-popup");
    ASSERT_NE(popup, nullptr);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_TRUE(toggle->isChecked());
    const QPoint below = toggle->mapTo(popup->parentWidget(), QPoint(0, toggle->height()));
    // The popup sits 6 px below the toggle's bottom edge. Both positions are measured in the
    // popup's parent's coordinates.
    EXPECT_EQ(popup->y(), below.y() + 6);
    EXPECT_GE(popup->x(), 8);
    QTest::mouseClick(popup->findChild<QPushButton*>("da-axis-v"), Qt::LeftButton);
    QTest::mouseClick(popup->findChild<QPushButton*>("da-align-none"), Qt::LeftButton);
    EXPECT_EQ(popup->options().axis, 'v');
    EXPECT_EQ(popup->options().align, "none");
    // A press elsewhere in the window closes it; the choices stay for the next time.
    QTest::mousePress(window.canvasView(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(window.canvasView(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Reopening shows the vertical axis still chosen, so the choices outlived the close.
    EXPECT_TRUE(popup->findChild<QPushButton*>("da-axis-v")->isChecked());
    QTest::mouseClick(popup->findChild<QPushButton*>("da-apply"), Qt::LeftButton);
    EXPECT_EQ(window.state().history.back().label, "Distribute+Align");
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(MoveOptionsUi, ThePressedArrangementStaysHighlighted)
{
    // The arrangement buttons act as one exclusive group. Pressing grid after horizontal leaves
    // only grid checked and records "Distribute grid".
    QTest::mouseClick(button("opt-distribute-h"), Qt::LeftButton);
    QTest::mouseClick(button("opt-distribute-grid"), Qt::LeftButton);
    EXPECT_TRUE(button("opt-distribute-grid")->isChecked());
    EXPECT_FALSE(button("opt-distribute-h")->isChecked());
    EXPECT_EQ(window.state().history.back().label, "Distribute grid");
    // One click turns uniform scaling off, and the button's label switches to the free wording.
    QTest::mouseClick(button("opt-move-uniform"), Qt::LeftButton);
    EXPECT_FALSE(window.state()._uniformScale);
    EXPECT_EQ(button("opt-move-uniform")->text(), "\U0001f513 Free");
}

TEST_F(MoveOptionsUi, MultiSelectButtonIsHighlightedWhileOn)
{
    auto* multi = window.findChild<QToolButton*>("layers-btn-toggleMultiSelect");
    ASSERT_NE(multi, nullptr);
    QTest::mouseClick(multi, Qt::LeftButton);
    EXPECT_TRUE(window.state()._multiSelectMode);
    EXPECT_TRUE(multi->isChecked());
    QTest::mouseClick(multi, Qt::LeftButton);
    EXPECT_FALSE(multi->isChecked());
}

TEST_F(MoveOptionsUi, PerspectiveDialogRefusesCornersBehindTheViewer)
{
    Layer& l = window.state().layers[0];
    l.canvas = Surface(1000, 600);
    l.canvas.fill(0xff3366ff);
    PerspectiveDialog dialog(window.state(), &window);
    PerspectiveParams p;
    // A 60 degree turn about Y with this perspective strength puts corners behind the viewer, and
    // the note label then shows a warning.
    p.rotateY = 60;
    p.perspective = 100;
    dialog.setParams(p);
    EXPECT_FALSE(dialog.findChild<QLabel*>("p3d-note")->text().isEmpty());
    const auto entries = window.state().history.size();
    // The refused transform records nothing in history and leaves the dialog's result Rejected.
    dialog.apply3DTransform();
    EXPECT_EQ(window.state().history.size(), entries);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Reset restores default parameters and clears the warning.
    dialog.reset3DTransform();
    EXPECT_EQ(dialog.params(), PerspectiveParams{});
    EXPECT_TRUE(dialog.findChild<QLabel*>("p3d-note")->text().isEmpty());
    // The preview shows the layer's colour at its centre.
    EXPECT_EQ(dialog.preview().pixel(120, 90), 0xff3366ffu);
}

} // namespace
} // namespace tc
