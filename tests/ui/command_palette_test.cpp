/*
 * Drives a real MainWindow, started in editor mode, through key presses and mouse clicks to test
 * the command palette. Ctrl+K toggles the palette, typing filters the rows, and Enter or a click
 * runs the active entry once the palette has closed. The run label is saved as JSON under
 * "tc_cmd_recent" in the local store. The fixture builds DataDir before the window, since members
 * are built in declaration order, so each test starts with no recent commands.
 */
#include "core/editor_state.h"
#include "io/local_store.h"
#include "ui/command_palette.h"
#include "ui/canvas_view.h"
#include "ui/command_registry.h"
#include "ui/main_window.h"
#include "support/data_dir.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tc {
namespace {

// The data directory is set before the window opens, so the recent list starts empty.
using test::DataDir;

class Palette : public ::testing::Test {
protected:
    // The window must be shown and active and the canvas focused, so Ctrl+K reaches the window's
    // shortcut.
    Palette()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        window.canvasView()->setFocus();
    }
    // Keys go to the focused widget so they follow focus as it moves into the palette's input.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key(k), mods);
    }
    CommandPalette& palette() { return *window.commandPalette(); }
    QLineEdit* input() { return palette().findChild<QLineEdit*>("cmd-input"); }
    // Maps the active row through rows() to its entry; with no active row (-1) it gives null.
    const PaletteEntry* activeEntry()
    {
        const int row = palette().activeRow();
        return row < 0 ? nullptr : &palette().entries()[size_t(palette().rows()[size_t(row)].entry)];
    }
    // Opening waits until the input has focus, so later key clicks go into the query.
    void open()
    {
        key(Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(palette().isOpen());
        QTRY_COMPARE(QApplication::focusWidget(), input());
    }
    DataDir data;
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(Palette, ListsMenuItemsThenToolsThenExtrasOnce)
{
    // The list starts with File menu items. No Tools entry comes before Tool: Move, and extras
    // such as Zoom to Fit come after it.
    const auto list = paletteCommands(window.commands());
    auto at = [&](const QString& label) {
        return std::find_if(list.begin(), list.end(), [&](const PaletteEntry& e) { return e.label == label; });
    };
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().category, "File");
    EXPECT_EQ(list.front().icon, QString::fromUtf8("\U0001f4c4"));

    const auto move = at("Tool: Move");
    ASSERT_NE(move, list.end());
    EXPECT_EQ(move->shortcut, "V");
    EXPECT_EQ(move->category, "Tools");
    EXPECT_EQ(move->command, "tool:move");
    EXPECT_TRUE(std::all_of(list.begin(), move, [](const PaletteEntry& e) { return e.category != "Tools"; }));
    const auto patch = at(QString::fromUtf8("Tool: Patch Tool \u2014 drag selection to clone area"));
    ASSERT_NE(patch, list.end());
    EXPECT_TRUE(patch->shortcut.isEmpty());

    // The menu's entry stands; the extra with the same label and no shortcut is skipped.
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const PaletteEntry& e) { return e.label == "Toggle Rulers"; }), 1);
    EXPECT_EQ(at("Toggle Rulers")->icon, QString::fromUtf8("\U0001f441"));
    EXPECT_LT(at("Toggle Rulers"), move);
    const auto fit = at("Zoom to Fit");
    ASSERT_NE(fit, list.end());
    EXPECT_GT(fit, move);
    EXPECT_EQ(fit->shortcut, "Ctrl+0");
    EXPECT_EQ(at("Swap Colors")->shortcut, "X");
}

// Ctrl+K toggles; typing filters; Enter runs the command after the palette is gone and remembers
// it; a command the registry disables is greyed and does not run.
TEST_F(Palette, RunsTheChosenCommandAndRefusesADisabledOne)
{
    open();
    // The first opening has no recent commands, so no heading; a second Ctrl+K closes it.
    EXPECT_TRUE(palette().rows().front().heading.isEmpty()) << "no headings without recent commands";
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(palette().isOpen());

    open();
    QTest::keyClicks(input(), "tool: brush");
    ASSERT_NE(activeEntry(), nullptr);
    EXPECT_EQ(activeEntry()->label, "Tool: Brush");
    // Enter closes the palette. The tool changes afterwards, so QTRY waits for it, and the label
    // is stored as a one-item JSON list.
    key(Qt::Key_Return);
    EXPECT_FALSE(palette().isOpen());
    QTRY_COMPARE(window.state().tool, std::string("brush"));
    EXPECT_EQ(localStore().get("tc_cmd_recent").value_or(""), R"(["Tool: Brush"])");

    open();
    ASSERT_GE(palette().rows().size(), 2u);
    // The next opening lists the Recent heading first, then the command just run.
    EXPECT_EQ(palette().rows()[0].heading, "Recent");
    EXPECT_EQ(palette().entries()[size_t(palette().rows()[1].entry)].label, "Tool: Brush");
    key(Qt::Key_Escape);
    EXPECT_FALSE(palette().isOpen());

    // A menu command registered while the editor runs is listed at the next opening.
    bool enabled = false;
    int runs = 0;
    // The enable check reads `enabled`, so the test can turn the command on later.
    window.commands().add(Command{"openFxSheet", "Effect Presets\u2026", [&runs] { ++runs; }, [&enabled] { return enabled; }});
    open();
    QTest::keyClicks(input(), "effect presets");
    ASSERT_NE(activeEntry(), nullptr);
    EXPECT_EQ(activeEntry()->command, "openFxSheet");
    auto* list = palette().findChild<QListWidget*>("cmd-results");
    // A disabled row's widget is greyed. Neither Enter nor a click runs it, and the palette stays
    // open.
    EXPECT_FALSE(list->itemWidget(list->item(palette().activeRow()))->isEnabled());
    key(Qt::Key_Return);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(palette().activeRow())).center());
    QApplication::processEvents();
    EXPECT_TRUE(palette().isOpen());
    EXPECT_EQ(runs, 0);

    enabled = true;
    // Typing a space rebuilds the rows, so the enable check runs again. The query matches as
    // before because it is trimmed.
    QTest::keyClicks(input(), " ");
    EXPECT_TRUE(list->itemWidget(list->item(palette().activeRow()))->isEnabled());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(palette().activeRow())).center());
    EXPECT_FALSE(palette().isOpen());
    // Right after the click closes the palette the count is still 0; QTRY_COMPARE waits until the
    // command runs once.
    EXPECT_EQ(runs, 0) << "runs once the palette has closed";
    QTRY_COMPARE(runs, 1);
}

TEST_F(Palette, ArrowsStopAtTheEndsAndABackdropClickCloses)
{
    open();
    QTest::keyClicks(input(), "tool: b");
    const int first = palette().activeRow();
    // Up at the first row and Down past the last row both stay put.
    key(Qt::Key_Up);
    EXPECT_EQ(palette().activeRow(), first);
    for (int i = 0; i < 40; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(palette().activeRow(), int(palette().rows().size()) - 1);
    // A click at (5, 5) on the palette widget lands on the backdrop around the panel and closes
    // it.
    QTest::mouseClick(&palette(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(palette().isOpen());
}

} // namespace
} // namespace tc
