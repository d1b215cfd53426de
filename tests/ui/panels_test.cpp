#include "core/editor_state.h"
#include "core/layer_commands.h"
#include "ui/layers_panel.h"
#include "ui/main_window.h"

#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace tc {
namespace {

class Panels : public ::testing::Test {
protected:
    Panels()
    {
        window.show();
        QTest::qWaitForWindowExposed(&window);
    }
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(Panels, HexFieldExpandsThreeDigitsAndIgnoresOthers)
{
    auto* hex = window.findChild<QLineEdit*>("color-hex");
    ASSERT_NE(hex, nullptr);
    struct Case {
        const char* typed;
        const char* fg;
    };
    for (const Case c : {Case{"f80", "#ff8800"}, Case{"f8", "#ff8800"}, Case{"#0f7", "#00ff77"}, Case{"00FF7f", "#00ff7f"}, Case{"zzzzzz", "#00ff7f"}}) {
        hex->setFocus();
        hex->selectAll();
        QTest::keyClicks(hex, c.typed);
        QTest::keyClick(hex, Qt::Key_Return);
        EXPECT_EQ(window.state().fgColor, c.fg) << c.typed;
    }
    auto* red = window.findChild<QSlider*>("color-r");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->value(), 0);
    red->setValue(16);
    EXPECT_EQ(window.state().fgColor, "#10ff7f");
}

TEST_F(Panels, LayerRowsFollowTheModelAndShiftClickSelectsARange)
{
    EditorState& s = window.state();
    for (int i = 0; i < 3; ++i)
        addLayer(s);
    LayerRows* rows = window.layersPanel()->rows();
    ASSERT_EQ(rows->height(), 4 * LayerRows::kRowHeight);
    s.activeLayerIdx = 0;
    s.selectedLayerIdxs = {0};
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ShiftModifier, rows->nameRect(3).center());
    EXPECT_EQ(s.activeLayerIdx, 3);
    EXPECT_EQ(s.selectedLayerIdxs.size(), 4u);
    // The eye hides without recording.
    const auto entries = s.history.size();
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->eyeRect(1).center());
    EXPECT_FALSE(s.layers[1].visible);
    EXPECT_EQ(s.history.size(), entries);
}

TEST_F(Panels, RenameCommitsTrimmedTextAndEscapeKeepsTheOldName)
{
    EditorState& s = window.state();
    LayersPanel* panel = window.layersPanel();
    panel->startRename(0);
    auto* edit = panel->findChild<QLineEdit*>("layer-rename");
    ASSERT_NE(edit, nullptr);
    edit->setText("  Sky ");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(s.layers[0].name, "Sky");
    EXPECT_EQ(s.history.back().label, "Rename Layer");
    QCoreApplication::processEvents();
    panel->startRename(0);
    edit = panel->findChild<QLineEdit*>("layer-rename");
    ASSERT_NE(edit, nullptr);
    edit->setText("Ground");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(s.layers[0].name, "Sky");
}

} // namespace
} // namespace tc
