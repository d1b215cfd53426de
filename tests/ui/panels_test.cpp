#include "core/color.h"
#include "core/editor_state.h"
#include "core/layer_commands.h"
#include "ui/layers_panel.h"
#include "ui/main_window.h"
#include "ui/canvas_view.h"
#include "ui/palette_popup.h"
#include "core/compositing.h"
#include "io/local_store.h"

#include <QApplication>
#include <QClipboard>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QToolButton>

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
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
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
        if (QString(c.typed) == "f80") {
            EXPECT_EQ(hex->text(), "ff8800"); // a committed entry shows as stored
        }
    }
    // A colour chosen elsewhere while the field keeps focus shows there, and leaving the field
    // does not put the old text back.
    hex->setFocus();
    setFgColor(window.state(), "#123456");
    EXPECT_EQ(hex->text(), "123456");
    window.canvasView()->setFocus();
    EXPECT_EQ(window.state().fgColor, "#123456");
    setFgColor(window.state(), "#00ff7f");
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

TEST_F(Panels, DraggingARowMovesItAndLeavesTheActiveLayer)
{
    EditorState& s = window.state();
    for (int i = 0; i < 3; ++i)
        addLayer(s);
    const QStringList names{"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i)
        s.layers[size_t(i)].name = names[i];
    s.activeLayerIdx = 3;
    s.selectedLayerIdxs = {3};
    notify(s, DocumentChange::Kind::LayersPanel);
    LayerRows* rows = window.layersPanel()->rows();
    const QPoint from = rows->nameRect(0).center(), to = rows->nameRect(2).center();
    QTest::mousePress(rows, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), rows->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &move);
    QTest::mouseRelease(rows, Qt::LeftButton, {}, to);
    QStringList order;
    for (const Layer& l : s.layers)
        order << l.name;
    EXPECT_EQ(order, (QStringList{"B", "C", "A", "D"}));
    EXPECT_EQ(s.layers[size_t(s.activeLayerIdx)].name, "D");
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

TEST_F(Panels, PalettePopupExtractsPicksSavesCopiesAndExports)
{
    EditorState& s = window.state();
    localStore().remove("tinctora_palettes_v1");
    QStringList alerts;
    QTemporaryDir out;
    window.setDialogs({[](const QString&, const QString&, bool) { return QStringList(); },
                       [&out](const QString&, const QString& proposed, const QString&) { return out.filePath(proposed); },
                       [&alerts](const QString& text) { alerts << text; }});
    PalettePopup* popup = window.palettePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->gridMessage(), QString::fromUtf8("Click \U0001f3a8 to extract"));
    popup->savePalette();
    popup->exportPalettePng();
    EXPECT_EQ(alerts, QStringList({"Extract a palette first", "Extract a palette first"}));

    // A large grey ground with a vivid red corner: both colours, red first by its score.
    Layer ground("Ground", 200, 100), red("Red", 60, 60);
    ground.canvas.fill(0xff808080);
    red.canvas.fill(0xffff0000);
    s.layers = {red, ground};
    s.docW = 200, s.docH = 100;
    composite(s);
    QTest::mouseClick(window.findChild<QToolButton*>("palette-btn"), Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->shownColors(), (std::vector<QString>{"#ff0000", "#808080"}));

    const auto swatches = popup->findChildren<QToolButton*>("palette-swatch");
    ASSERT_EQ(swatches.size(), 2);
    QCoreApplication::processEvents();
    for (const QToolButton* sw : swatches) // the popup shows its swatches whole
        EXPECT_TRUE(popup->rect().contains(QRect(sw->mapTo(popup, QPoint(0, 0)), sw->size())));
    QTest::mouseClick(swatches[1], Qt::LeftButton);
    EXPECT_EQ(s.fgColor, "#808080");
    QTest::mouseClick(swatches[0], Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(s.fgColor, "#808080");
    EXPECT_EQ(QApplication::clipboard()->text(), "#FF0000");
    popup->_doCopyPalette(1);
    EXPECT_EQ(QApplication::clipboard()->text(), ":root {\n  --color-1: #FF0000;\n  --color-2: #808080;\n}");

    popup->savePalette();
    const QJsonArray saved = QJsonDocument::fromJson(localStore().get("tinctora_palettes_v1").value_or("").toUtf8()).array();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].toObject()["name"].toString(), "Untitled");
    EXPECT_EQ(saved[0].toObject()["colors"].toArray().size(), 2);
    const auto* savedBox = popup->findChild<QWidget*>("palette-saved");
    ASSERT_NE(savedBox, nullptr);
    for (const QWidget* row : savedBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_LE(row->mapTo(popup, QPoint(0, row->height())).y(), popup->height()); // the saved rows show whole

    // The layer source reads the active layer alone; a saved palette previews, then comes back.
    s.activeLayerIdx = 1;
    popup->togglePaletteSource();
    EXPECT_EQ(popup->shownColors(), std::vector<QString>{"#808080"});
    popup->_previewSaved(0);
    EXPECT_EQ(popup->shownColors().size(), 2u);
    popup->_endPreview();
    EXPECT_EQ(popup->shownColors(), std::vector<QString>{"#808080"});
    popup->_loadSaved(0);
    EXPECT_EQ(popup->lastPalette().size(), 2u);

    popup->exportPalettePng();
    QImageReader png(out.filePath("palette.png"));
    EXPECT_EQ(png.size(), QSize(600, 160));

    // A click elsewhere in the window closes it.
    QTest::mouseClick(window.canvasView(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(popup->isVisible());
    popup->_deleteSaved(0);
    EXPECT_FALSE(localStore().get("tinctora_palettes_v1").value_or("x").contains("Untitled"));
}

} // namespace
} // namespace tc
