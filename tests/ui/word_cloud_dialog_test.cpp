/*
 * Exercises the word cloud dialog inside the main window, with the words service URL pointed at a
 * local HTTP server through an environment variable. open() finds the File menu entry by object
 * name, checks its label and accent tone, triggers it, and waits up to ten seconds for generation
 * to finish. Tests then reach controls by object name through child(). The cases cover recolouring
 * without a new layout, adding the cloud as a layer, exporting before any cloud exists, and word
 * suggestions, including a failure after the server is closed.
 */
#include "core/editor_state.h"
#include "support/local_http_server.h"
#include "ui/main_window.h"
#include "ui/menu_spec.h"
#include "ui/notification.h"
#include "ui/word_cloud_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::LocalHttpServer;

class WordCloudDialogTest : public ::testing::Test {
protected:
    WordCloudDialogTest()
    {
        // The variable is set before any test opens the dialog, and it is removed again in the
        // destructor.
        qputenv("TINCTORA_WORDS_URL", server.url().toEncoded());
        window.show();
    }
    ~WordCloudDialogTest() override { qunsetenv("TINCTORA_WORDS_URL"); }

    // Opens the dialog from the File menu and waits for its first cloud.
    WordCloudDialog* open()
    {
        QMenu* file = window.menuBar()->findChild<QMenu*>("menu-File");
        EXPECT_NE(file, nullptr);
        QAction* entry = file ? file->findChild<QAction*>("menu-showWordCloud") : nullptr;
        EXPECT_NE(entry, nullptr);
        // A missing menu or entry gives a non-fatal failure and a null return; callers assert on
        // the result before using it.
        if (!entry)
            return nullptr;
        EXPECT_EQ(entry->text(), QString("Word Cloud\u2026"));
        EXPECT_EQ(entry->property("tone").toString(), "accent");
        entry->trigger();
        auto* dialog = window.findChild<WordCloudDialog*>("modal-wordcloud");
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(dialog->isVisible());
            // Polls until generation ends, so the checks that follow see a finished layout and
            // status.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isGenerating(); }, 10000));
        }
        return dialog;
    }
    template <class T>
    T* child(QWidget* in, const QString& name)
    {
        T* w = in->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    LocalHttpServer server;
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(WordCloudDialogTest, OpensGeneratesAndRecoloursWithoutANewLayout)
{
    WordCloudDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    const QString status = dialog->statusText();
    // The status must read as a word count and a duration in milliseconds, joined by a middle dot.
    EXPECT_TRUE(QRegularExpression("^\\d+ words \u00b7 \\d+ms$").match(status).hasMatch()) << status.toStdString();
    ASSERT_FALSE(dialog->layout().placed.empty());
    const double firstX = dialog->layout().placed.front().x;
    const QImage before = dialog->preview();

    child<QToolButton>(dialog, "wc-palette-ocean")->click();
    // A palette change keeps every placement, as seen in the first word's x position. It redraws
    // the preview and leaves the status text untouched.
    EXPECT_EQ(dialog->layout().placed.front().x, firstX);
    EXPECT_NE(dialog->preview(), before);
    EXPECT_EQ(dialog->statusText(), status);

    // A second opening keeps the controls and the layout.
    dialog->reject();
    // The spy is attached after the first generation, so a count of 0 shows that reopening did not
    // lay the cloud out again.
    QSignalSpy finished(dialog, &WordCloudDialog::generationFinished);
    open();
    EXPECT_EQ(finished.size(), 0);
    // The test keeps using the pointer from the first opening, and the layout read through it is
    // the same as before.
    EXPECT_EQ(dialog->layout().placed.front().x, firstX);
}

TEST_F(WordCloudDialogTest, AddAsLayerPutsTheCloudAtTheBottomAndCloses)
{
    WordCloudDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    const size_t layers = window.state().layers.size();
    child<QPushButton>(dialog, "wc-add-layer")->click();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(window.state().layers.size(), layers + 1);
    EXPECT_EQ(window.state().layers.back().name, "Word Cloud");
    // The new layer is last in the list and becomes active; with one layer before, both its index
    // and the active index are 1.
    EXPECT_EQ(window.state().activeLayerIdx, int(layers));
    EXPECT_EQ(window.notification()->text(), "Added word cloud as layer");
}

TEST_F(WordCloudDialogTest, NothingToExportBeforeACloudExists)
{
    // Built directly and never generated, so the dialog has no cloud to export.
    WordCloudDialog dialog(window.state(), {}, &window);
    child<QPushButton>(&dialog, "wc-export")->click();
    EXPECT_EQ(window.notification()->text(), "Generate a cloud first");
}

TEST_F(WordCloudDialogTest, SuggestionsBecomeChipsOrANetworkError)
{
    // Theme requests carry ml and the related-word requests carry rel_trg. Only an ml value of
    // exactly "rock&roll" returns rock-n-roll, so seeing that chip proves the ampersand was not
    // split off into a parameter of its own.
    server.route("/words", [](const LocalHttpServer::Request& r) {
        // The theme arrives as one value.
        const QByteArray json = !r.value("rel_trg").isEmpty() ? "[{\"word\":\"starlight\"},{\"word\":\"Love\"}]"
                                : r.value("ml") == "rock&roll" ? "[{\"word\":\"rock-n-roll\"}]"
                                                               : "[{\"word\":\"wrong\"}]";
        return LocalHttpServer::Response{200, json};
    });
    WordCloudDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    child<QPushButton>(dialog, "wc-suggest-toggle")->click();
    child<QLineEdit>(dialog, "wc-suggest-theme")->setText("rock&roll");
    auto* go = child<QPushButton>(dialog, "wc-suggest-go");
    QSignalSpy shown(dialog, &WordCloudDialog::suggestionsShown);
    go->click();
    // While the request is in flight, the button is disabled and shows an ellipsis.
    EXPECT_FALSE(go->isEnabled());
    EXPECT_EQ(go->text(), "\u2026");
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_TRUE(go->isEnabled());
    auto* chips = child<QListWidget>(dialog, "wc-suggest-chips");
    // "Love" is in the list already (ignoring case).
    ASSERT_EQ(chips->count(), 3);
    EXPECT_EQ(chips->item(0)->text(), "+ Add all 2");
    EXPECT_EQ(chips->item(1)->text(), "rock-n-roll");
    EXPECT_EQ(chips->item(2)->text(), "starlight");
    emit chips->itemClicked(chips->item(0));
    // "Add all" appends both words, each on its own line, at the end of the word list.
    EXPECT_TRUE(child<QPlainTextEdit>(dialog, "wc-words")->toPlainText().endsWith("\nrock-n-roll\nstarlight"));

    server.close();
    go->click();
    // With the server closed, the dialog still emits suggestionsShown, and it shows the network
    // error message instead of chips.
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(child<QLabel>(dialog, "wc-suggest-message")->text(), "Network error. Try again.");
}

} // namespace
} // namespace tc
