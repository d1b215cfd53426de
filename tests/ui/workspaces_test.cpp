/*
 * Tests the side column of dockable panels and the Workspaces that save, load, reset and delete
 * panel arrangements. The Docks fixture installs recording hooks on the state so tests can read
 * toasts, prompts and name proposals, and queue answers to prompts. It builds nine panels with
 * label bodies and set collapsed flags, shows the column, and removes the hooks on destruction. A
 * Workspaces object reads and writes its records through localStore under kStoreKey. So a second
 * instance built on the same state and column sees what the first saved.
 */
#include "core/editor_state.h"
#include "io/local_store.h"
#include "support/data_dir.h"
#include "support/recording_hooks.h"
#include "ui/panel_dock.h"
#include "ui/workspace_menu.h"
#include "ui/workspaces.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::DataDir;

// The nine panels of the side column with stand-in bodies, as the editor arranges them at start.
class Docks : public ::testing::Test {
protected:
    Docks()
    {
        setHooks(state, &hooks);
        // Navigator, histogram, channels, comps and filters start collapsed; the four in between
        // start expanded.
        const std::pair<const char*, bool> panels[] = {
            {"panel-nav", true},       {"panel-histogram", true}, {"panel-color", false},
            {"panel-layers", false},   {"panel-fx", false},       {"panel-history", false},
            {"panel-channels", true},  {"panel-comps", true},     {"panel-ndfilters", true},
        };
        for (auto [id, collapsed] : panels) {
            auto* body = new QLabel(id);
            body->setMinimumHeight(60);
            column.addPanel({id, id, body, collapsed, false, 1});
        }
        // A fixed on-screen geometry keeps drag offsets and detach positions predictable.
        column.setGeometry(40, 40, 280, 700);
        column.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&column));
    }
    ~Docks() override { setHooks(state, nullptr); }
    PanelDock* panel(const char* id) { return column.panel(id); }
    // A press on the title bar, one move by `d` and the release there.
    void dragTitle(PanelDock* p, QPoint d)
    {
        QWidget* bar = p->titleBar();
        const QPoint at(bar->width() / 2, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, at);
        QTest::mouseMove(bar, at + d);
        // The move carries the offset d, while the release is given at the press point mapped
        // through the title bar, so the drag is judged on the move alone.
        QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(p->titleBar()->mapToGlobal(at)));
    }

    DataDir data;
    EditorState state;
    test::RecordingHooks hooks;
    PanelColumn column;
};

TEST_F(Docks, ATitleDragDetachesOnlyPastFifteenPixelsAndOtherwiseActsAsAClick)
{
    struct Case {
        QPoint drag;
        bool detaches;
    };
    // Each axis is checked on its own: (15, -15) is about 21 pixels long yet does not detach,
    // while 16 on either axis does.
    for (const Case c : {Case{{10, 0}, false}, Case{{15, -15}, false}, Case{{16, 0}, true}, Case{{0, -16}, true}}) {
        SCOPED_TRACE(std::to_string(c.drag.x()) + "," + std::to_string(c.drag.y()));
        PanelDock* layers = panel("panel-layers");
        const QPoint before = layers->mapToGlobal(QPoint(0, 0));
        dragTitle(layers, c.drag);
        EXPECT_EQ(layers->isDetached(), c.detaches);
        // A drag that moved the panel leaves it expanded; a short one was a click.
        EXPECT_EQ(layers->isCollapsed(), !c.detaches);
        if (c.detaches) {
            // A detached panel moves by exactly the drag offset and shows its dock button.
            EXPECT_EQ(layers->pos(), before + c.drag);
            EXPECT_TRUE(layers->titleBar()->findChild<QToolButton*>("panel-dock")->isVisible());
        }
        // Docking back and expanding reset the panel for the next case.
        layers->dockBack();
        layers->setCollapsed(false);
    }
}

TEST_F(Docks, CollapsingKeepsTheTitleBarAndTheDockButtonDocksBack)
{
    PanelDock* history = panel("panel-history");
    const int open = history->height();
    QTest::mouseClick(history->titleBar()->findChild<QToolButton*>("panel-collapse"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(history->isCollapsed());
    // Collapsed, the panel is no taller than its title bar plus 2 pixels.
    EXPECT_LE(history->height(), history->titleBar()->height() + 2);
    EXPECT_LT(history->height(), open);

    // Floating, it is 220 to 350 pixels wide whatever the column's width was.
    column.resize(500, 700);
    QCoreApplication::processEvents();
    PanelDock* layers = panel("panel-layers");
    layers->detachAt(QPoint(60, 60));
    EXPECT_TRUE(layers->isWindow());
    EXPECT_GE(layers->width(), PanelDock::kMinFloatingWidth);
    EXPECT_LE(layers->width(), PanelDock::kMaxFloatingWidth);
    auto* dock = layers->titleBar()->findChild<QToolButton*>("panel-dock");
    EXPECT_EQ(dock->toolTip(), "Dock panel");
    QTest::mouseClick(dock, Qt::LeftButton);
    EXPECT_FALSE(layers->isDetached());
    // Docking returns the panel to the column as its parent and hides the dock button again.
    EXPECT_EQ(layers->parentWidget(), &column);
    EXPECT_FALSE(dock->isVisible());
}

TEST_F(Docks, RetouchingSelectsTheBrushAndItsPanelsAndEveryBuiltInDocksFloatingOnes)
{
    Workspaces ws(state, column);
    for (const BuiltInWorkspace& b : builtInWorkspaces()) {
        SCOPED_TRACE(b.name);
        // History is floated before every load, so each built-in workspace must dock it back and
        // announce itself.
        panel("panel-history")->detachAt(QPoint(300, 100));
        ASSERT_TRUE(ws.loadWorkspace(b.name));
        EXPECT_FALSE(panel("panel-history")->isDetached());
        EXPECT_EQ(hooks.toasts.back(), QString("Workspace: ") + b.name);
        EXPECT_EQ(ws.active(), b.name);
    }
    ASSERT_TRUE(ws.loadWorkspace("retouching"));
    // Retouching selects the brush and expands channels and filters, while comps stays collapsed.
    EXPECT_EQ(state.tool, "brush");
    EXPECT_FALSE(panel("panel-channels")->isCollapsed());
    EXPECT_FALSE(panel("panel-ndfilters")->isCollapsed());
    EXPECT_TRUE(panel("panel-comps")->isCollapsed());

    // An unknown name returns false, shows a toast, and keeps the active workspace.
    EXPECT_FALSE(ws.loadWorkspace("Nowhere"));
    EXPECT_EQ(hooks.toasts.back(), "Workspace not found");
    EXPECT_EQ(ws.active(), "retouching");

    // Reset docks and expands all but three, and leaves visibility alone.
    panel("panel-nav")->hide();
    panel("panel-color")->detachAt(QPoint(200, 200));
    // Reset docks every panel and leaves only channels, comps and filters collapsed. The hidden
    // navigator stays hidden, and the active workspace becomes "default".
    ws.resetWorkspace();
    for (const PanelDock* p : column.panels()) {
        SCOPED_TRACE(p->id().toStdString());
        EXPECT_FALSE(p->isDetached());
        const bool folded = p->id() == "panel-channels" || p->id() == "panel-comps" || p->id() == "panel-ndfilters";
        EXPECT_EQ(p->isCollapsed(), folded);
    }
    EXPECT_TRUE(panel("panel-nav")->isHidden());
    EXPECT_EQ(ws.active(), "default");
    EXPECT_EQ(hooks.toasts.back(), "Workspace reset");
}

TEST_F(Docks, ACustomWorkspaceFloatsItsPanelAgainAndSurvivesARestart)
{
    Workspaces ws(state, column);
    // A null answer acts as a cancelled name prompt, so nothing is saved.
    hooks.answers.push_back(std::nullopt);
    ws.saveWorkspace();
    EXPECT_TRUE(ws.custom().empty());

    PanelDock* layers = panel("panel-layers");
    layers->detachAt(QPoint(300, 120));
    state.tool = "eraser";
    // The name is kept literally, markup included, both in the toast and as the record's key.
    hooks.answers.push_back(QString("<b>Mine</b>"));
    ws.saveWorkspace();
    EXPECT_EQ(hooks.prompts.back(), "Workspace name:");
    EXPECT_EQ(hooks.proposals.back(), "My Workspace 1");
    EXPECT_EQ(hooks.toasts.back(), "Workspace saved: <b>Mine</b>");

    layers->dockBack();
    state.tool = "move";
    // Loading the record floats layers again at its saved position and restores the saved tool.
    ASSERT_TRUE(ws.loadWorkspace("<b>Mine</b>"));
    EXPECT_TRUE(layers->isDetached());
    EXPECT_EQ(layers->pos(), QPoint(300, 120));
    EXPECT_EQ(state.tool, "eraser");

    // The same name replaces the entry.
    layers->dockBack();
    hooks.answers.push_back(QString("<b>Mine</b>"));
    ws.saveWorkspace();
    // Saving under an existing name replaces the record, and the replacement has layers docked.
    EXPECT_EQ(ws.custom().size(), 1u);
    EXPECT_FALSE(ws.custom().at("<b>Mine</b>").panels.at("panel-layers").detached);

    // Stored as the workspace records, not as a window state; a new run reads them back.
    const auto stored = QJsonDocument::fromJson(localStore().get(Workspaces::kStoreKey).value_or("").toUtf8()).object();
    const QJsonObject record = stored.value("<b>Mine</b>").toObject();
    EXPECT_EQ(record.value("tool").toString(), "eraser");
    EXPECT_TRUE(record.value("panels").toObject().value("panel-nav").toObject().value("collapsed").toBool());
    // A fresh Workspaces built on the same state and column reads back the same custom records.
    Workspaces again(state, column);
    EXPECT_EQ(again.custom(), ws.custom());
}

TEST_F(Docks, UnknownIdsAreIgnoredAndAFarPositionComesBackOnScreen)
{
    Workspaces ws(state, column);
    WorkspaceState far;
    far.panels["panel-gone"] = {false, true, "10px", "10px"};
    far.panels["panel-layers"] = {false, true, "9000px", "7000px"};
    far.tool = "no-such-tool";
    state.tool = "move";
    // The panel with an unknown id is skipped, and the unknown tool leaves "move" selected.
    ws._applyWorkspaceState(far);
    EXPECT_EQ(state.tool, "move");
    PanelDock* layers = panel("panel-layers");
    ASSERT_TRUE(layers->isDetached());
    // The saved position of 9000 by 7000 pixels is pulled back inside the primary screen's
    // available area.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(layers->geometry()));

    // Stored text that is not a map of records reads as no workspaces.
    for (const char* text : {"", "not json", "[1,2]", "{\"a\": 3}", "{\"\": {}}"})
        EXPECT_TRUE(workspacesFromText(text).empty()) << text;
    const auto kept = workspacesFromText(R"({"W": {"panels": {"panel-fx": {"collapsed": true, "detached": "yes"}}, "zoom": "x"}})");
    ASSERT_EQ(kept.size(), 1u);
    // Fields of the wrong type fall back to defaults: detached "yes" reads as false, and zoom "x"
    // reads as 1, while a valid collapsed flag is kept.
    EXPECT_TRUE(kept.at("W").panels.at("panel-fx").collapsed);
    EXPECT_FALSE(kept.at("W").panels.at("panel-fx").detached);
    EXPECT_EQ(kept.at("W").zoom, 1);
}

TEST_F(Docks, ShowingAndHidingAPanelSaysSoAndTheMenuDeletesWithoutLoading)
{
    Workspaces ws(state, column);
    PanelDock* nav = panel("panel-nav");
    nav->hide();
    // Showing a hidden panel also expands it.
    ws.togglePanelVisible("panel-nav");
    EXPECT_TRUE(nav->isVisible());
    EXPECT_FALSE(nav->isCollapsed());
    EXPECT_EQ(hooks.toasts.back(), "Showing Navigator");
    ws.togglePanelVisible("panel-nav");
    EXPECT_TRUE(nav->isHidden());
    EXPECT_EQ(hooks.toasts.back(), "Hiding Navigator");
    ws.togglePanelVisible("panel-channels");
    // The toast for channels names the panel by its id.
    EXPECT_EQ(hooks.toasts.back(), "Hiding panel-channels");

    hooks.answers.push_back(QString("Keep"));
    ws.saveWorkspace();
    hooks.answers.push_back(QString("Drop"));
    ws.saveWorkspace();
    WorkspaceMenu menu(ws, nullptr);
    // The changed callback re-renders the menu's custom rows, so a deletion updates the list.
    ws.changed = [&menu] { menu._renderCustomWorkspaces(); };
    menu.toggleAt(QPoint(400, 20));
    ASSERT_TRUE(menu.isVisible());
    QList<QPushButton*> rows;
    // Only visible rows named ws-custom count, and they are sorted by name, so Drop comes first.
    for (QPushButton* b : menu.findChildren<QPushButton*>("ws-custom"))
        if (b->isVisible())
            rows << b;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0]->text().endsWith("Drop")); // names sort
    const int toasts = int(hooks.toasts.size());
    // The delete button sits in the same parent as the row's button.
    QTest::mouseClick(rows[0]->parentWidget()->findChild<QToolButton*>("ws-delete"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(ws.custom().size(), 1u);
    EXPECT_EQ(ws.custom().count("Keep"), 1u);
    // Deleting shows no toast, loads nothing, and leaves "default" active; the store then holds
    // only Keep.
    EXPECT_EQ(int(hooks.toasts.size()), toasts); // not loaded
    EXPECT_EQ(ws.active(), "default");
    const auto stored = workspacesFromText(localStore().get(Workspaces::kStoreKey).value_or(""));
    EXPECT_EQ(stored.size(), 1u);
}

} // namespace
} // namespace tc
