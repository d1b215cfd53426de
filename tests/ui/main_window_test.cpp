/*
 * Drives the editor's main window from outside, as a user would, and checks the visible result.
 * Each test gets a fresh window from the `Window` fixture, which shows it and waits until it is on
 * screen before the test body runs. Input goes through QTest clicks and key presses, or through
 * hand-built events sent to the canvas view. Results are read back from the shared `EditorState`
 * (zoom, pan, tool, layers, history) and from child widgets found by object name. Tests that open
 * a modal dialog queue a zero-delay timer before the command runs, because the command does not
 * return until the dialog closes.
 */
#include "core/document.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "tools/tool_options.h"
#include "tools/tool_controller.h"
#include "ui/canvas_view.h"
#include "ui/main_window.h"
#include "ui/menu_spec.h"
#include "ui/notification.h"
#include "ui/task_runner.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace tc {
namespace {

class Window : public ::testing::Test {
protected:
    Window()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Looks up a child by object name. A missing child is recorded as a non-fatal failure naming
    // it, so the test goes on and gets nullptr.
    template <class T = QWidget>
    T* find(const char* name)
    {
        T* w = window.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget* target = nullptr)
    {
        // Keys go to the canvas view unless a target is given, so editor shortcuts are tested
        // where the user's keyboard focus normally sits.
        QTest::keyClick(target ? target : window.canvasView(), Qt::Key(k), mods);
    }
    // Member initialisation runs before the constructor body, so the window already exists when
    // the fixture shows it.
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(Window, OpensAtItsSizeWithItsTitleAndMinimum)
{
    EXPECT_EQ(window.objectName(), "main");
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Tinctora \u2014 Image Editor"));
    // 1400 x 900 is the opening size. Resizing to 300 x 200 is then held at the 800 x 600 minimum.
    EXPECT_EQ(window.size(), QSize(1400, 900));
    EXPECT_EQ(window.minimumSize(), QSize(800, 600));
    window.resize(300, 200);
    EXPECT_EQ(window.size(), QSize(800, 600));
    // Until the welcome screen exists the editor starts on a blank 1200 x 800 document.
    EXPECT_EQ(window.state().docW, 1200);
    EXPECT_EQ(find<QLabel>("status-dims")->text(), QString::fromUtf8("1200 \u00d7 800"));
}

TEST_F(Window, MenusListTheirEntriesInOrderWithoutStraySeparators)
{
    // Direct children only, so each top-level menu is checked once.
    const auto menus = window.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    QStringList titles;
    for (QAction* a : window.menuBar()->actions())
        if (a->isVisible())
            titles << a->text().remove('&');
    // Only the first two visible titles are fixed. Later menus may be hidden or reordered without
    // failing this check.
    EXPECT_EQ(titles.mid(0, 2), (QStringList{"File", "Edit"}));
    for (QMenu* m : menus) {
        // In these labels a separator appears as an em dash. The checks below forbid a dash at
        // either end and two dashes in a row.
        const auto labels = menuLabels(m);
        if (labels.empty())
            continue;
        EXPECT_NE(labels.front(), QString::fromUtf8("\u2014")) << m->title().toStdString();
        EXPECT_NE(labels.back(), QString::fromUtf8("\u2014")) << m->title().toStdString();
        for (size_t i = 1; i < labels.size(); ++i)
            EXPECT_FALSE(labels[i] == labels[i - 1] && labels[i] == QString::fromUtf8("\u2014"));
    }
    auto* view = window.menuBar()->findChild<QMenu*>("menu-View");
    ASSERT_NE(view, nullptr);
    const auto labels = menuLabels(view);
    const std::vector<QString> expected{"Zoom In", "Zoom Out", "Fit to Screen", "100%", QString::fromUtf8("\u2014"),
                                        "Toggle Rulers", "Toggle Grid", "Toggle Snap to Guides", "Clear Guides"};
    ASSERT_GE(labels.size(), expected.size());
    // Only the leading entries are compared, so the View menu may carry further entries after
    // these.
    EXPECT_EQ(std::vector<QString>(labels.begin(), labels.begin() + long(expected.size())), expected);
    // Shortcut labels sit at the right of the entries.
    EXPECT_TRUE(view->actions().front()->text().endsWith("\tCtrl++"));
    // A caption always heads an entry.
    for (QMenu* m : menus) {
        const auto actions = m->actions();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (actions[i]->objectName() != "menu-caption")
                continue;
            // A caption in last place has nothing to head, so the test stops for that menu.
            ASSERT_LT(i + 1, actions.size()) << m->title().toStdString();
            EXPECT_FALSE(actions[i + 1]->isSeparator() || actions[i + 1]->objectName() == "menu-caption")
                << actions[i]->text().toStdString();
        }
    }
}

TEST_F(Window, NotificationShowsTheLatestMessageForItsFullTime)
{
    Notification* toastLine = window.notification();
    toast(window.state(), "First");
    EXPECT_TRUE(toastLine->isVisible());
    EXPECT_EQ(toastLine->text(), "First");
    auto* timer = toastLine->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    // The message stays up for 2500 ms. After the 300 ms wait, a timer left running would have
    // about 2200 ms left. More than 2300 ms proves the second message restarted it.
    EXPECT_EQ(timer->interval(), 2500);
    QTest::qWait(300);
    toast(window.state(), "Second");
    EXPECT_EQ(toastLine->text(), "Second");
    EXPECT_GT(timer->remainingTime(), 2300); // restarted by the newer message
    // The notification lets mouse input through to whatever lies beneath it.
    EXPECT_TRUE(toastLine->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(Window, StatusBarZoomButtonsAndKeys)
{
    EditorState& s = window.state();
    s.zoom = 1;
    // Recomputes the view transform after zoom is set directly, so the buttons step from a known
    // 1.0.
    updateTransform(s);
    QTest::mouseClick(find<QToolButton>("status-zoom-in"), Qt::LeftButton);
    // One zoom-in step from 1.0 gives 1.25, and one step out returns to 1.0.
    EXPECT_DOUBLE_EQ(s.zoom, 1.25);
    EXPECT_EQ(find<QLabel>("status-zoom")->text(), "125%");
    QTest::mouseClick(find<QToolButton>("status-zoom-out"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(s.zoom, 1.0);
    key(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(s.zoom, 1.25);
    key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(s.zoom, 1.0);
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_LT(s.zoom, 1.0); // fits the 1200 x 800 document into the smaller canvas area
}

TEST_F(Window, SpacePansAndReachesNoTool)
{
    EditorState& s = window.state();
    window.tools().setTool("zoom");
    const double zoom = s.zoom;
    CanvasView* view = window.canvasView();
    view->setFocus();
    QTest::keyPress(view, Qt::Key_Space);
    EXPECT_TRUE(view->isSpacePanning());
    const double panX = s.panX;
    const auto entries = s.history.size();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(view, QPoint(260, 230));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(260, 230));
    // The drag from x 200 to x 260 pans by exactly the 60 pixels moved.
    EXPECT_DOUBLE_EQ(s.panX, panX + 60);
    EXPECT_DOUBLE_EQ(s.zoom, zoom); // the zoom tool never saw the press
    EXPECT_EQ(s.history.size(), entries);
    // Releasing the mouse with Space still held and dragging again pans again.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(view, QPoint(90, 100));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(90, 100));
    // The second drag moves from 100 to 90, that is -10, so the pan totals 60 - 10 = 50 from the
    // start.
    EXPECT_DOUBLE_EQ(s.panX, panX + 50);
    QTest::keyRelease(view, Qt::Key_Space);
    EXPECT_FALSE(view->isSpacePanning());
}

TEST_F(Window, ToolKeysTakeShiftButNeverCtrlOrAltOrTextFields)
{
    EditorState& s = window.state();
    window.tools().setTool("move");
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* tool;
    };
    // Bare keys and Shift+key select tools. With Ctrl or Alt held, the tool stays at "move".
    const Case cases[] = {
        {Qt::Key_Z, Qt::NoModifier, "zoom"},
        {Qt::Key_V, Qt::ShiftModifier, "move"},
        {Qt::Key_H, Qt::ControlModifier, "move"},
        {Qt::Key_H, Qt::AltModifier, "move"},
        {Qt::Key_H, Qt::NoModifier, "hand"},
    };
    for (const auto& c : cases) {
        key(c.key, c.mods);
        EXPECT_EQ(s.tool, c.tool) << c.key;
    }
    window.tools().setTool("move");
    auto* hex = find<QLineEdit>("color-hex");
    hex->setFocus();
    hex->selectAll();
    // The key goes into the field as text instead of switching to the zoom tool. Selecting all
    // first makes the field read exactly "b".
    QTest::keyClicks(hex, "b");
    EXPECT_EQ(s.tool, "move");
    EXPECT_EQ(hex->text(), "b");
    // A drop-down list keeps its keys too.
    auto* blend = find<QComboBox>("layer-blend");
    blend->setFocus();
    QTest::keyClick(blend, Qt::Key_Z);
    EXPECT_EQ(s.tool, "move");
    // A click on a history step leaves the keyboard with the editor.
    window.canvasView()->setFocus();
    auto* history = find<QListWidget>("history-list");
    // Clicks the centre of the first history row.
    QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, history->visualItemRect(history->item(0)).center());
    EXPECT_NE(QApplication::focusWidget(), history);
}

TEST_F(Window, AltWheelSizesPaintingToolsAndZoomsWithOthers)
{
    EditorState& s = window.state();
    CanvasView* view = window.canvasView();
    const auto wheel = [view](Qt::KeyboardModifiers mods) {
        const QPointF at(300, 300);
        // An angle delta of (0, 120) is one notch of the wheel turned away from the user.
        QWheelEvent e(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
    };
    window.tools().setTool("brush");
    const double zoom = s.zoom, size = optionValue(s, "opt-brush-size");
    wheel(Qt::AltModifier);
    // Alt+wheel grows the brush by a tenth of its size, rounded and at least 1. From 20 it goes to
    // 22; from 4 it goes to 5.
    EXPECT_EQ(optionValue(s, "opt-brush-size"), size + std::max(1.0, std::round(size * 0.1)));
    EXPECT_DOUBLE_EQ(s.zoom, zoom);
    window.tools().setTool("move");
    wheel(Qt::AltModifier);
    // With a non-painting tool the same gesture zooms instead.
    EXPECT_GT(s.zoom, zoom);
}

TEST_F(Window, BrushPresetButtonsSetSizeOpacityAndHardness)
{
    EditorState& s = window.state();
    window.tools().setTool("brush");
    find<QPushButton>("brush-preset-30S")->click();
    EXPECT_EQ(optionValue(s, "opt-brush-size"), 30);
    EXPECT_EQ(optionValue(s, "opt-brush-opacity"), 80);
    EXPECT_EQ(optionValue(s, "opt-brush-hardness"), 50);
    EXPECT_EQ(find<QPushButton>("brush-preset-2H")->toolTip(), "Hard 2px");
}

TEST_F(Window, DoubleClickWithTheMoveToolOpensASmartObjectsSource)
{
    EditorState& s = window.state();
    // Converts the active layer, index 0, so the double-click below lands on a smart object.
    convertToSmartObject(s);
    ASSERT_TRUE(s.layers[0].isSmartObject);
    window.tools().setTool("move");
    QTest::mouseDClick(window.canvasView(), Qt::LeftButton, {}, window.canvasView()->rect().center());
    // The source opens as a new project that becomes the active tab. Its name is a marker, the
    // layer's name and " (Source)".
    EXPECT_EQ(s.projects[size_t(s.activeTabIdx)].name, QString::fromUtf8("◈ ") + s.projects[0].layers[0].name + " (Source)");
    EXPECT_EQ(s.history.back().label, "Edit Smart Object");
}

TEST_F(Window, UndoRedoAndNewDocumentThroughTheRegistry)
{
    EditorState& s = window.state();
    // Runs the command by its registry id. Ctrl+Z and Ctrl+Shift+Z then undo and redo it.
    window.commands().run("addLayer");
    EXPECT_EQ(s.layers.size(), 2u);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.layers.size(), 1u);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.layers.size(), 2u);
    // Queued before "newDoc" runs, because the command blocks in the dialog's own event loop and
    // this timer fires inside it. If no modal dialog is up by then, the lambda does nothing.
    QTimer::singleShot(0, [this] {
        if (auto* dialog = QApplication::activeModalWidget()) {
            dialog->findChild<QLineEdit*>("new-width")->setText("0");
            dialog->findChild<QPushButton*>("new-create")->click();
        }
    });
    window.commands().run("newDoc");
    // Waits for queued work from the command before the new document's size is read.
    window.tasks().waitForIdle();
    EXPECT_EQ(s.docW, 1200); // a width of 0 falls back to 1200
    // Only the width was changed in the dialog, so the height keeps what the dialog held.
    EXPECT_EQ(s.docH, 1080);
    EXPECT_EQ(s.projects.back().name, "Untitled 2");
}

} // namespace
} // namespace tc
