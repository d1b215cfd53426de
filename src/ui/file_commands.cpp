// The File menu's ways in and out, the clipboard commands and the tab commands: each asks for a
// file where it needs one and hands the rest to the model.
#include "ui/main_window.h"

#include "core/app_config.h"
#include "core/clipboard.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/tabs.h"
#include "io/auto_save.h"
#include "io/exchange_export.h"
#include "io/image_commands.h"
#include "io/project_commands.h"
#include "io/psd_commands.h"
#include "io/save_file.h"
#include "ui/export_dialog.h"
#include "ui/welcome_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>

namespace tc {
namespace {

// Pattern lists shared by the dialog filters below; the combined filter lists every image pattern
// followed by both project patterns.
const QString kImagePatterns = "*.png *.jpg *.jpeg *.webp *.gif *.bmp *.tif *.tiff *.svg *.psd";
const QString kProjectPatterns = "*.tcm *.json";
const QString kImageFilter = "Images (" + kImagePatterns + ")";
const QString kProjectFilter = "Tinctora projects (" + kProjectPatterns + ")";
const QString kImageOrProjectFilter = "Images and projects (" + kImagePatterns + " " + kProjectPatterns + ")";

// The suffixes a file dialog's filter lists, in order: "PNG (*.png)" gives {"png"}.
QStringList filterSuffixes(const QString& filter)
{
    // Static, so the expression is built once; each "*.ext" yields its ext, so "TIFF (*.tiff
    // *.tif)" gives {"tiff", "tif"} and a filter without "*." gives an empty list.
    static const QRegularExpression pattern("\\*\\.([A-Za-z0-9]+)");
    QStringList suffixes;
    for (auto it = pattern.globalMatch(filter); it.hasNext();)
        suffixes << it.next().captured(1);
    return suffixes;
}

} // namespace

// Only the callbacks that are set replace the current ones, so one dialog can be overridden while
// the rest stay; registerFileCommands assigns all five, so overrides made before it runs are lost.
void MainWindow::setDialogs(Dialogs dialogs)
{
    if (dialogs.open)
        m_dialogs.open = std::move(dialogs.open);
    if (dialogs.save)
        m_dialogs.save = std::move(dialogs.save);
    if (dialogs.alert)
        m_dialogs.alert = std::move(dialogs.alert);
    if (dialogs.folder)
        m_dialogs.folder = std::move(dialogs.folder);
    if (dialogs.confirm)
        m_dialogs.confirm = std::move(dialogs.confirm);
}

QString MainWindow::saveAsk(const QString& title, const QString& proposed, const QString& filter)
{
    // The save dialog's answer goes to withDefaultSuffix with the suffixes the filter lists, so
    // "PSD (*.psd)" passes {"psd"}.
    return withDefaultSuffix(m_dialogs.save(title, proposed, filter), filterSuffixes(filter));
}

void MainWindow::registerFileCommands()
{
    // Platform dialogs that start in the folder used last.
    m_dialogs.open = [this](const QString& title, const QString& filter, bool multiple) {
        QStringList paths;
        // A single choice adds a path only when one was picked; any non-empty result moves
        // m_lastFolder to the first file's folder.
        if (multiple)
            paths = QFileDialog::getOpenFileNames(this, title, m_lastFolder, filter);
        else if (const QString p = QFileDialog::getOpenFileName(this, title, m_lastFolder, filter); !p.isEmpty())
            paths << p;
        if (!paths.isEmpty())
            m_lastFolder = QFileInfo(paths.front()).absolutePath();
        return paths;
    };
    m_dialogs.save = [this](const QString& title, const QString& proposed, const QString& filter) {
        // With m_lastFolder "/home/a/Pictures" and "x.psd" proposed, the dialog starts at
        // "/home/a/Pictures/x.psd"; with no folder yet, at the bare name.
        const QString start = m_lastFolder.isEmpty() ? proposed : m_lastFolder + '/' + proposed;
        const QString path = QFileDialog::getSaveFileName(this, title, start, filter);
        if (!path.isEmpty())
            m_lastFolder = QFileInfo(path).absolutePath();
        return path;
    };
    m_dialogs.alert = [this](const QString& text) {
        QMessageBox::information(this, QString::fromUtf8(config::kProductName), text);
    };
    m_dialogs.folder = [this](const QString& title, const QString& current) {
        // Starts at the folder passed in, not m_lastFolder, and leaves m_lastFolder unchanged; a
        // cancel gives an empty string.
        return QFileDialog::getExistingDirectory(this, title, current);
    };
    m_dialogs.confirm = [this](const QString& question) {
        // Only the Yes button counts as consent; any other answer is false.
        return QMessageBox::question(this, QString::fromUtf8(config::kProductName), question) == QMessageBox::Yes;
    };

    // Shorthand for addCommand whose condition defaults to empty.
    auto add = [this](const char* id, const char* label, std::function<void()> run, std::function<bool()> when = {}) {
        addCommand(id, label, std::move(run), std::move(when));
    };
    EditorState& s = m_state;
    const auto document = [this] { return hasDocument(); };
    const auto active = [this, &s] { return hasDocument() && getActiveLayer(s); };

    // A project file named here (typed, or with the filter switched) opens as a project.
    add("openFile", "Open Image\u2026", [this] {
        const QStringList paths = m_dialogs.open("Open Image", kImageFilter, false);
        if (!paths.isEmpty())
            openFiles(paths);
    });
    // The welcome screen's Open takes projects as well as images.
    add("openAny", "Open\u2026", [this] {
        const QStringList paths = m_dialogs.open("Open", kImageOrProjectFilter, false);
        if (!paths.isEmpty())
            openFiles(paths);
    });
    // Several files may be chosen at once; Place Image and Import Image as Layer share this
    // action.
    auto place = [this, &s] {
        const QStringList paths = m_dialogs.open("Place Image as Layer", kImageFilter, true);
        if (!paths.isEmpty())
            placeImageFiles(s, paths);
    };
    add("importPSD", "Import PSD\u2026", [this] {
        const QStringList paths = m_dialogs.open("Import PSD", "PSD (*.psd)", false);
        if (!paths.isEmpty())
            openFiles(paths);
    });
    add("importTIFF", "Import TIFF\u2026", [this] {
        // Unlike Open, a TIFF goes straight to importTiffFile instead of through openFiles.
        const QStringList paths = m_dialogs.open("Import TIFF", "TIFF (*.tiff *.tif)", false);
        if (!paths.isEmpty())
            importTiffFile(m_state, paths.front(), _openTabForNextDocument);
    });
    add("importSVG", "Import SVG\u2026", [this, &s] {
        const QStringList paths = m_dialogs.open("Import SVG", "SVG (*.svg)", false);
        if (!paths.isEmpty())
            importSvgFile(s, paths.front());
    }, document);
    add("exportAsPSD", "Export as PSD (layered)\u2026", [this, &s] {
        // Each export proposes a fixed name and the filter's suffixes through saveAsk; a cancelled
        // dialog (empty path) writes nothing.
        const QString path = saveAsk("Export as PSD", "tinctora-export.psd", "PSD (*.psd)");
        if (!path.isEmpty())
            exportAsPSD(s, path);
    }, document);
    add("exportAsTIFF", "Export as TIFF\u2026", [this, &s] {
        const QString path = saveAsk("Export as TIFF", "tinctora-export.tiff", "TIFF (*.tiff *.tif)");
        if (!path.isEmpty())
            exportAsTiff(s, path);
    }, document);
    add("exportAsSVG", "Export as SVG (rasterized)\u2026", [this, &s] {
        const QString path = saveAsk("Export as SVG", "tinctora-export.svg", "SVG (*.svg)");
        if (!path.isEmpty())
            exportAsSvg(s, path);
    }, document);
    add("placeImage", "Place Image as Layer\u2026", place, document);
    add("importImageAsLayer", "Import Image as Layer\u2026", place, document);
    add("saveProjectAs", "Save Project As\u2026", [this, &s] {
        // Proposes the current project file's name when there is one, else projectFileName(s).
        const QString proposed = s._projectFile.isEmpty() ? projectFileName(s) : QFileInfo(s._projectFile).fileName();
        const QString path = saveAsk("Save Project As", proposed, kProjectFilter);
        if (!path.isEmpty())
            saveProject(s, path);
    }, document);
    // A project that has its file is saved there; otherwise the file is asked for.
    add("saveProject", "Save Project", [this, &s] {
        if (s._projectFile.isEmpty())
            m_commands.run("saveProjectAs");
        else
            saveProject(s, s._projectFile);
    }, document);
    add("loadProject", "Open Project (.tcm)\u2026", [this, &s] {
        const QStringList paths = m_dialogs.open("Open Project", kProjectFilter, false);
        if (!paths.isEmpty())
            loadProject(s, paths.front());
    });
    add("allProjects", "All projects\u2026", [this] { m_welcome->showAllProjects(); });
    add("showExport", "Export Image\u2026", [this, &s] {
        ExportOptions last;
        // The dialog opens with the format, quality and scale chosen last; the stored int format
        // is cast back to ImageFormat.
        last.format = ImageFormat(m_lastExportFormat);
        last.quality = m_lastExportQuality;
        last.scale = m_lastExportScale;
        // The folder used last, else the pictures folder when there is one, else home.
        QString folder = m_lastFolder;
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // A remembered folder that no longer exists as a directory also falls back to home.
        if (!QFileInfo(folder).isDir())
            folder = QDir::homePath();
        ExportDialog dialog(s, last, folder, [this](const QString& current) { return m_dialogs.folder("Export to", current); },
                            this);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // Format, quality and scale are kept for the next opening, cancelled or not.
        ExportOptions options = dialog.options();
        m_lastExportFormat = int(options.format);
        m_lastExportQuality = options.quality;
        m_lastExportScale = options.scale;
        if (!accepted)
            return;
        // The size check runs after the dialog with the chosen scale; on error a toast shows the
        // message and nothing is written.
        if (const auto error = exportSizeError(s, options.scale)) {
            toast(s, QString::fromStdString(error->message));
            return;
        }
        // The dialog named the file; only replacing one is asked.
        const QString path = dialog.path();
        if (QFileInfo::exists(path) && !m_dialogs.confirm("Replace \"" + QFileInfo(path).fileName() + "\"?"))
            return;
        // The folder is remembered only once an export goes ahead, and the format becomes the one
        // the typed name resolves to.
        m_lastFolder = dialog.folder();
        options.format = dialog.format();
        doExport(s, options, path);
    }, document);
    add("quickExport", "Quick Export (PNG)", [this, &s] {
        // Proposes a name built from the document and the current time.
        const QString path = saveAsk("Quick Export", quickExportFileName(s, QDateTime::currentDateTime()), "PNG (*.png)");
        if (!path.isEmpty())
            quickExport(s, path);
    }, document);
    add("exportLayer", "Export Layer as PNG\u2026", [this, &s] {
        // The layer is encoded before any dialog, so a layer that cannot be encoded never asks for
        // a path.
        const auto png = encodeLayerExport(s, s.activeLayerIdx);
        if (!png)
            return;
        const Layer& l = *getActiveLayer(s);
        const QString path = saveAsk("Export Layer as PNG", layerExportFileName(l), "PNG (*.png)");
        if (!path.isEmpty())
            saveLayerExport(s, l.name, *png, path);
    }, active);
    add("backToLanding", "Back to Home", [this, &s] {
        // What the pending auto-save would have written is written now.
        m_autoSaver->onAutoSaveTimer(s);
        s.editorShown = false;
        // After hiding the editor, listeners are told through an EditorShown change.
        notify(s, DocumentChange::Kind::EditorShown);
    }, [&s] { return s.editorShown; });

    // Whichever clipboard was written last is pasted: the editor's own copy, or an image another
    // program put on the system clipboard after it.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { m_systemClipboardNewer = true; });
    add("ctxCut", "Cut", [this, &s] {
        ctxCut(s);
        m_systemClipboardNewer = false;
    }, active);
    add("ctxCopy", "Copy", [this, &s] {
        ctxCopy(s);
        m_systemClipboardNewer = false;
    }, active);
    // Paste is offered with a document and either an editor copy or an image on the system
    // clipboard.
    add("ctxPaste", "Paste", [this] { pasteFromEditorOrSystem(); }, [this, &s] {
        if (!hasDocument())
            return false;
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        return s._clipboard.has_value() || (mime && mime->hasImage());
    });

    add("newTab", "New Tab", [&s] { newTab(s); });
    add("nextTab", "Next Tab", [&s] { nextTab(s); }, document);
    add("previousTab", "Previous Tab", [&s] { previousTab(s); }, document);
    // Closing needs more than one open project, so the last tab stays.
    add("closeActiveTab", "Close Tab", [&s] { closeTab(s, s.activeTabIdx); }, [this, &s] { return hasDocument() && s.projects.size() > 1; });
}

void MainWindow::pasteFromEditorOrSystem()
{
    // The system image wins when the editor holds no copy or the system clipboard changed since
    // the editor's last cut or copy, and only if it decodes to a non-null QImage. With an editor
    // copy held and text copied elsewhere afterwards, the editor copy is pasted.
    if (!m_state._clipboard || m_systemClipboardNewer) {
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        if (mime && mime->hasImage()) {
            const QImage image = qvariant_cast<QImage>(mime->imageData());
            if (!image.isNull()) {
                pasteSystemImage(m_state, image);
                return;
            }
        }
    }
    ctxPaste(m_state);
}

void MainWindow::openFiles(const QStringList& paths)
{
    // Each file takes a tab of its own, the first one included: nothing blank is made before it.
    for (const QString& path : paths) {
        // Project file names open in a new tab of their own; other files go through openImageFile
        // with _openTabForNextDocument.
        if (isProjectFileName(path))
            openProjectInNewTab(m_state, path);
        else
            openImageFile(m_state, path, _openTabForNextDocument);
    }
}

void MainWindow::showEditor(bool shown)
{
    // Switches the stacked page; the welcome grid is rendered again each time it is shown, and the
    // menu and status bars appear only with the editor, which Open Menu Bar's condition checks.
    m_pages->setCurrentWidget(shown ? m_editorPage : static_cast<QWidget*>(m_welcome));
    if (!shown)
        m_welcome->renderGrid();
    menuBar()->setVisible(shown);
    statusBar()->setVisible(shown);
}

} // namespace tc
