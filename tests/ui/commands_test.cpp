/*
 * GoogleTest cases that drive a shown MainWindow through keys, clicks and the command registry,
 * and check that labels, menu entries, buttons and key bindings all reach the same commands. The
 * Commands fixture builds the window in editor mode, waits until it is active and gives the canvas
 * focus, so key() lands wherever a user's typing would go. Each test acts through the interface
 * and reads the result back from EditorState, the registry or the notification text. menuEntry
 * emits aboutToShow before handing back an entry, so the entry is read as it would look with its
 * menu open.
 */
#include "core/color.h"
#include "core/editor_state.h"
#include "selection/selection_ops.h"
#include "tools/tool.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "ui/canvas_view.h"
#include "ui/command_registry.h"
#include "ui/key_map.h"
#include "ui/main_window.h"
#include "ui/menu_spec.h"
#include "ui/notification.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tc {
namespace {

class Commands : public ::testing::Test {
protected:
    Commands()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        window.canvasView()->setFocus();
    }
    // Looks the child up by object name anywhere under the window. A miss records a failure that
    // names the object, but the function still returns null, so callers must not count on a
    // non-null result.
    template <class T = QWidget>
    T* find(const QString& name)
    {
        T* w = window.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // A key as the user types it: to whatever has the focus.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        // Falls back to the canvas when nothing has focus, because QTest::keyClick needs a target
        // widget.
        QTest::keyClick(focus ? focus : window.canvasView(), Qt::Key(k), mods);
    }
    // The menu-bar entry of a command, as it shows when its menu opens.
    QAction* menuEntry(const QString& id)
    {
        // Searches every QMenu under the menu bar for an action named "menu-" plus the command id.
        // The menu holding it gets aboutToShow before the action is returned. Null means no menu
        // lists the command, and callers then skip the menu check.
        for (QMenu* m : window.menuBar()->findChildren<QMenu*>())
            if (QAction* a = m->findChild<QAction*>("menu-" + id)) {
                emit m->aboutToShow();
                return a;
            }
        return nullptr;
    }
    // Fills in only the document coordinates, which lets tests feed tool presses directly instead
    // of through the canvas widget.
    PointerEvent at(double x, double y)
    {
        PointerEvent e;
        e.docX = x;
        e.docY = y;
        return e;
    }
    MainWindow window{MainWindow::Start::Editor};
};

// One table gives both the label and the key: every label shown is the key that runs the
// command, menus show the same labels, and no key runs two commands.
TEST_F(Commands, EveryShortcutLabelIsTheKeyThatRunsItsCommand)
{
    // Counts the commands that have a label, so the final check catches a key table that lost most
    // of its entries.
    int labelled = 0;
    for (const Command* c : window.commands().all()) {
        const QString label = shortcutLabel(c->id);
        if (label.isEmpty())
            continue;
        ++labelled;
        // Parses the label in PortableText form and takes its first chord. For example,
        // "Ctrl+Shift+Z" yields the key Z with Control and Shift.
        const QKeyCombination keys = QKeySequence::fromString(label, QKeySequence::PortableText)[0];
        const QKeyEvent press(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
        // An empty optional becomes "none", so a key that runs nothing still shows up readably in
        // the failure.
        EXPECT_EQ(commandForKey(press).value_or("none"), c->id) << label.toStdString();
        if (QAction* a = menuEntry(c->id)) {
            // Menu text carries the shortcut after a tab, so section 1 of "Undo\tCtrl+Z" is
            // "Ctrl+Z".
            EXPECT_EQ(a->text().section('\t', 1), label) << c->id.toStdString();
        }
    }
    EXPECT_GT(labelled, 30);

    // Pins a sample of exact labels, so a changed key shows up here and not only through the round
    // trip above.
    const std::pair<const char*, const char*> labels[] = {
        {"undo", "Ctrl+Z"},   {"redo", "Ctrl+Shift+Z"},  {"zoomIn", "Ctrl++"},          {"zoomOut", "Ctrl+-"},
        {"zoomFit", "Ctrl+0"}, {"fillSelection", "Shift+F5"}, {"clearSelection", "Ctrl+D"}, {"tool:brush", "B"},
        {"swapColors", "X"},  {"addLayer", "Ctrl+Shift+N"}, {"openMenuBar", "F10"},
    };
    for (auto [id, label] : labels)
        EXPECT_EQ(shortcutLabel(id), label) << id;

    // Pairwise check over every binding: the same keys may appear twice only when both name the
    // same command.
    const auto& bindings = keyBindings();
    for (size_t i = 0; i < bindings.size(); ++i)
        for (size_t j = i + 1; j < bindings.size(); ++j)
            if (bindings[i].keys == bindings[j].keys) {
                EXPECT_EQ(bindings[i].command, bindings[j].command) << bindings[i].command.toStdString();
            }
}

TEST_F(Commands, CommandsThatCannotRunAreGreyedOutAndTheirKeysDoNothing)
{
    EditorState& s = window.state();
    struct Case {
        const char* command;
        bool enabled;
    };
    // Checks each command against the registry and, where it has one, against its menu entry.
    // `when` names the stage in failure messages.
    const auto expect = [this](std::initializer_list<Case> cases, const char* when) {
        for (const Case& c : cases) {
            EXPECT_EQ(window.commands().isEnabled(c.command), c.enabled) << c.command << " " << when;
            if (QAction* a = menuEntry(c.command)) {
                EXPECT_EQ(a->isEnabled(), c.enabled) << c.command << " in the menu " << when;
            }
        }
    };
    auto* undoButton = find<QToolButton>("btn-undo");
    auto* redoButton = find<QToolButton>("btn-redo");

    expect({{"undo", false}, {"redo", false}, {"clearSelection", false}, {"invertSelection", false},
            {"featherSelection", false}, {"mergeDown", false}, {"deleteLayer", false}, {"deleteLayerMask", false},
            {"closeActiveTab", false}, {"addLayer", true}, {"selectAll", true}, {"zoomIn", true}},
           "on a new one-layer document");
    EXPECT_FALSE(undoButton->isEnabled());
    EXPECT_FALSE(redoButton->isEnabled());
    // Ctrl+E on the only layer must change nothing and must not raise the "No layer below"
    // notification.
    key(Qt::Key_E, Qt::ControlModifier); // Merge Down with nothing below
    EXPECT_EQ(s.layers.size(), 1u);
    EXPECT_NE(window.notification()->text(), "No layer below");
    // A click on the greyed undo button must leave the history length as it was.
    const auto entries = s.history.size();
    QTest::mouseClick(undoButton, Qt::LeftButton);
    EXPECT_EQ(s.history.size(), entries);

    // One new layer gives one history entry, which enables undo and gives mergeDown a layer below.
    window.commands().run("addLayer");
    expect({{"undo", true}, {"redo", false}, {"mergeDown", true}, {"deleteLayer", true}}, "after New Layer");
    EXPECT_TRUE(undoButton->isEnabled());
    QTest::mouseClick(undoButton, Qt::LeftButton);
    EXPECT_EQ(s.layers.size(), 1u);
    expect({{"undo", false}, {"redo", true}}, "after Undo");
    EXPECT_TRUE(redoButton->isEnabled());

    // A stroke records its entry at the release, inside the gesture.
    window.tools().setTool("brush");
    setFgColor(s, "#ff0000");
    CanvasView* view = window.canvasView();
    const QPoint centre = view->rect().center();
    // Press, a 40 px move right, and release on the canvas make a single brush stroke, and its
    // entry must be the newest one.
    QTest::mousePress(view, Qt::LeftButton, {}, centre);
    QTest::mouseMove(view, centre + QPoint(40, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, centre + QPoint(40, 0));
    ASSERT_EQ(s.history.back().label, "Brush");
    EXPECT_TRUE(undoButton->isEnabled());
    // A fresh entry after an undo leaves nothing to redo, so redo is greyed again.
    EXPECT_FALSE(redoButton->isEnabled());

    selectAll(s);
    expect({{"clearSelection", true}, {"invertSelection", true}, {"featherSelection", true}}, "with a selection");

    // After leaving for the welcome screen, document commands turn off while newDoc and openFile
    // stay on.
    window.commands().run("backToLanding");
    expect({{"zoomIn", false}, {"addLayer", false}, {"selectAll", false}, {"newDoc", true}, {"openFile", true}},
           "on the welcome screen");
}

// The buttons beside the menus, in the status bar, the toolbar and the tab bar run the same
// commands as the menus and keys.
TEST_F(Commands, ButtonsAndKeysRunTheSameCommands)
{
    EditorState& s = window.state();
    setFgColor(s, "#112233");
    setBgColor(s, "#445566");
    // The button and plain X each swap foreground and background, so each check expects the other
    // colour from the one before.
    QTest::mouseClick(find<QToolButton>("swap-colors"), Qt::LeftButton);
    EXPECT_EQ(s.fgColor, "#445566");
    key(Qt::Key_X);
    EXPECT_EQ(s.fgColor, "#112233");
    key(Qt::Key_X, Qt::ShiftModifier);
    EXPECT_EQ(s.fgColor, "#445566");
    // Control changes which command X runs, so the foreground must keep its last value.
    key(Qt::Key_X, Qt::ControlModifier); // Cut, not a swap
    EXPECT_EQ(s.fgColor, "#445566");
    EXPECT_EQ(find<QToolButton>("swap-colors")->toolTip(), "Swap colors (X)");

    QTest::mouseClick(find<QToolButton>("tool-brush"), Qt::LeftButton);
    EXPECT_EQ(s.tool, "brush");
    const double size = optionValue(s, "opt-brush-size");
    // ] must raise the brush size option, which is read before and after.
    key(Qt::Key_BracketRight);
    EXPECT_GT(optionValue(s, "opt-brush-size"), size);

    const size_t tabs = s.projects.size();
    // A new tab adds one project and selects the move tool. Ctrl+W then closes it, back to the
    // earlier count.
    QTest::mouseClick(find<QToolButton>("tab-new"), Qt::LeftButton);
    EXPECT_EQ(s.projects.size(), tabs + 1);
    EXPECT_EQ(s.tool, "move");
    EXPECT_TRUE(window.commands().isEnabled("closeActiveTab"));
    key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(s.projects.size(), tabs);

    // Tooltips show the command name followed by its shortcut label in parentheses.
    EXPECT_EQ(find<QToolButton>("status-zoom-in")->toolTip(), "Zoom In (Ctrl++)");
    EXPECT_EQ(find<QToolButton>("btn-redo")->toolTip(), "Redo (Ctrl+Shift+Z)");
}

// Escape and Enter go to the current tool first: the polygon in progress is dropped or closed,
// and only an Escape the tool does not use deselects.
TEST_F(Commands, EscapeAndEnterReachTheToolBeforeTheShortcuts)
{
    EditorState& s = window.state();
    selectAll(s);
    window.tools().setTool("lasso-poly");
    // Three presses place three polygon points without closing the shape.
    for (QPointF p : {QPointF(100, 100), QPointF(300, 100), QPointF(300, 300)})
        window.tools().press(at(p.x(), p.y()));
    // The first Escape only drops the points, so the rectangle from selectAll survives. The second
    // finds no polygon and deselects.
    key(Qt::Key_Escape);
    EXPECT_TRUE(s.lassoPoints.empty());
    ASSERT_TRUE(s.selection);
    EXPECT_EQ(s.selection->type, Selection::Type::Rect);
    key(Qt::Key_Escape);
    EXPECT_FALSE(s.selection);

    for (QPointF p : {QPointF(100, 100), QPointF(300, 100), QPointF(300, 300)})
        window.tools().press(at(p.x(), p.y()));
    // Return closes the three points into a lasso selection and empties the point list.
    key(Qt::Key_Return);
    ASSERT_TRUE(s.selection);
    EXPECT_EQ(s.selection->type, Selection::Type::Lasso);
    EXPECT_TRUE(s.lassoPoints.empty());
}

// After Enter or Escape in a field of the editor, tool keys, the size keys and Delete work again
// without a click on the canvas.
TEST_F(Commands, EnterOrEscapeInAFieldHandsTheKeysBackToTheEditor)
{
    EditorState& s = window.state();
    const struct {
        const char* field;
        const char* typed;
        int finish;
    } cases[] = {
        {"color-hex", "ff0000", Qt::Key_Return},
        {"color-hex", "00ff00", Qt::Key_Escape},
        {"opt-brush-size-num", "40", Qt::Key_Return},
        {"opt-brush-size-num", "50", Qt::Key_Escape},
    };
    for (const auto& c : cases) {
        window.tools().setTool("brush");
        QWidget* field = find(c.field);
        field->setFocus();
        // Ctrl+A selects the field's text, so the typed value replaces it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, c.typed);
        // While the field has focus, E is text, so the tool must stay brush.
        key(Qt::Key_E); // a letter typed into the field
        EXPECT_EQ(s.tool, "brush") << c.field;
        key(c.finish);
        // Lets queued focus changes finish before the focus is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), window.canvasView()) << c.field;
        key(Qt::Key_E);
        EXPECT_EQ(s.tool, "eraser") << c.field;
        const double size = optionValue(s, "opt-brush-size");
        // [ must lower the brush size option, compared with the value read just before.
        key(Qt::Key_BracketLeft);
        EXPECT_LT(optionValue(s, "opt-brush-size"), size) << c.field;
    }
    selectAll(s);
    // With everything selected, Delete must change the pixel at (10,10) of the first layer. Only
    // the inequality is checked.
    const uint32_t before = s.layers[0].canvas.pixel(10, 10);
    key(Qt::Key_Delete);
    EXPECT_NE(s.layers[0].canvas.pixel(10, 10), before);
}

TEST_F(Commands, MenusOpenFromTheKeyboard)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* menu;
    };
    // Alt+E and Alt+S open their own menus, and F10 opens the File menu. Each opened popup is
    // found through activePopupWidget.
    for (const Case& c : {Case{Qt::Key_E, Qt::AltModifier, "menu-Edit"}, Case{Qt::Key_S, Qt::AltModifier, "menu-Select"},
                          Case{Qt::Key_F10, Qt::NoModifier, "menu-File"}}) {
        window.canvasView()->setFocus();
        key(c.key, c.mods);
        QCoreApplication::processEvents();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << c.menu;
        EXPECT_EQ(menu->objectName(), c.menu);
        // Closing the popup and processing events lets the next case start with no popup open.
        menu->close();
        QCoreApplication::processEvents();
    }
    // F10 works from a field too.
    find("color-hex")->setFocus();
    // Only the presence of a popup is checked here, not which menu opened.
    key(Qt::Key_F10);
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QApplication::activePopupWidget()->close();
}

TEST_F(Commands, TheListingHasOneLinePerCommandWithItsMenuPathLabelAndShortcut)
{
    // Empty lines are dropped, leaving one line expected per registered command.
    const QStringList lines = commandListing(window.commands()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), qsizetype(window.commands().all().size()));
    // Four columns (id, menu paths, label, shortcut) give three tabs. Empty columns keep their
    // tabs, as the moveLayerUp line shows.
    for (const QString& line : lines)
        EXPECT_EQ(line.count('\t'), 3) << line.toStdString();
    // selectAll lists two menu paths joined by "; ", while commands outside the menus have an
    // empty path column.
    for (const char* expected : {"undo\tEdit > Undo\tUndo\tCtrl+Z",
                                 "selectAll\tEdit > Select All; Select > All\tSelect All\tCtrl+A",
                                 "tool:select-rect\t\tRectangular Select\tM", "moveLayerUp\t\tMove Up\t"})
        EXPECT_TRUE(lines.contains(expected)) << expected;
}

} // namespace
} // namespace tc
