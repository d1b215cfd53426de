/*
 * Builds the editor window around one EditorState and turns the model's events into widget work.
 * The Hooks class receives the model's notifications, frame requests, timers, background tasks and
 * prompts, and hands them to Qt timers, dialogs and onChange. onChange sends each DocumentChange
 * kind to the panels that show it, and some kinds also refresh which commands can run. Key presses
 * reach handleKey through an application-wide event filter, while mouse and tablet input reaches
 * the tool controller through the canvas's pointer sink. Command groups are registered before
 * buildInterface, and the menus are built after it; the hooks are installed only once every widget
 * exists.
 */
#include "ui/main_window.h"

#include "core/app_config.h"
#include "core/before_after.h"
#include "core/color.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "io/auto_save.h"
#include "io/project_store.h"
#include "selection/selection_ops.h"
#include "selection/selection_outline.h"
#include "tools/selection_tools.h"
#include "tools/text_tool.h"
#include "net/font_loader.h"
#include "io/image_commands.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "tools/viewport.h"
#include "ui/banner.h"
#include "ui/canvas_view.h"
#include "ui/color_panel.h"
#include "ui/command_palette.h"
#include "ui/feather_dialog.h"
#include "ui/history_panel.h"
#include "ui/icons.h"
#include "ui/info_panels.h"
#include "ui/key_map.h"
#include "ui/compositing_section.h"
#include "ui/layer_comps_panel.h"
#include "ui/layer_effects_panel.h"
#include "ui/layers_panel.h"
#include "ui/smart_filters_panel.h"
#include "ui/menu_spec.h"
#include "ui/move_options.h"
#include "ui/new_document_dialog.h"
#include "ui/notification.h"
#include "ui/options_bar.h"
#include "ui/palette_popup.h"
#include "ui/panel_dock.h"
#include "ui/project_tab_bar.h"
#include "ui/rulers.h"
#include "ui/task_runner.h"
#include "ui/text_effects_panel.h"
#include "ui/text_options.h"
#include "ui/theme.h"
#include "ui/tool_bar.h"
#include "ui/web_font_source.h"
#include "ui/welcome_screen.h"
#include "ui/workspace_menu.h"
#include "ui/workspaces.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabletEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace tc {

// Splits on '-' and drops empty parts, so each remaining word has a first letter to upper-case.
// For example, "rect-select" gives "Rect Select" and "a--b" gives "A B". An empty identifier gives
// an empty string.
QString toolDisplayName(const QString& identifier)
{
    QStringList words = identifier.split('-', Qt::SkipEmptyParts);
    for (QString& w : words)
        w[0] = w[0].toUpper();
    return words.join(' ');
}

// The model's way out: notifications, redraw requests, timers and prompts become widget work.
class MainWindow::Hooks : public EditorHooks {
public:
    // The frame timer is single-shot with a zero interval. Every requestFrame made during one pass
    // of the event loop therefore collapses into a single _doComposite once control returns to the
    // loop.
    explicit Hooks(MainWindow& w) : m_window(w)
    {
        m_frame.setSingleShot(true);
        m_frame.setInterval(0);
        QObject::connect(&m_frame, &QTimer::timeout, &w, [&w] { _doComposite(w.m_state); });
    }

    void toast(const QString& message) override;
    void changed(const DocumentChange& change) override { m_window.onChange(change); }
    void requestFrame() override
    {
        // While a frame is already pending, further requests are absorbed: ten requests in one
        // pass still give one composite.
        if (!m_frame.isActive())
            m_frame.start();
    }
    // QTimer::start on a running timer restarts it, so starting the same kind again pushes its
    // firing back by the new delay.
    void startTimer(EditorTimer timer, int ms) override { timerFor(timer).start(ms); }
    void stopTimer(EditorTimer timer) override { timerFor(timer).stop(); }
    void flushTimer(EditorTimer timer) override
    {
        // Runs a pending timer's work at once, and only if it was pending. Stopping it first keeps
        // the same work from running a second time when the timer would have fired.
        QTimer& t = timerFor(timer);
        if (!t.isActive())
            return;
        t.stop();
        m_window.onTimer(timer);
    }
    void runTask(BackgroundTask task) override
    {
        // Nothing new starts while the window is being taken down.
        if (m_window.m_tasks)
            m_window.m_tasks->run(std::move(task));
    }
    std::optional<QString> prompt(const QString& message, const QString& proposed) override
    {
        // A cancelled dialog gives nullopt, while an accepted empty field gives an empty string,
        // so callers can tell the two apart.
        bool ok = false;
        const QString text = QInputDialog::getText(&m_window, QString::fromUtf8(config::kProductName), message,
                                                   QLineEdit::Normal, proposed, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    }
    // Before buildInterface has made the canvas, layout code gets a fixed 1400×800 area.
    QSize canvasAreaSize() const override { return m_window.m_canvas ? m_window.m_canvas->size() : QSize(1400, 800); }

private:
    // Timers are made lazily, one per EditorTimer kind, owned by m_timers and single-shot. Each
    // one's timeout calls onTimer with its own kind.
    QTimer& timerFor(EditorTimer timer)
    {
        auto it = m_timers.find(timer);
        if (it == m_timers.end()) {
            auto t = std::make_unique<QTimer>();
            t->setSingleShot(true);
            QObject::connect(t.get(), &QTimer::timeout, &m_window, [this, timer] { m_window.onTimer(timer); });
            it = m_timers.emplace(timer, std::move(t)).first;
        }
        return *it->second;
    }

    MainWindow& m_window;
    QTimer m_frame;
    std::map<EditorTimer, std::unique_ptr<QTimer>> m_timers;
};

void MainWindow::Hooks::toast(const QString& message)
{
    // m_toast is the Notification made near the end of buildInterface.
    m_window.m_toast->show(message);
}

// The order of steps matters. Commands are registered before buildInterface, which adds more
// commands, and rebuildMenus runs after both so the menus see every command. setHooks comes only
// after the panels exist, because changes reported through the hooks go straight to onChange and
// its widgets.
MainWindow::MainWindow(Start start, QWidget* parent)
    : QMainWindow(parent), m_hooks(std::make_unique<Hooks>(*this)), m_tools(std::make_unique<ToolController>(m_state)),
      m_fontSource(std::make_unique<WebFontSource>())
{
    registerUiResources();
    // Text draws in web families once the loader has them.
    setFontSource(m_fontSource.get());
    setObjectName(QString::fromUtf8(config::kWindowLabel));
    setWindowTitle(QString::fromUtf8(config::kWindowTitle));
    setMinimumSize(config::kWindowMinWidth, config::kWindowMinHeight);
    resize(config::kWindowWidth, config::kWindowHeight);
    // The task runner is parented to the window but deleted by hand in the destructor, so that it
    // ends before the rest of the window.
    m_tasks = new TaskRunner(this, [this](const QString& text) { m_toast->show(text); });
    m_autoSaver = std::make_unique<AutoSaver>([this](const AutoSaveResult& result) { onAutoSaved(result); });
    registerCommands();
    registerFileCommands();
    registerGeneratorCommands();
    registerFilterCommands();
    registerStyleCommands();
    registerCompositingCommands();
    registerAdjustmentCommands();
    registerLookCommands();
    buildInterface();
    applyInterfaceIcons(this);
    rebuildMenus();
    connectPointerInput();
    setHooks(m_state, m_hooks.get());
    qApp->installEventFilter(this);
    // "Untitled N" names stay unique across runs: new ones count on from those in the store.
    m_state._tabCounter = std::max(m_state._tabCounter, highestUntitledNumber());
    // Start::Editor launches straight into an editor; any other start shows the welcome page.
    if (start == Start::Editor)
        launchEditor(m_state);
    else
        showEditor(false);
    // Called again after every auto-save, so a damaged store found later is also reported.
    showStoreNotices();
}

MainWindow::~MainWindow()
{
    // Removed first, so no key event is filtered into a window that is being taken apart.
    qApp->removeEventFilter(this);
    // A running worker ends first; no task's result lands in a window that is going away.
    delete m_tasks;
    m_tasks = nullptr;
    // Saves already handed over finish; nothing new is written at exit.
    m_autoSaver.reset();
    // Detaching the hooks before m_hooks is destroyed keeps model calls from reaching a dead Hooks
    // object or its timers.
    setHooks(m_state, nullptr);
    // The font source is cleared only while it is still this window's, leaving any source set
    // elsewhere in place.
    if (&fontSource() == m_fontSource.get())
        setFontSource(nullptr);
}

void MainWindow::buildInterface()
{
    // The stack holds the welcome screen first and the editor page second; showEditor switches
    // between them.
    m_pages = new QStackedWidget;
    m_pages->setObjectName("pages");
    m_welcome = new WelcomeScreen(m_state);
    connect(m_welcome, &WelcomeScreen::openRequested, this, [this] { m_commands.run("openAny"); });
    m_pages->addWidget(m_welcome);
    auto* central = new QWidget;
    m_editorPage = central;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_options = new OptionsBar(m_state, m_commands);
    m_options->addPage("opt-move", new MoveOptions(m_state, m_commands, central));
    column->addWidget(m_options);
    auto* outer = new QHBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    column->addLayout(outer, 1);
    m_toolBar = new ToolBar(m_state, m_commands);
    outer->addWidget(m_toolBar);
    PalettePopup::Actions paletteActions;
    paletteActions.savePath = [this](const QString& proposed) { return m_dialogs.save("Export Palette", proposed, "PNG (*.png)"); };
    paletteActions.alert = [this](const QString& text) { m_dialogs.alert(text); };
    // The palette popup is anchored to the tool bar's palette button. Its file and alert actions
    // go through the window's dialogs.
    m_palette = new PalettePopup(m_state, m_commands, m_toolBar->paletteButton(), std::move(paletteActions), central);

    auto* splitter = new QSplitter(Qt::Horizontal);
    outer->addWidget(splitter);

    // The canvas area: rulers along the top and left, the document view inside.
    auto* areaColumn = new QWidget;
    auto* areaLayout = new QVBoxLayout(areaColumn);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    m_tabs = new ProjectTabBar(m_state, m_commands);
    areaLayout->addWidget(m_tabs);
    auto* area = new QWidget;
    area->setObjectName("canvas-area");
    areaLayout->addWidget(area, 1);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_canvas = new CanvasView(m_state);
    m_rulerH = new Ruler(m_state, *m_canvas, Qt::Horizontal);
    m_rulerV = new Ruler(m_state, *m_canvas, Qt::Vertical);
    m_rulerCorner = new QWidget;
    m_rulerCorner->setObjectName("ruler-corner");
    m_rulerCorner->setFixedSize(Ruler::kThickness, Ruler::kThickness);
    grid->addWidget(m_rulerCorner, 0, 0);
    grid->addWidget(m_rulerH, 0, 1);
    grid->addWidget(m_rulerV, 1, 0);
    grid->addWidget(m_canvas, 1, 1);
    // Built after the canvas because the text options need both the text tool and the canvas.
    m_textOptions = new TextOptions(m_state, *textTool(*m_tools), *m_canvas, fontLoader(), central);
    m_options->addPage("opt-text", m_textOptions);
    splitter->addWidget(areaColumn);

    m_column = new PanelColumn;
    m_color = new ColorPanel(m_state);
    connect(m_color, &ColorPanel::pickColorRequested, this,
            [this](bool foreground) { m_commands.run(foreground ? "pickForegroundColor" : "pickBackgroundColor"); });
    m_layers = new LayersPanel(m_state, m_commands);
    connect(m_layers, &LayersPanel::adjustmentEditRequested, this, &MainWindow::editAdjustmentLayer);
    m_fxPanel = new LayerEffectsPanel(m_state);
    m_compositing = new CompositingSection(m_state);
    m_fxPanel->toolsArea()->addWidget(m_compositing);
    m_ndPanel = new SmartFiltersPanel(m_state);
    m_textFx = new TextEffectsPanel(m_state, *textTool(*m_tools));
    m_textFx->openTextStyler = [this] { showTextStyler(true); };
    // Text options and the Text Effects panel reach each other only through these callbacks.
    // ownsWidget answers whether a widget lies inside the Text Effects panel.
    m_textOptions->showEffects = [this] { m_textFx->showTextFxPanel(); };
    m_textOptions->ownsWidget = [this](QWidget* w) { return m_textFx->isAncestorOf(w); };
    // A command (menus, buttons, keys, the palette) first commits the open text, without waiting
    // for its family; the keys that work while typing leave it open.
    m_commands.setBeforeRun([this](const QString& id) {
        // The check goes by command id, not by how the command was started. A command bound to any
        // AnyFocus key therefore skips the commit even when it is run from a menu or button.
        for (const KeyBinding& b : keyBindings())
            if (b.command == id && b.scope == KeyScope::AnyFocus)
                return;
        textTool(*m_tools)->commit(m_state, CommitWait::No);
    });
    m_history = new HistoryPanel(m_state);
    m_nav = new NavigatorView(m_state, *m_canvas);
    m_histogram = new HistogramGraph;
    m_channels = new ChannelsPanel(m_state, *m_canvas);
    m_comps = new LayerCompsPanel(m_state);
    // Column order; hidden and collapsed at start where so given.
    PanelDock* nav = m_column->addPanel({"panel-nav", "Navigator", m_nav, true, true});
    PanelDock* histogram = m_column->addPanel({"panel-histogram", "Histogram", m_histogram, true, true});
    m_column->addPanel({"panel-color", "Color", m_color});
    m_column->addPanel({"panel-layers", "Layers", m_layers, false, false, 3});
    m_column->addPanel({"panel-fx", "Layer Effects", m_fxPanel, false, false, 2});
    m_column->addPanel({"panel-history", "History", m_history, false, false, 1});
    PanelDock* channels = m_column->addPanel({"panel-channels", "Channels", m_channels, true});
    m_column->addPanel({"panel-comps", "Layer Comps", m_comps, true});
    m_column->addPanel({"panel-ndfilters", "Smart Filters", m_ndPanel, true});
    m_column->addPanel({"panel-textfx", "Text Effects", m_textFx, false, true, 3});
    // Reparented to the window so it is deleted with it. It watches the Navigator, Histogram and
    // Channels docks, which are the three panels it was given.
    m_info = new InfoPanels(m_state, *m_nav, *m_histogram, *m_channels);
    m_info->setParent(this);
    m_info->watch(nav, histogram, channels);
    m_workspaces = std::make_unique<Workspaces>(m_state, *m_column);
    m_workspaceMenu = new WorkspaceMenu(*m_workspaces, this);
    // Adding or removing a custom workspace re-renders the list in the workspace menu.
    m_workspaces->changed = [this] { m_workspaceMenu->_renderCustomWorkspaces(); };
    addCommand("toggleWorkspaceMenu", "Workspace Presets\u2026",
               [this] { m_workspaceMenu->toggleAt(mapToGlobal(QPoint(width() - 8, menuBar()->height()))); });
    addCommand("showNavigator", "Show Navigator", [this] { m_workspaces->togglePanelVisible("panel-nav"); });
    addCommand("showHistogram", "Show Histogram", [this] { m_workspaces->togglePanelVisible("panel-histogram"); });
    // The panels never squeeze below what they need to stay readable: a window shorter than
    // that scrolls the column instead.
    auto* sideScroll = new QScrollArea;
    sideScroll->setObjectName("panels-scroll");
    sideScroll->setWidget(m_column);
    sideScroll->setWidgetResizable(true);
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideScroll->setMinimumWidth(240);
    splitter->addWidget(sideScroll);
    // Extra width goes to the canvas side while the panel column keeps its width; 1080 and 280 are
    // only the starting split.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({1080, 280});
    m_pages->addWidget(central);
    auto* frame = new QWidget;
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    // The banners sit above the page stack, so their messages show on the welcome page and in the
    // editor alike.
    m_storeBanner = new Banner("store-banner");
    m_autoSaveBanner = new Banner("autosave-banner");
    frameLayout->addWidget(m_storeBanner);
    frameLayout->addWidget(m_autoSaveBanner);
    frameLayout->addWidget(m_pages, 1);
    setCentralWidget(frame);

    // Status bar: size, zoom with its buttons, pointer position and tool.
    m_statusDims = new QLabel;
    m_statusDims->setObjectName("status-dims");
    m_statusZoom = new QLabel;
    m_statusZoom->setObjectName("status-zoom");
    m_statusPos = new QLabel;
    m_statusPos->setObjectName("status-pos");
    m_statusTool = new QLabel;
    m_statusTool->setObjectName("status-tool");
    // The buttons take no focus, so clicking one leaves keyboard focus where it was and keys keep
    // reaching the editor.
    auto zoomButton = [this](const QString& text, const char* name, const char* command) {
        auto* b = new QToolButton;
        b->setText(text);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        bindButton(b, m_commands, command);
        return b;
    };
    statusBar()->addWidget(m_statusDims);
    statusBar()->addWidget(zoomButton("\u2212", "status-zoom-out", "zoomOut"));
    statusBar()->addWidget(m_statusZoom);
    statusBar()->addWidget(zoomButton("+", "status-zoom-in", "zoomIn"));
    statusBar()->addWidget(zoomButton("\u22a1", "status-zoom-fit", "zoomFit"));
    statusBar()->addWidget(m_statusPos);
    // As a permanent widget, the tool name stays at the right end of the status bar.
    statusBar()->addPermanentWidget(m_statusTool);

    m_toast = new Notification(this);
    m_commandPalette = new CommandPalette(m_commands, this);
    addCommand("toggleCommandPalette", "Command Palette", [this] { m_commandPalette->toggle(); });

    // Undo, redo and Auto at the right end of the menu bar.
    auto* corner = new QWidget;
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 4, 0);
    // Undo and redo are bound to their commands, so their enabled state follows the command state
    // as the history changes.
    for (auto [text, name, command] : {std::tuple{"\u21b6", "btn-undo", "undo"}, std::tuple{"\u21b7", "btn-redo", "redo"}}) {
        auto* b = new QToolButton;
        b->setText(QString::fromUtf8(text));
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        bindButton(b, m_commands, command);
        cornerLayout->addWidget(b);
    }
    auto* autoButton = new QToolButton;
    autoButton->setText("Auto");
    autoButton->setObjectName("btn-auto-enhance");
    autoButton->setAutoRaise(true);
    autoButton->setFocusPolicy(Qt::NoFocus);
    bindButton(autoButton, m_commands, "autoEnhance", "Auto-enhance image");
    cornerLayout->addWidget(autoButton);
    cornerLayout->addWidget(makeCompareButton());
    menuBar()->setCornerWidget(corner, Qt::TopRightCorner);

    m_canvasMenu = new QMenu(this);
    m_canvasMenu->setObjectName("canvas-context-menu");
    m_canvasMenu->setProperty("context", true);

    connect(m_canvas, &CanvasView::contextMenuRequested, this, &MainWindow::showCanvasContextMenu);
    // The selection outline is painted first and the current tool's overlay after it, so the
    // tool's drawing lies on top.
    m_canvas->addOverlay([this](QPainter& p, const ViewGeometry& v) {
        paintSelectionOutline(p, m_state, v);
        if (Tool* t = m_tools->currentTool())
            t->paintOverlay(p, m_state, v);
    });
    // The ants crawl on their own 100 ms timer, repainting only the outline.
    m_ants = new QTimer(this);
    m_ants->setInterval(100);
    connect(m_ants, &QTimer::timeout, this, [this] {
        // The timer stops itself once _marchAnts returns false; onChange starts it again when a
        // selection appears.
        if (!_marchAnts(m_state)) {
            m_ants->stop();
            return;
        }
        // Only the selection's screen rectangle is repainted, not the whole canvas.
        m_canvas->update(selectionScreenRect());
    });
    connect(m_canvas, &CanvasView::filesDropped, this, [this](const QStringList& paths) { dropImageFiles(m_state, paths); });
    connect(m_canvas, &CanvasView::areaResized, this, [this] {
        m_rulerH->update();
        m_rulerV->update();
        m_nav->viewChanged();
    });
    connect(m_canvas, &CanvasView::pointerMovedOverDocument, this, [this](QPointF doc) {
        // Every third move, as the status line need not keep up with the pointer.
        if (++m_moveCount % 3 == 0)
            m_statusPos->setText(QString("X: %1 Y: %2").arg(int(std::floor(doc.x()))).arg(int(std::floor(doc.y()))));
    });
    // The same handler serves both rulers: a new guide only needs the canvas repainted.
    auto guideAdded = [this] { m_canvas->update(); };
    connect(m_rulerH, &Ruler::guideAdded, this, guideAdded);
    connect(m_rulerV, &Ruler::guideAdded, this, guideAdded);
}

void MainWindow::connectPointerInput()
{
    // Builds the tool's PointerEvent from a mouse event in document coordinates. The pressure of
    // the last tablet event marks it as a stylus event.
    auto event = [this](QMouseEvent* e, QPointF doc) {
        PointerEvent p;
        p.docX = doc.x();
        p.docY = doc.y();
        p.button = e->button();
        p.buttons = e->buttons();
        p.modifiers = e->modifiers();
        p.timeMs = int64_t(e->timestamp());
        if (m_penPressure) {
            p.stylus = true;
            p.pressure = *m_penPressure;
        }
        return p;
    };
    CanvasView::PointerSink sink;
    sink.press = [this, event](QMouseEvent* e, QPointF doc) { m_tools->press(event(e, doc)); };
    sink.move = [this, event](QMouseEvent* e, QPointF doc) { m_tools->move(event(e, doc)); };
    sink.release = [this, event](QMouseEvent* e, QPointF doc) {
        m_tools->release(event(e, doc));
        // Clearing the pressure on release keeps a later plain mouse event from being taken for a
        // stylus stroke.
        m_penPressure.reset();
    };
    sink.doubleClick = [this, event](QMouseEvent* e, QPointF doc) { m_tools->doubleClick(event(e, doc)); };
    // Tablet events only record or clear the pressure here; the tool sees that pressure with the
    // next mouse event that passes through the sink.
    sink.tablet = [this](QTabletEvent* e, QPointF) {
        if (e->type() == QEvent::TabletRelease)
            m_penPressure.reset();
        else
            m_penPressure = e->pressure();
    };
    // Returning true tells the canvas the wheel event was used up, and returning false leaves the
    // canvas to handle it.
    sink.wheel = [this](QWheelEvent* e) {
        // Only painting tools have a size; with any other tool Alt+wheel zooms as usual.
        if (!(e->modifiers() & Qt::AltModifier) || toolSizeControl(m_state.tool).empty())
            return false;
        // Alt turns vertical wheel motion into horizontal on some systems.
        const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
        if (delta != 0)
            changeToolSize(m_state, delta > 0 ? 1 : -1, 0.1);
        return true;
    };
    m_canvas->setPointerSink(std::move(sink));
}

void MainWindow::onAutoSaved(const AutoSaveResult& result)
{
    // A success hides any earlier failure banner; a failure replaces it with a warning.
    if (result.ok)
        m_autoSaveBanner->hide();
    else
        m_autoSaveBanner->showMessage(autoSaveFailureText(result), Banner::Tone::Warning);
    showStoreNotices();
    // While the welcome page is shown, its grid is re-rendered so it reflects what was just saved.
    if (!m_state.editorShown)
        m_welcome->renderGrid();
}

void MainWindow::showStoreNotices()
{
    // The banner appears only when the store hands back a set-aside path; without one, any banner
    // already shown stays as it is.
    if (const auto aside = localStore().takeSetAsideNotice())
        m_storeBanner->showMessage("The project store was damaged and could not be read. It was kept aside as \"" +
                                       QDir::toNativeSeparators(*aside) + "\" and a new, empty store was started.",
                                   Banner::Tone::Info);
}

void MainWindow::pickColor(bool foreground)
{
    const QColor initial(foreground ? m_state.fgColor : m_state.bgColor);
    const QColor chosen = QColorDialog::getColor(initial, this, foreground ? "Foreground Color" : "Background Color");
    // A cancelled colour dialog returns an invalid colour, and then neither colour changes.
    if (!chosen.isValid())
        return;
    // Only red, green and blue are kept; the chosen alpha is dropped.
    const QString hex = rgbToHex(chosen.red(), chosen.green(), chosen.blue());
    if (foreground)
        setFgColor(m_state, hex);
    else
        setBgColor(m_state, hex);
}

void MainWindow::rebuildMenus()
{
    // Both menus are rebuilt from the current command set; the context menu is cleared first so
    // its items do not pile up.
    buildMenuBar(menuBar(), m_commands);
    m_canvasMenu->clear();
    fillMenu(m_canvasMenu, canvasContextMenuSpec(), m_commands);
}

void MainWindow::showCanvasContextMenu(QPoint globalPos)
{
    // An empty context menu is not shown at all.
    if (!m_canvasMenu->actions().isEmpty())
        m_canvasMenu->popup(globalPos);
}

void MainWindow::showFeatherDialog()
{
    // When featherSelection returns false, no dialog opens.
    if (!featherSelection(m_state))
        return;
    if (const auto radius = askFeatherRadius(this, m_featherRadius)) {
        // The accepted radius becomes the dialog's proposed value the next time it opens.
        m_featherRadius = *radius;
        doFeather(m_state, *radius);
    }
}

void MainWindow::showNewDocumentDialog()
{
    NewDocumentDialog dialog(this);
    // The dialog is modal, and a document is created only on Accept.
    if (dialog.exec() == QDialog::Accepted)
        createNewDoc(m_state, dialog.fields());
}

void MainWindow::onChange(const DocumentChange& change)
{
    using K = DocumentChange::Kind;
    // Text options see every change, whatever its kind, before the switch. The null check covers
    // changes reported before buildInterface has made them.
    if (m_textOptions)
        m_textOptions->onChange(change);
    switch (change.kind) {
    case K::Canvas:
        m_canvas->pictureChanged(change.dirty);
        m_info->pictureChanged(change.dirty);
        break;
    case K::CanvasSize:
        m_canvas->sizeChanged();
        m_info->pictureChanged({});
        updateStatus();
        break;
    case K::View:
        m_canvas->viewChanged();
        m_nav->viewChanged();
        // Hidden rulers are not redrawn on each view change; the Rulers change makes them visible
        // again.
        if (m_state.showRulers) {
            m_rulerH->update();
            m_rulerV->update();
        }
        updateStatus();
        break;
    case K::HistoryPanel:
        m_history->rebuild();
        m_ndPanel->renderNDFiltersPanel();
        // A recorded edit may have changed pixels: thumbnails check their content on repaint.
        m_layers->rows()->update();
        break;
    case K::Guides:
        m_canvas->update();
        break;
    case K::Overlays:
        m_canvas->update();
        m_canvas->refreshCursor();
        break;
    case K::Rulers:
        // Both rulers and the corner square are shown or hidden together, so the canvas grid keeps
        // its shape.
        for (QWidget* w : {static_cast<QWidget*>(m_rulerH), static_cast<QWidget*>(m_rulerV), m_rulerCorner})
            w->setVisible(m_state.showRulers);
        break;
    case K::Tool:
        updateStatus();
        m_toolBar->refresh();
        m_options->showGroupForTool();
        m_canvas->toolChanged();
        break;
    case K::ToolStatus:
        updateStatus();
        break;
    case K::ToolOptions:
        m_options->refreshValues();
        break;
    case K::Colors:
        m_toolBar->refresh();
        m_color->refresh();
        break;
    case K::Palette:
        m_palette->refresh();
        break;
    case K::LayersPanel:
        m_layers->rebuild();
        // The active layer may have changed.
        m_compositing->activeLayerChanged();
        m_fxPanel->renderFxPanel();
        m_ndPanel->renderNDFiltersPanel();
        break;
    case K::FilterStackPanel:
        m_ndPanel->renderNDFiltersPanel();
        break;
    case K::QuickFxPanel:
        m_fxPanel->renderFxPanel();
        break;
    case K::Tabs:
        m_tabs->renderTabs();
        break;
    case K::Selection:
        // The previous outline and any tool preview go; the new one is drawn.
        m_canvas->update();
        // The ants timer is started only when there is a selection and it is not already running.
        if (m_state.selection && !m_ants->isActive())
            m_ants->start();
        break;
    case K::EditorShown:
        showEditor(m_state.editorShown);
        break;
    default:
        break;
    }
    // What commands can run follows the document's layers, history, selection, tabs and tool.
    switch (change.kind) {
    case K::LayersPanel:
    case K::HistoryPanel:
    case K::Selection:
    case K::Tabs:
    case K::Tool:
    case K::Guides:
    case K::EditorShown:
        m_commands.refreshStates();
        break;
    default:
        break;
    }
}

void MainWindow::onTimer(EditorTimer timer)
{
    switch (timer) {
    case EditorTimer::RenderScale:
        onRenderScaleTimer(m_state);
        break;
    case EditorTimer::LaunchRulers:
        m_rulerH->update();
        m_rulerV->update();
        break;
    case EditorTimer::AutoSave:
        m_autoSaver->onAutoSaveTimer(m_state);
        break;
    }
}

QRect MainWindow::selectionScreenRect() const
{
    if (!m_state.selection)
        return {};
    const ViewGeometry v = m_canvas->view();
    const QRectF doc = selectionOutline(*m_state.selection).boundingRect();
    // Maps the two corners of the selection's document bounds to the screen and adds a 3-pixel
    // margin on each side. For example, screen bounds of (10,10) with size 40×30 become (7,7) with
    // size 46×36. Without a selection the rectangle is empty and the update repaints nothing.
    return QRectF(v.docToScreen(doc.topLeft()), v.docToScreen(doc.bottomRight())).toAlignedRect().adjusted(-3, -3, 3, 3);
}

void MainWindow::updateStatus()
{
    m_statusDims->setText(QString("%1 \u00d7 %2").arg(m_state.docW).arg(m_state.docH));
    // The zoom is rounded to whole percent, so 1.5 shows "150%" and 0.333 shows "33%".
    m_statusZoom->setText(QString::number(std::lround(m_state.zoom * 100)) + "%");
    // A status text set by the tool takes precedence; otherwise the tool's identifier is turned
    // into a display name.
    m_statusTool->setText(m_state._toolStatus.isEmpty() ? toolDisplayName(QString::fromStdString(m_state.tool))
                                                        : m_state._toolStatus);
}

namespace {

KeyEvent toolKey(const QKeyEvent& e)
{
    // Carries only the key, its modifiers and the auto-repeat flag over to the tools.
    return KeyEvent{e.key(), e.modifiers(), e.isAutoRepeat()};
}

} // namespace

// Returns true when the key was used up. The order of checks decides priority: welcome-page keys,
// then Space and Backslash, then the palette, then the current tool, and then any other bound
// command.
bool MainWindow::handleKey(QKeyEvent* e)
{
    const auto bound = commandForKey(*e);
    if (!m_state.editorShown) {
        // The hero-shot wizard makes its own document: its key works on the welcome screen too.
        if (bound && *bound == "showHeroWizard")
            return m_commands.run(*bound);
        return false;
    }
    // Space without Ctrl or Alt is always taken. Only the first press, not auto-repeats, tells the
    // canvas it is held, and the release in eventFilter clears it.
    if (e->key() == Qt::Key_Space && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (!e->isAutoRepeat())
            m_canvas->setSpaceHeld(true);
        return true;
    }
    // Backslash shows the original while held (its release is handled with the other key releases).
    if (e->key() == Qt::Key_Backslash && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        if (!e->isAutoRepeat())
            m_commands.run("showBefore");
        return true;
    }
    // The palette's key comes before the tools, the text editor's included.
    if (bound && *bound == "toggleCommandPalette")
        return m_commands.run(*bound);
    // The current tool first: Enter applies and Escape cancels what it has open.
    if (m_tools->keyPress(toolKey(*e)))
        return true;
    if (bound) {
        m_commands.run(*bound); // refused while the command cannot run
        return true;         // bound keys never fall through to anything else
    }
    // Any other key with Ctrl does nothing; Alt with a letter opens a menu.
    return bool(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the application, so it sees key events for every object;
    // everything that is not a key press or release passes straight through.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys for other windows, and any key while a modal dialog is open, are left alone.
    if (!w || w->window() != this || QApplication::activeModalWidget())
        return false;
    // Deliver once, to the focus widget's event.
    QWidget* focus = QApplication::focusWidget();
    // With no focus widget at all, the watched widget's event is used.
    if (w != focus && focus)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Releases are never consumed: they only end held states and inform the tool, and always pass
    // on.
    if (event->type() == QEvent::KeyRelease) {
        if (key->key() == Qt::Key_Space && !key->isAutoRepeat())
            m_canvas->setSpaceHeld(false);
        if (key->key() == Qt::Key_Backslash && !key->isAutoRepeat())
            showAfter(m_state);
        if (m_state.editorShown && !focusTakesKeys(focus))
            m_tools->keyRelease(toolKey(*key));
        return false;
    }
    if (!focusTakesKeys(focus))
        return handleKey(key);
    // Enter or Escape finishes with a field of the editor: once the field has taken the key, the
    // keyboard goes back to the editor's tools and shortcuts.
    const bool finishes = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
    // Queued, so the field handles the key first and focus moves to the canvas afterwards.
    // editorShown is checked again at that later moment.
    if (finishes && focusIsField(focus) && m_editorPage->isAncestorOf(focus))
        QMetaObject::invokeMethod(this, [this] {
            if (m_state.editorShown)
                m_canvas->setFocus(Qt::OtherFocusReason);
        }, Qt::QueuedConnection);
    // The few shortcuts that work whatever has the focus, once their command exists.
    if (const auto id = commandForKey(*key, KeyFocus::Field);
        id && m_commands.has(*id) && (m_state.editorShown || *id == "showHeroWizard")) {
        m_commands.run(*id);
        return true;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The question is asked only for a dirty document with recorded history, and Cancel is the
    // default button. Any answer other than Close keeps the window open.
    if (m_state._isDirty && !m_state.history.empty()) {
        const auto answer = QMessageBox::question(this, QString::fromUtf8(config::kProductName),
                                                  "This document has changes that are not saved to a project file. Close anyway?",
                                                  QMessageBox::Close | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Close) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace tc
