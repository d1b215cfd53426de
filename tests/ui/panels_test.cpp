/*
 * Tests the side panels through the main window: the colour fields, slider and picker, the layer
 * rows and rename, panel collapse, and the palette popup. The palette popup is also checked
 * against the local store. Several tests seed state directly (layers, colours, stored palettes),
 * call `composite` or `notify` so the widgets catch up, and then act through real clicks or keys.
 * The palette tests replace the window's file and alert dialogs with callbacks, so saves go to a
 * temporary directory and alerts are collected. They also remove the stored palette key before or
 * after use, so one test's saved palettes do not leak into another's.
 */
#include "core/color.h"
#include "core/editor_state.h"
#include "core/layer_commands.h"
#include "ui/layers_panel.h"
#include "ui/main_window.h"
#include "ui/canvas_view.h"
#include "ui/notification.h"
#include "ui/palette_popup.h"
#include "ui/panel_dock.h"
#include "ui/project_tab_bar.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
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

#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace tc {
namespace {

// Keeps only swatches visible within the popup, leaving out hidden ones.
QList<QToolButton*> shownSwatches(const PalettePopup& popup)
{
    QList<QToolButton*> out;
    for (QToolButton* sw : popup.findChildren<QToolButton*>("palette-swatch"))
        if (sw->isVisibleTo(&popup))
            out << sw;
    return out;
}

class Panels : public ::testing::Test {
protected:
    Panels()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A large grey ground with a vivid red corner (both colours, red first by its score), and
    // the palette opened on it.
    void openPaletteOnRedAndGrey()
    {
        EditorState& s = window.state();
        Layer ground("Ground", 200, 100), red("Red", 60, 60);
        ground.canvas.fill(0xff808080);
        red.canvas.fill(0xffff0000);
        s.layers = {red, ground};
        s.docW = 200, s.docH = 100;
        // Composites first, so the palette extraction reads the current pixels.
        composite(s);
        QTest::mouseClick(window.findChild<QToolButton*>("palette-btn"), Qt::LeftButton);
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
    // Three digits expand ("f80" gives #ff8800). Two digits, "f8", are ignored, so the colour
    // stays #ff8800. A leading # is accepted, six digits are lowered, and "zzzzzz" leaves #00ff7f.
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
    // Changed while the field still has focus, yet the field shows the new colour.
    setFgColor(window.state(), "#123456");
    EXPECT_EQ(hex->text(), "123456");
    window.canvasView()->setFocus();
    EXPECT_EQ(window.state().fgColor, "#123456");
    setFgColor(window.state(), "#00ff7f");
    auto* red = window.findChild<QSlider*>("color-r");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->value(), 0);
    // 16 is 0x10, so the red byte of #00ff7f becomes 10.
    red->setValue(16);
    EXPECT_EQ(window.state().fgColor, "#10ff7f");
}

TEST_F(Panels, LayerRowsFollowTheModelAndShiftClickSelectsARange)
{
    EditorState& s = window.state();
    for (int i = 0; i < 3; ++i)
        addLayer(s);
    LayerRows* rows = window.layersPanel()->rows();
    // One starting layer plus three added layers gives four rows of kRowHeight.
    ASSERT_EQ(rows->height(), 4 * LayerRows::kRowHeight);
    s.activeLayerIdx = 0;
    s.selectedLayerIdxs = {0};
    // The shift-click reaches from the anchor at 0 to row 3. Layer 3 becomes active and rows 0 to
    // 3 are selected, four in all.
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
    // Tells the panel the layers changed, so the rows show the new names.
    notify(s, DocumentChange::Kind::LayersPanel);
    LayerRows* rows = window.layersPanel()->rows();
    const QPoint from = rows->nameRect(0).center(), to = rows->nameRect(2).center();
    QTest::mousePress(rows, Qt::LeftButton, {}, from);
    // Built by hand so that the move carries the held left button.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), rows->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &move);
    QTest::mouseRelease(rows, Qt::LeftButton, {}, to);
    QStringList order;
    for (const Layer& l : s.layers)
        order << l.name;
    // A moves from index 0 to index 2, and B and C shift up one place.
    EXPECT_EQ(order, (QStringList{"B", "C", "A", "D"}));
    // The active layer follows D through the reorder, by identity rather than by index.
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
    // Pending events are processed before the second rename looks up its editor.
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
    // The open callback returns no files, the save callback returns the proposed name inside the
    // temporary directory, and alerts are collected into a list.
    window.setDialogs({[](const QString&, const QString&, bool) { return QStringList(); },
                       [&out](const QString&, const QString& proposed, const QString&) { return out.filePath(proposed); },
                       [&alerts](const QString& text) { alerts << text; }});
    PalettePopup* popup = window.palettePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->gridMessage(), QString::fromUtf8("Click \U0001f3a8 to extract"));
    popup->savePalette();
    popup->exportPalettePng();
    // Save and export both refuse with an alert until a palette has been extracted.
    EXPECT_EQ(alerts, QStringList({"Extract a palette first", "Extract a palette first"}));

    openPaletteOnRedAndGrey();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->shownColors(), (std::vector<QString>{"#ff0000", "#808080"}));

    const auto swatches = shownSwatches(*popup);
    ASSERT_EQ(swatches.size(), 2);
    QCoreApplication::processEvents();
    for (const QToolButton* sw : swatches) // the popup shows its swatches whole
        EXPECT_TRUE(popup->rect().contains(QRect(sw->mapTo(popup, QPoint(0, 0)), sw->size())));
    QTest::mouseClick(swatches[1], Qt::LeftButton);
    EXPECT_EQ(s.fgColor, "#808080");
    // Shift-click copies the swatch's hex, in upper case, and leaves the foreground as it was.
    QTest::mouseClick(swatches[0], Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(s.fgColor, "#808080");
    EXPECT_EQ(QApplication::clipboard()->text(), "#FF0000");
    // Copies the palette as CSS custom properties, numbered from 1.
    popup->_doCopyPalette(1);
    EXPECT_EQ(QApplication::clipboard()->text(), ":root {\n  --color-1: #FF0000;\n  --color-2: #808080;\n}");

    popup->savePalette();
    // The saved palettes are a JSON array stored under the same key removed at the start.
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
    // Previewing saved palette 0 shows its two colours until the preview ends.
    popup->_previewSaved(0);
    EXPECT_EQ(popup->shownColors().size(), 2u);
    popup->_endPreview();
    EXPECT_EQ(popup->shownColors(), std::vector<QString>{"#808080"});
    popup->_loadSaved(0);
    EXPECT_EQ(popup->lastPalette().size(), 2u);

    popup->exportPalettePng();
    QImageReader png(out.filePath("palette.png"));
    // The export is 600 x 160 pixels.
    EXPECT_EQ(png.size(), QSize(600, 160));

    // A click elsewhere in the window closes it.
    QTest::mouseClick(window.canvasView(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(popup->isVisible());
    popup->_deleteSaved(0);
    // With no entry, value_or("x") gives a string without the name, so a missing key also passes.
    EXPECT_FALSE(localStore().get("tinctora_palettes_v1").value_or("x").contains("Untitled"));
}

TEST_F(Panels, ASwatchUnderThePointerOutlivesTheSavedPaletteItPreviewedAndTakesTheClick)
{
    EditorState& s = window.state();
    // One saved palette of three colours, so a preview shows three swatches where the extracted
    // palette has two.
    localStore().set("tinctora_palettes_v1", R"([{"name":"Sea","colors":["#112233","#445566","#778899"],"ts":1}])");
    openPaletteOnRedAndGrey();
    PalettePopup* popup = window.palettePopup();
    ASSERT_TRUE(popup->isVisible());
    QCoreApplication::processEvents();
    auto* row = popup->findChild<QWidget*>("palette-saved-row");
    ASSERT_NE(row, nullptr);

    // Moves through the window system, as a hand moves: onto the row (its palette shows),
    // straight onto a swatch (the row's palette goes again), and a click there.
    QTest::mouseMove(popup->window(), row->mapTo(popup->window(), row->rect().center()));
    EXPECT_EQ(popup->shownColors().size(), 3u);
    // value(1) gives nullptr if fewer than two swatches show.
    QToolButton* swatch = shownSwatches(*popup).value(1);
    ASSERT_NE(swatch, nullptr);
    const QPoint onSwatch = swatch->mapTo(popup->window(), swatch->rect().center());
    QTest::mouseMove(popup->window(), onSwatch);
    // Leaving the row for a swatch ends the preview, and the swatch under the pointer keeps its
    // place to take the click.
    EXPECT_EQ(popup->shownColors(), (std::vector<QString>{"#ff0000", "#808080"}));
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(s.fgColor, "#808080");
    localStore().remove("tinctora_palettes_v1");
}

TEST_F(Panels, PickerDragsSetTheForegroundAndKeepTheHue)
{
    EditorState& s = window.state();
    auto* hue = window.findChild<QWidget*>("color-hue-strip");
    auto* box = window.findChild<QWidget*>("color-sb-box");
    ASSERT_TRUE(hue && box);
    // (A null point would mean the middle.)
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 1, 1));
    QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(hue->width() / 2, hue->height() / 2));
    EXPECT_NEAR(s.hue, 0.5, 0.01);
    const Rgb8 cyan = hexToRgb(s.fgColor.toStdString()).value_or(Rgb8{});
    EXPECT_LE(cyan.r, 8);
    EXPECT_GE(cyan.g, 245);
    EXPECT_GE(cyan.b, 245);
    // The left edge has no saturation, so the colour turns near-white grey while the stored hue
    // stays at 0.5.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(0, 1));
    const Rgb8 grey = hexToRgb(s.fgColor.toStdString()).value_or(Rgb8{});
    EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b && grey.r >= 240) << s.fgColor.toStdString();
    EXPECT_NEAR(s.hue, 0.5, 0.01);
    // The panel's own controls follow the change.
    EXPECT_EQ(window.findChild<QLineEdit*>("color-hex")->text(), s.fgColor.mid(1));
}

TEST_F(Panels, TypedNumbersClampToTheirRange)
{
    EditorState& s = window.state();
    window.tools().setTool("brush");
    struct Case {
        const char* box;
        const char* typed;
        int shown;
    };
    // Each box clamps to its range: opacity 150 shows as 100 and -20 as 0, brush size 1200 as
    // 1000, brush opacity 0 as 1, and green 300 as 255.
    for (const Case& c : {Case{"layer-opacity", "150", 100}, Case{"layer-opacity", "-20", 0},
                          Case{"opt-brush-size-num", "1200", 1000}, Case{"opt-brush-opacity-num", "0", 1},
                          Case{"opt-brush-hardness-num", "55", 55}, Case{"color-g-num", "300", 255}}) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        auto* box = window.findChild<QSpinBox*>(c.box);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->value(), c.shown);
    }
    EXPECT_EQ(s.layers[0].opacity, 0.0);
    // The size box holds 1000 while the brush reads the slider's upper end.
    EXPECT_EQ(getBrushSize(s), 500); // the slider's own end
    EXPECT_EQ(optionBoxValue(s, "opt-brush-size"), 1000);
    EXPECT_EQ(getBrushOpacity(s), 0.01);
    EXPECT_EQ(getBrushHardness(s), 0.55);
    // Green 255 shows as "ff" at characters 3 and 4 of the "#rrggbb" string.
    EXPECT_EQ(s.fgColor.mid(3, 2), "ff");
}

TEST_F(Panels, HexFieldTakesAPastedColourWithItsHash)
{
    auto* hex = window.findChild<QLineEdit*>("color-hex");
    ASSERT_NE(hex, nullptr);
    QApplication::clipboard()->setText("#A1B2C3");
    hex->setFocus();
    hex->selectAll();
    hex->paste();
    // The field keeps the pasted hash. Committing stores the colour in lower case.
    EXPECT_EQ(hex->text(), "#A1B2C3");
    QTest::keyClick(hex, Qt::Key_Return);
    EXPECT_EQ(window.state().fgColor, "#a1b2c3");
}

TEST_F(Panels, CollapsedLayersPanelIsItsHeaderAndGivesTheRoomAway)
{
    PanelDock* panel = window.panels()->panel("panel-layers");
    ASSERT_NE(panel, nullptr);
    auto* arrow = panel->titleBar()->findChild<QToolButton*>("panel-collapse");
    ASSERT_NE(arrow, nullptr);
    const int open = panel->height();
    QTest::mouseClick(arrow, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->isCollapsed());
    // Collapsed, the dock is no taller than its title bar plus 4 px. Reopened, it returns to its
    // recorded height.
    EXPECT_LE(panel->height(), panel->titleBar()->height() + 4);
    EXPECT_LT(panel->height(), open);
    QTest::mouseClick(arrow, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->isCollapsed());
    EXPECT_EQ(panel->height(), open);
}

TEST_F(Panels, RowNamesAreElidedWithinAFewHundredCharactersAndKeepTheMaskSuffix)
{
    const QFontMetrics fm(window.font());
    struct Case {
        QString name, suffix;
        int width;
    };
    const QString markup = R"(<img src="/etc/passwd">)";
    // These are ten million characters, a short name and a string of markup. Each is checked for
    // pixel width, kept suffix and a length of at most 310 characters.
    for (const Case& c : {Case{QString(10'000'000, QChar('w')), " [Mask]", 150}, Case{"Sky", " [Mask]", 150},
                          Case{markup, "", 400}}) {
        const QString shown = shownLayerName(c.name, c.suffix, fm, c.width);
        EXPECT_TRUE(shown.endsWith(c.suffix));
        EXPECT_LE(fm.horizontalAdvance(shown), c.width);
        EXPECT_LE(shown.size(), 310);
        if (c.name.size() < 30) {
            EXPECT_EQ(shown, c.name + c.suffix); // what fits shows as it is, markup included
        }
    }
}

TEST_F(Panels, LayerMenuOpensInsideTheWindow)
{
    const QRect win(100, 50, 800, 600); // right edge 899, bottom 649
    struct Case {
        QPoint at, expected;
    };
    // A menu 190 x 280 asked for at (880, 640) would pass the edges, so it moves to 8 px inside
    // them: 900 - 190 - 8 = 702 and 650 - 280 - 8 = 362. A point above and left of the window is
    // moved to its top-left corner.
    for (const Case& c : {Case{{300, 200}, {300, 200}}, Case{{880, 640}, {900 - 190 - 8, 650 - 280 - 8}},
                          Case{{50, 20}, {100, 50}}}) {
        EXPECT_EQ(menuPositionInside(win, c.at, QSize(190, 280)), c.expected);
    }
}

TEST_F(Panels, NamesShowAsPlainTextInNotificationsAndTabs)
{
    const QString name = R"(<img src="file:///etc/hosts"> & <b>bold</b>)";
    toast(window.state(), "Deleted " + name);
    Notification* line = window.notification();
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_EQ(line->text(), "Deleted " + name);
    // The '&' is doubled so the tab shows it instead of taking it as a mnemonic.
    EXPECT_EQ(tabTitle(name), QString::fromUtf8("\u25cf ") + R"(<img src="file:///etc/hosts"> && <b>bold</b>)");
    // A long name becomes the two-character marker, 120 characters of the name and one more
    // character.
    EXPECT_EQ(tabTitle(QString(5000, QChar('t'))).size(), 2 + 120 + 1);
}

TEST_F(Panels, FeatherDialogShowsItsWholeTitleAndRemembersTheRadius)
{
    EditorState& s = window.state();
    std::vector<int> shown;
    // Queues the dialog handling before the command runs, so it fires inside the modal loop. It
    // records the radius the dialog opened with, then either cancels or sets the given radius and
    // accepts.
    auto answer = [&shown](std::optional<int> radius) {
        QTimer::singleShot(0, [&shown, radius] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "modal-feather");
            EXPECT_GE(dialog->width(), dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + 100);
            auto* box = dialog->findChild<QSpinBox*>("feather-radius");
            ASSERT_NE(box, nullptr);
            shown.push_back(box->value());
            if (!radius) {
                dialog->reject();
                return;
            }
            box->setValue(*radius);
            dialog->accept();
        });
    };
    // Selects everything first, so feathering has a selection to act on.
    window.commands().run("selectAll");
    answer(12);
    window.commands().run("featherSelection");
    answer(std::nullopt);
    window.commands().run("featherSelection");
    answer(30);
    window.commands().run("featherSelection");
    answer(std::nullopt);
    window.commands().run("featherSelection");
    // The first dialog opens at 5 and 12 is accepted. The next opens at 12 and is cancelled, which
    // keeps 12. The third accepts 30, and the fourth opens showing it.
    EXPECT_EQ(shown, (std::vector<int>{5, 12, 12, 30}));
    ASSERT_TRUE(s.selection.has_value());
}

} // namespace
} // namespace tc
