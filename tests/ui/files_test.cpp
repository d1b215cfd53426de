#include "core/document.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/tabs.h"
#include "io/auto_save.h"
#include "io/image_codec.h"
#include "io/project_file.h"
#include "io/project_store.h"
#include "ui/all_projects_dialog.h"
#include "ui/banner.h"
#include "ui/canvas_view.h"
#include "ui/export_dialog.h"
#include "ui/main_window.h"
#include "ui/notification.h"
#include "ui/project_cards.h"
#include "ui/task_runner.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tc {
namespace {

// Runs `act` once a widget of type T (a popup menu or a modal dialog) has opened.
template <class T>
void whenShown(std::function<void(T*)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* top = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (auto* w = qobject_cast<T*>(top)) {
            poll->stop();
            poll->deleteLater();
            act(w);
        }
    });
    poll->start();
}

void chooseFromMenu(const char* actionName)
{
    whenShown<QMenu>([actionName](QMenu* menu) {
        menu->setActiveAction(menu->findChild<QAction*>(actionName));
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

void answerYes()
{
    whenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
}

// Where the card of `id` is on screen, once the list has laid out its cards.
QPoint cardCentre(ProjectCards* cards, const QString& id)
{
    cards->doItemsLayout();
    const QRect card = cards->visualItemRect(cards->item(cards->rowOf(id)));
    EXPECT_FALSE(card.isEmpty()) << id.toStdString();
    return card.center();
}

void openCardMenu(ProjectCards* cards, const QString& id)
{
    const QPoint at = cardCentre(cards, id);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, cards->viewport()->mapToGlobal(at));
    QApplication::sendEvent(cards->viewport(), &event);
}

ProjectDocument oneLayerDocument(const QString& layerName, int w = 40, int h = 30)
{
    Layer layer(layerName, w, h);
    layer.canvas.fill(0xff2080c0);
    ProjectDocument doc;
    doc.docW = w;
    doc.docH = h;
    doc.layers = {layer};
    return doc;
}

// Each test has a store of its own.
class Files : public ::testing::Test {
protected:
    Files() : m_previous(qgetenv("TINCTORA_DATA_DIR")) { qputenv("TINCTORA_DATA_DIR", data.path().toLocal8Bit()); }
    ~Files() override
    {
        window.reset();
        qputenv("TINCTORA_DATA_DIR", m_previous);
    }
    MainWindow& open(MainWindow::Start start = MainWindow::Start::Welcome)
    {
        window = std::make_unique<MainWindow>(start);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    template <class T = QWidget>
    T* find(const char* name)
    {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void storeProject(const QString& id, const QString& name, qint64 date, const ProjectDocument& doc)
    {
        const auto stored = storedProjectOf(doc);
        ASSERT_TRUE(stored);
        ASSERT_TRUE(storeProjectAndRecent(localStore(), id, *stored, RecentEntry{id, name, doc.docW, doc.docH, "", date}));
    }
    // Finishes every task and hands every save to the store.
    void settle()
    {
        window->tasks().waitForIdle();
        window->autoSaver().waitForIdle();
        QCoreApplication::sendPostedEvents();
    }
    QString toastText() const { return window->notification()->text(); }

    QTemporaryDir data, files;
    std::unique_ptr<MainWindow> window;

private:
    QByteArray m_previous;
};

// Cards act on the project they show, also when an auto-save reorders the list under the menu.
TEST_F(Files, CardMenuActsOnTheCardsProjectWhateverTheListDid)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    storeProject("proj_a", "A", now - 3000, oneLayerDocument("a"));
    storeProject("proj_b", "B", now - 2000, oneLayerDocument("b"));
    storeProject("proj_c", "C", now - 1000, oneLayerDocument("c"));
    open();
    auto* grid = find<ProjectCards>("ws-grid");
    ASSERT_EQ(grid->count(), 3);
    ASSERT_EQ(grid->idAt(1), "proj_b");

    whenShown<QMenu>([](QMenu* menu) {
        // Another project saves meanwhile and moves to the head.
        wsAddRecent("A", 40, 30, "", "proj_a");
        menu->setActiveAction(menu->findChild<QAction*>("ws-card-delete"));
        QTest::keyClick(menu, Qt::Key_Return);
        answerYes();
    });
    openCardMenu(grid, "proj_b");
    EXPECT_FALSE(wsProjectEntry("proj_b"));
    EXPECT_TRUE(wsProjectEntry("proj_a"));
    EXPECT_TRUE(wsProjectEntry("proj_c"));
    EXPECT_EQ(grid->count(), 2);
    EXPECT_EQ(grid->idAt(0), "proj_a");
}

// Records that fell off the recent cards are listed by "All projects…", can be deleted there with
// the card menu, and open from there.
TEST_F(Files, AllProjectsReachesEveryStoredRecord)
{
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 100'000;
    for (int i = 0; i <= kMaxRecentProjects; ++i)
        storeProject("proj_" + QString::number(i), "Project " + QString::number(i), start + i,
                     oneLayerDocument("Layer " + QString::number(i), 20, 10));
    open();
    EXPECT_EQ(find<ProjectCards>("ws-grid")->count(), kMaxRecentProjects);

    int listed = 0, afterDelete = 0;
    whenShown<AllProjectsDialog>([&](AllProjectsDialog* dialog) {
        ProjectCards* cards = dialog->cards();
        listed = cards->count();
        chooseFromMenu("ws-card-delete");
        answerYes();
        openCardMenu(cards, "proj_0");
        afterDelete = cards->count();
        const QPoint card = cardCentre(cards, "proj_1");
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, card);
        QTest::mouseDClick(cards->viewport(), Qt::LeftButton, {}, card);
        // Should the double-click not open the card, the dialog must still end.
        if (dialog->isVisible())
            dialog->reject();
    });
    QTest::mouseClick(find<QPushButton>("ws-all"), Qt::LeftButton);
    EXPECT_EQ(listed, kMaxRecentProjects + 1);
    EXPECT_EQ(afterDelete, kMaxRecentProjects);
    EXPECT_FALSE(*wsLoadProjectData("proj_0"));

    settle();
    EditorState& s = window->state();
    EXPECT_TRUE(s.editorShown);
    EXPECT_EQ(s.layers.at(0).name, "Layer 1");
    EXPECT_EQ(s.projects.at(size_t(s.activeTabIdx)).name, "Project 1");
}

// Opening a project file within the auto-save delay of an edit keeps that edit in the store.
TEST_F(Files, OpeningAProjectRightAfterAnEditStoresTheEditFirst)
{
    const QString path = files.filePath("other.tcm");
    ASSERT_TRUE(writeProjectFile(path, oneLayerDocument("Loaded")));
    open(MainWindow::Start::Editor);
    window->setDialogs({.open = [&](const QString&, const QString&, bool) { return QStringList{path}; }});
    window->commands().run("addLayer");
    window->commands().run("loadProject");
    settle();
    EXPECT_EQ(window->state().layers.at(0).name, "Loaded");
    const auto ids = localStore().projectIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ((*wsLoadProjectData(ids[0]))->layers.size(), 2u);
}

// Files from the command line: each in a tab named after it, the first included, and a word
// for the one that does not open.
TEST_F(Files, FilesFromTheCommandLineOpenInTabsOfTheirOwn)
{
    const QString project = files.filePath("poster.tcm");
    ASSERT_TRUE(writeProjectFile(project, oneLayerDocument("Art")));
    open();
    window->openFiles({project, files.filePath("missing.png")});
    settle();
    EditorState& s = window->state();
    EXPECT_TRUE(s.editorShown);
    ASSERT_EQ(s.projects.size(), 1u);
    EXPECT_EQ(s.projects[0].name, "poster");
    EXPECT_EQ(s.layers.at(0).name, "Art");
    EXPECT_EQ(toastText(), "Cannot open \"missing.png\": File not found");
}

// The welcome screen's Open offers and opens project files as well as images.
TEST_F(Files, TheWelcomeScreensOpenTakesProjects)
{
    const QString project = files.filePath("poster.tcm");
    ASSERT_TRUE(writeProjectFile(project, oneLayerDocument("Art")));
    open();
    QString offered;
    window->setDialogs({.open = [&](const QString&, const QString& filter, bool) {
        offered = filter;
        return QStringList{project};
    }});
    QTest::mouseClick(find<QPushButton>("ws-open"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(offered.contains("*.tcm")) << offered.toStdString();
    EXPECT_TRUE(offered.contains("*.png")) << offered.toStdString();
    EXPECT_TRUE(window->state().editorShown);
    EXPECT_EQ(window->state().layers.at(0).name, "Art");
    EXPECT_EQ(window->state()._projectFile, project);
}

// A refused file leaves the welcome screen as it was: no blank document, nothing stored.
TEST_F(Files, ARefusedFileOnTheCommandLineLeavesNothingBehind)
{
    const QString bad = files.filePath("bad.tcm");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"docW\":");
    }
    open();
    window->openFiles({bad});
    settle();
    EXPECT_FALSE(window->state().editorShown);
    EXPECT_TRUE(window->state().projects.empty());
    EXPECT_EQ(toastText(), "Error loading project \"bad.tcm\"");
    window->autoSaver().onAutoSaveTimer(window->state());
    settle();
    EXPECT_TRUE(localStore().projectIds().empty());
    EXPECT_TRUE(wsRecentProjects().empty());
}

// Ctrl+S asks once, adds the missing extension, then saves to that file; Ctrl+Alt+S asks again.
TEST_F(Files, SaveWritesToTheProjectsFileAndSaveAsAsks)
{
    open(MainWindow::Start::Editor);
    int asked = 0;
    window->setDialogs({.save = [&](const QString&, const QString&, const QString&) {
        ++asked;
        return files.filePath(asked == 1 ? "noext" : "second");
    }});
    QWidget* canvas = window->canvasView();
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    settle();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(QFile::exists(files.filePath("noext.tcm")));
    EXPECT_FALSE(window->state()._isDirty);

    window->commands().run("addLayer");
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    settle();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readProjectFile(files.filePath("noext.tcm"))->layers.size(), 2u);

    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    settle();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(QFile::exists(files.filePath("second.tcm")));
}

// The export dialog names the file; its extension decides the format; no second dialog asks.
TEST_F(Files, ExportAsksForTheNameOnceAndWritesWhatTheExtensionSays)
{
    open(MainWindow::Start::Editor);
    int saveAsked = 0;
    window->setDialogs({.save = [&](const QString&, const QString&, const QString&) {
                            ++saveAsked;
                            return QString();
                        },
                        .folder = [&](const QString&, const QString&) { return files.path(); }});
    whenShown<ExportDialog>([](ExportDialog* dialog) {
        auto* format = dialog->findChild<QComboBox*>("export-format");
        format->setCurrentIndex(format->findText("JPEG"));
        dialog->findChild<QLineEdit*>("export-filename")->setText("x.png");
        dialog->findChild<QPushButton*>("export-choose-folder")->click();
        dialog->findChild<QPushButton*>("export-ok")->click();
    });
    window->commands().run("showExport");
    settle();
    EXPECT_EQ(saveAsked, 0);
    QFile written(files.filePath("x.png"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(sniffImageFormat(written.read(16)), ImageFormat::Png);
    EXPECT_EQ(toastText(), QString::fromUtf8("Exported 1200\u00d7800 PNG"));
}

// After a copy inside the editor, an image copied later elsewhere is what Paste gives, and the
// other way round.
TEST_F(Files, PasteTakesTheNewerClipboard)
{
    open(MainWindow::Start::Editor);
    EditorState& s = window->state();
    window->commands().run("ctxCopy");
    QImage outside(30, 20, QImage::Format_ARGB32);
    outside.fill(Qt::red);
    QApplication::clipboard()->setImage(outside);
    window->commands().run("ctxPaste");
    EXPECT_EQ(s.layers.at(0).name, "Pasted Image");
    window->commands().run("ctxCopy");
    window->commands().run("ctxPaste");
    EXPECT_EQ(s.layers.at(0).name, "Pasted Image (pasted)");
}

// A failing auto-save stays on screen until a save succeeds.
TEST_F(Files, AFailedAutoSaveIsShownUntilASaveSucceeds)
{
    open(MainWindow::Start::Editor);
    auto* banner = find<Banner>("autosave-banner");
    const QString blocked = files.filePath("blocked");
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    qputenv("TINCTORA_DATA_DIR", blocked.toLocal8Bit());
    window->commands().run("addLayer");
    window->autoSaver().onAutoSaveTimer(window->state());
    settle();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->text().startsWith("Auto-save failed (cannot make the folder")) << banner->text().toStdString();
    QTest::qWait(Notification::kVisibleMs + 100);
    EXPECT_TRUE(banner->isVisible());

    qputenv("TINCTORA_DATA_DIR", data.path().toLocal8Bit());
    window->autoSaver().onAutoSaveTimer(window->state());
    settle();
    EXPECT_FALSE(banner->isVisible());
}

// A store that could not be read is kept aside; the next start says so, once.
TEST_F(Files, ADamagedStoreIsReportedOnce)
{
    {
        QFile junk(data.filePath("tinctora.db"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, '\x5a'));
    }
    open();
    auto* banner = find<Banner>("store-banner");
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->text().contains("kept aside")) << banner->text().toStdString();
    open();
    EXPECT_FALSE(find<Banner>("store-banner")->isVisible());
}

// Sizes beyond what a project can hold are refused in the dialog, which says the range.
TEST_F(Files, NewProjectRefusesSizesBeyondTheLimit)
{
    open();
    QString error;
    whenShown<QDialog>([&](QDialog* dialog) {
        dialog->findChild<QLineEdit*>("ws-new-width")->setText("20000");
        dialog->findChild<QLineEdit*>("ws-new-height")->setText("20000");
        auto* create = dialog->findChild<QPushButton*>("ws-new-create");
        create->click();
        auto* label = dialog->findChild<QLabel*>("ws-new-error");
        error = label->isVisible() ? label->text() : QString();
        EXPECT_TRUE(dialog->isVisible());
        dialog->findChild<QLineEdit*>("ws-new-width")->setText("640");
        dialog->findChild<QLineEdit*>("ws-new-height")->setText("480");
        create->click();
    });
    QTest::mouseClick(find<QPushButton>("ws-new"), Qt::LeftButton);
    settle();
    EXPECT_EQ(error, "Width and height must be whole numbers from 1 to 16000 px");
    EXPECT_EQ(QSize(window->state().docW, window->state().docH), QSize(640, 480));
}

// New tabs never take a name a stored project already carries.
TEST_F(Files, UntitledNamesStayUniqueAfterARestart)
{
    storeProject("proj_u2", "Untitled 2", QDateTime::currentMSecsSinceEpoch(), oneLayerDocument("x"));
    open();
    window->commands().run("newTab");
    EXPECT_EQ(window->state().projects.back().name, "Untitled 3");
}

} // namespace
} // namespace tc
