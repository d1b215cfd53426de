#pragma once

#include "core/editor_state.h"
#include "ui/command_registry.h"

#include <QMainWindow>

#include <functional>
#include <optional>
#include <memory>

class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace tc {

class AutoSaver;
struct AutoSaveResult;
class Banner;
class CanvasView;
class ColorPanel;
class CommandPalette;
class ProjectTabBar;
class WelcomeScreen;
class WorkspaceMenu;
class Workspaces;
class HistoryPanel;
class LayersPanel;
class LayerEffectsPanel;
class SmartFiltersPanel;
class TextEffectsPanel;
class TextOptions;
class LayerStylesDialog;
class HeroWizard;
class CompositingSection;
class Notification;
class OptionsBar;
class PalettePopup;
class PanelColumn;
class NavigatorView;
class HistogramGraph;
class ChannelsPanel;
class LayerCompsPanel;
class InfoPanels;
class TextStylerDialog;
class Ruler;
class TaskRunner;
class WebFontSource;
class ToolBar;
class ToolController;

// The one editor window ("main"). It owns the editor state, turns the model's announcements
// into widget updates and routes menus, keys and pointer input to the model's operations.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The program starts on the welcome screen; tests may start straight in the editor on a blank
    // document.
    enum class Start { Welcome, Editor };
    explicit MainWindow(Start start = Start::Welcome, QWidget* parent = nullptr);
    ~MainWindow() override;

    // How the window asks for files and shows messages that must be acknowledged; tests replace
    // the platform dialogs with fixed answers. A name saved without its extension gets the first
    // one the filter lists.
    struct Dialogs {
        std::function<QStringList(const QString& title, const QString& filter, bool multiple)> open;
        std::function<QString(const QString& title, const QString& proposedName, const QString& filter)> save;
        std::function<void(const QString& text)> alert;
        std::function<QString(const QString& title, const QString& current)> folder;
        std::function<bool(const QString& question)> confirm;
    };
    // Replaces the dialogs that are given; the others stay.
    void setDialogs(Dialogs dialogs);
    // Opens images and project files (the command line, the welcome screen's Open), each in a tab
    // named after the file; a file that does not open says so.
    void openFiles(const QStringList& paths);
    AutoSaver& autoSaver() { return *m_autoSaver; }
    TaskRunner& tasks() { return *m_tasks; }

    EditorState& state() { return m_state; }
    CommandRegistry& commands() { return m_commands; }
    CanvasView* canvasView() const { return m_canvas; }
    ToolController& tools() { return *m_tools; }
    LayersPanel* layersPanel() const { return m_layers; }
    PalettePopup* palettePopup() const { return m_palette; }
    Notification* notification() const { return m_toast; }
    CommandPalette* commandPalette() const { return m_commandPalette; }
    PanelColumn* panels() const { return m_column; }
    Workspaces& workspaces() { return *m_workspaces; }
    WorkspaceMenu* workspaceMenu() const { return m_workspaceMenu; }
    NavigatorView* navigator() const { return m_nav; }
    HistogramGraph* histogram() const { return m_histogram; }
    ChannelsPanel* channels() const { return m_channels; }
    LayerCompsPanel* layerComps() const { return m_comps; }
    InfoPanels& infoPanels() { return *m_info; }

    // Handles a key the way the editor's keyboard does; false when the key is not the editor's.
    bool handleKey(QKeyEvent* event);

    // The Text Styler, pre-filled from the active text layer when asked.
    void showTextStyler(bool fromActiveTextLayer = false);
    TextStylerDialog* textStyler() const { return m_textStyler; }
    LayerEffectsPanel* effectsPanel() const { return m_fxPanel; }
    SmartFiltersPanel* smartFiltersPanel() const { return m_ndPanel; }
    // The settings of the adjustment layer at `index` in their live dialog; nothing for another layer.
    void editAdjustmentLayer(int index);
    TextOptions* textOptions() const { return m_textOptions; }
    TextEffectsPanel* textEffectsPanel() const { return m_textFx; }
    CompositingSection* compositingSection() const { return m_compositing; }
    // The Layer Styles modal for the active layer; nothing without one.
    void showLayerStyles();
    LayerStylesDialog* layerStylesDialog() const { return m_layerStyles; }
    // The Quick Hero Shot wizard, kept with its fields between openings.
    void showHeroWizard();
    HeroWizard* heroWizard() const { return m_heroWizard; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Hooks;
    friend class Hooks;

    void buildInterface();
    // Registers a command; `when` says when it can run (empty: always).
    void addCommand(const char* id, const char* label, std::function<void()> run, std::function<bool()> when = {});
    bool hasDocument() const;
    bool hasSelection() const;
    void registerCommands();
    void openMenuBar();
    void rebuildMenus();
    void onChange(const DocumentChange& change);
    void onTimer(EditorTimer timer);
    void updateStatus();
    void showNewDocumentDialog();
    void showCanvasContextMenu(QPoint globalPos);
    void pickColor(bool foreground);
    void connectPointerInput();
    void registerFileCommands();
    void registerGeneratorCommands();
    void registerFilterCommands();
    void registerStyleCommands();
    void registerCompositingCommands();
    void registerAdjustmentCommands();
    // The menu bar's compare button: the original while held.
    QToolButton* makeCompareButton();
    void registerLookCommands();
    // Opens the live-preview dialog of a filter or adjustment type on the active layer.
    void showFilterDialog(const std::string& type);
    void showEditor(bool shown);
    void pasteFromEditorOrSystem();
    void onAutoSaved(const AutoSaveResult& result);
    void showStoreNotices();
    QString saveAsk(const QString& title, const QString& proposed, const QString& filter);
    void showFeatherDialog();
    QRect selectionScreenRect() const;

    EditorState m_state;
    std::unique_ptr<Hooks> m_hooks;
    CommandRegistry m_commands;
    std::unique_ptr<ToolController> m_tools;
    ToolBar* m_toolBar = nullptr;
    OptionsBar* m_options = nullptr;
    ColorPanel* m_color = nullptr;
    LayersPanel* m_layers = nullptr;
    PalettePopup* m_palette = nullptr;
    PanelColumn* m_column = nullptr;
    NavigatorView* m_nav = nullptr;
    HistogramGraph* m_histogram = nullptr;
    ChannelsPanel* m_channels = nullptr;
    LayerCompsPanel* m_comps = nullptr;
    InfoPanels* m_info = nullptr;
    std::unique_ptr<Workspaces> m_workspaces;
    WorkspaceMenu* m_workspaceMenu = nullptr;
    QStackedWidget* m_pages = nullptr;
    WelcomeScreen* m_welcome = nullptr;
    QWidget* m_editorPage = nullptr;
    ProjectTabBar* m_tabs = nullptr;
    Dialogs m_dialogs;
    QString m_lastFolder;
    TaskRunner* m_tasks = nullptr;
    std::unique_ptr<AutoSaver> m_autoSaver;
    std::unique_ptr<WebFontSource> m_fontSource;
    Banner* m_storeBanner = nullptr;
    Banner* m_autoSaveBanner = nullptr;
    // An image copied onto the system clipboard after the editor's own copy is pasted instead.
    bool m_systemClipboardNewer = false;
    int m_lastExportFormat = 0;
    int m_lastExportQuality = 92;
    double m_lastExportScale = 1;
    int m_featherRadius = 5; // the Feather dialog reopens with the radius last used
    TextStylerDialog* m_textStyler = nullptr; // built on first use
    LayerEffectsPanel* m_fxPanel = nullptr;
    SmartFiltersPanel* m_ndPanel = nullptr;
    TextOptions* m_textOptions = nullptr;
    TextEffectsPanel* m_textFx = nullptr;
    CompositingSection* m_compositing = nullptr;
    LayerStylesDialog* m_layerStyles = nullptr; // built on first use
    HeroWizard* m_heroWizard = nullptr;         // built on first use

    CanvasView* m_canvas = nullptr;
    Ruler* m_rulerH = nullptr;
    Ruler* m_rulerV = nullptr;
    QWidget* m_rulerCorner = nullptr;
    HistoryPanel* m_history = nullptr;
    Notification* m_toast = nullptr;
    CommandPalette* m_commandPalette = nullptr;
    QLabel* m_statusDims = nullptr;
    QLabel* m_statusZoom = nullptr;
    QLabel* m_statusPos = nullptr;
    QLabel* m_statusTool = nullptr;
    QMenu* m_canvasMenu = nullptr;
    QTimer* m_ants = nullptr;
    int m_moveCount = 0;
    std::optional<double> m_penPressure; // from the tablet, while a pen touches
};

// "select-rect" shows as "Select Rect".
QString toolDisplayName(const QString& identifier);

} // namespace tc
