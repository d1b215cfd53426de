// The File menu's ways in and out, the clipboard commands and the tab commands: each asks for a
// file where it needs one and hands the rest to the model.
#include "ui/main_window.h"

#include "core/app_config.h"
#include "core/clipboard.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/tabs.h"
#include "io/auto_save.h"
#include "io/image_commands.h"
#include "io/project_file.h"
#include "ui/export_dialog.h"
#include "ui/welcome_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStackedWidget>
#include <QStatusBar>

namespace tc {
namespace {

const QString kImageFilter = "Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.tif *.tiff *.svg)";
const QString kProjectFilter = "Tinctora projects (*.tcm *.json)";

} // namespace

void MainWindow::registerFileCommands()
{
    // Platform dialogs that start in the folder used last.
    m_dialogs.open = [this](const QString& title, const QString& filter, bool multiple) {
        QStringList paths;
        if (multiple)
            paths = QFileDialog::getOpenFileNames(this, title, m_lastFolder, filter);
        else if (const QString p = QFileDialog::getOpenFileName(this, title, m_lastFolder, filter); !p.isEmpty())
            paths << p;
        if (!paths.isEmpty())
            m_lastFolder = QFileInfo(paths.front()).absolutePath();
        return paths;
    };
    m_dialogs.save = [this](const QString& title, const QString& proposed, const QString& filter) {
        const QString start = m_lastFolder.isEmpty() ? proposed : m_lastFolder + '/' + proposed;
        const QString path = QFileDialog::getSaveFileName(this, title, start, filter);
        if (!path.isEmpty())
            m_lastFolder = QFileInfo(path).absolutePath();
        return path;
    };
    m_dialogs.alert = [this](const QString& text) {
        QMessageBox::information(this, QString::fromUtf8(config::kProductName), text);
    };

    auto add = [this](const char* id, const char* label, std::function<void()> run, std::function<bool()> when = {}) {
        addCommand(id, label, std::move(run), std::move(when));
    };
    EditorState& s = m_state;
    const auto document = [this] { return hasDocument(); };
    const auto active = [this, &s] { return hasDocument() && getActiveLayer(s); };

    add("openFile", "Open Image\u2026", [this, &s] {
        const QStringList paths = m_dialogs.open("Open Image", kImageFilter, false);
        if (!paths.isEmpty())
            openImageFile(s, paths.front(), _openTabForNextDocument);
    });
    auto place = [this, &s] {
        const QStringList paths = m_dialogs.open("Place Image as Layer", kImageFilter, true);
        if (!paths.isEmpty())
            placeImages(s, readImageFiles(paths));
    };
    add("placeImage", "Place Image as Layer\u2026", place, document);
    add("importImageAsLayer", "Import Image as Layer\u2026", place, document);
    add("saveProject", "Save Project", [this, &s] {
        const QString path = m_dialogs.save("Save Project", projectFileName(s), kProjectFilter);
        if (!path.isEmpty())
            saveProject(s, path);
    }, document);
    add("loadProject", "Open Project (.tcm)\u2026", [this, &s] {
        const QStringList paths = m_dialogs.open("Open Project", kProjectFilter, false);
        if (!paths.isEmpty())
            loadProject(s, paths.front());
    });
    add("showExport", "Export Image\u2026", [this, &s] {
        ExportOptions last;
        last.format = ImageFormat(m_lastExportFormat);
        last.quality = m_lastExportQuality;
        last.scale = m_lastExportScale;
        ExportDialog dialog(s, last, this);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // Format, quality and scale are kept for the next opening, cancelled or not.
        const ExportOptions options = dialog.options();
        m_lastExportFormat = int(options.format);
        m_lastExportQuality = options.quality;
        m_lastExportScale = options.scale;
        if (!accepted)
            return;
        // Refused before a file is chosen, not after.
        if (const auto error = exportSizeError(s, options.scale)) {
            toast(s, QString::fromStdString(error->message));
            return;
        }
        const QString path = m_dialogs.save("Export Image", dialog.fileName(), "");
        if (!path.isEmpty())
            doExport(s, options, path);
    }, document);
    add("quickExport", "Quick Export (PNG)", [this, &s] {
        const QString path = m_dialogs.save("Quick Export", quickExportFileName(s, QDateTime::currentDateTime()), "PNG (*.png)");
        if (!path.isEmpty())
            quickExport(s, path);
    }, document);
    add("exportLayer", "Export Layer as PNG\u2026", [this, &s] {
        const auto png = encodeLayerExport(s, s.activeLayerIdx);
        if (!png)
            return;
        const Layer& l = *getActiveLayer(s);
        const QString path = m_dialogs.save("Export Layer as PNG", layerExportFileName(l), "PNG (*.png)");
        if (!path.isEmpty())
            saveLayerExport(s, l.name, *png, path);
    }, active);
    add("backToLanding", "Back to Home", [this, &s] {
        // What the pending auto-save would have written is written now.
        m_autoSaver->onAutoSaveTimer(s);
        s.editorShown = false;
        notify(s, DocumentChange::Kind::EditorShown);
    }, [&s] { return s.editorShown; });

    add("ctxCut", "Cut", [&s] { ctxCut(s); }, active);
    add("ctxCopy", "Copy", [&s] { ctxCopy(s); }, active);
    add("ctxPaste", "Paste", [this] { pasteFromEditorOrSystem(); }, [this, &s] {
        if (!hasDocument())
            return false;
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        return s._clipboard.has_value() || (mime && mime->hasImage());
    });

    add("newTab", "New Tab", [&s] { newTab(s); });
    add("nextTab", "Next Tab", [&s] { nextTab(s); }, document);
    add("previousTab", "Previous Tab", [&s] { previousTab(s); }, document);
    add("closeActiveTab", "Close Tab", [&s] { closeTab(s, s.activeTabIdx); }, [this, &s] { return hasDocument() && s.projects.size() > 1; });
}

void MainWindow::pasteFromEditorOrSystem()
{
    // The editor's own clipboard first; an image on the system clipboard when it is empty.
    if (!m_state._clipboard) {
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
    for (const QString& path : paths) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == "tcm" || suffix == "json") {
            // The first document replaces the blank one the editor starts with; later ones
            // get tabs of their own, as images do.
            if (!m_state.editorShown) {
                launchEditor(m_state);
                loadProject(m_state, path);
            } else {
                openProjectInNewTab(m_state, path);
            }
        } else {
            openImageFile(m_state, path, _openTabForNextDocument);
        }
    }
}

void MainWindow::showEditor(bool shown)
{
    m_pages->setCurrentWidget(shown ? m_editorPage : static_cast<QWidget*>(m_welcome));
    if (!shown)
        m_welcome->renderGrid();
    menuBar()->setVisible(shown);
    statusBar()->setVisible(shown);
}

} // namespace tc
