/*
 * Exercises the pattern maker, ASCII mosaic, collage and mockup dialogs end to end. Each is opened
 * from its File menu action, and the test reads back status text, toasts, previews and the layers
 * each one produces. The fixture replaces the window's file dialogs: opening answers with whatever
 * openAnswer holds at that moment, and saving records the proposed name and answers with a path in
 * the temporary folder. Loads and exports go through the window's task runner, so tests call
 * settle before checking results. Previews render on their own, so waitForPreview polls until a
 * dialog reports that it has stopped rendering.
 */
#include "core/editor_state.h"
#include "ui/ascii_mosaic_dialog.h"
#include "ui/collage_dialog.h"
#include "ui/main_window.h"
#include "ui/mockup_dialog.h"
#include "ui/notification.h"
#include "ui/pattern_maker_dialog.h"
#include "ui/task_runner.h"

#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tc {
namespace {

// The four picture generators driven through their File menu entries, with the window's file
// dialogs answering from a temporary folder.
class GeneratorDialogs : public ::testing::Test {
protected:
    GeneratorDialogs()
    {
        MainWindow::Dialogs dialogs;
        // Both lambdas read members through this at call time, so a test can change openAnswer
        // between clicks and inspect proposals afterwards.
        dialogs.open = [this](const QString&, const QString&, bool) { return openAnswer; };
        dialogs.save = [this](const QString&, const QString& proposed, const QString&) {
            proposals << proposed;
            return dir.filePath(proposed);
        };
        window.setDialogs(std::move(dialogs));
        window.show();
    }
    template <class D>
    D* open(const char* command, const char* name)
    {
        QMenu* file = window.menuBar()->findChild<QMenu*>("menu-File");
        // Actions are named "menu-" plus the command id. A missing menu or action yields null, so
        // the caller's ASSERT stops the test.
        QAction* entry = file ? file->findChild<QAction*>(QString("menu-") + command) : nullptr;
        EXPECT_NE(entry, nullptr) << command;
        if (!entry)
            return nullptr;
        entry->trigger();
        // The dialog is found by its object name after the trigger, and it must already be
        // visible.
        auto* dialog = window.findChild<D*>(name);
        EXPECT_TRUE(dialog && dialog->isVisible()) << name;
        return dialog;
    }
    template <class T>
    T* in(QWidget* dialog, const QString& name)
    {
        T* w = dialog->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Writes a solid w x h picture into the temporary folder and returns its path, ready to use as
    // an open-dialog answer.
    QString picture(const QString& name, int w, int h, QRgb colour)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Blocks until queued tasks finish, so loads and exports have landed before the assertions
    // run.
    void settle() { window.tasks().waitForIdle(); }
    QString lastToast() const { return window.notification()->text(); }

    QTemporaryDir dir;
    QStringList openAnswer;
    QStringList proposals;
    // Declared after dir, so the window is destroyed before the temporary folder is removed.
    MainWindow window{MainWindow::Start::Editor};
};

template <class D>
bool waitForPreview(D* dialog)
{
    // Returns false if rendering is still running after 20 seconds, and the calling ASSERT turns
    // that into a failure.
    return QTest::qWaitFor([dialog] { return !dialog->rendering(); }, 20000);
}

TEST_F(GeneratorDialogs, PatternMakerRedrawsOnEveryChangeAndDropsStaleRuns)
{
    auto* dialog = open<PatternMakerDialog>("showPatternMaker", "modal-pattern");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitForPreview(dialog));
    // The starting settings give 25 items over 2 x 2 tiles. The timing part varies, so only its
    // digits are matched.
    EXPECT_TRUE(QRegularExpression("^25 items \u00b7 2\u00d72 tiles \u00b7 \\d+ms$").match(dialog->status()).hasMatch())
        << dialog->status().toStdString();

    // Over a million lattice points, replaced at once by a plain setting: only the last one shows.
    in<QSlider>(dialog, "pat-tile-size-slider")->setValue(1200);
    in<QSlider>(dialog, "pat-item-size-slider")->setValue(20);
    in<QSlider>(dialog, "pat-spacing-slider")->setValue(-19);
    in<QSlider>(dialog, "pat-spacing-slider")->setValue(130);
    ASSERT_TRUE(waitForPreview(dialog));
    // Only the final spacing of 130 is reflected: 64 items on a single tile.
    EXPECT_TRUE(dialog->status().startsWith(QString::fromUtf8("64 items \u00b7 1\u00d71 tiles"))) << dialog->status().toStdString();

    in<QPushButton>(dialog, "pat-mode-camo")->click();
    // Choosing camo style 2 also rewrites blob size and density, to 220 and 8.
    in<QComboBox>(dialog, "pat-camo-style")->setCurrentIndex(2);
    EXPECT_EQ(dialog->settings().blobSize, 220);
    EXPECT_EQ(dialog->settings().density, 8);
    ASSERT_TRUE(waitForPreview(dialog));
    const QImage before = dialog->preview();
    // Reroll keeps the settings but must produce a different picture.
    in<QPushButton>(dialog, "pat-reroll")->click();
    ASSERT_TRUE(waitForPreview(dialog));
    EXPECT_NE(dialog->preview(), before);

    in<QPushButton>(dialog, "pat-mode-image")->click();
    ASSERT_TRUE(waitForPreview(dialog));
    EXPECT_EQ(dialog->status(), "Upload an image");
    // In image mode with nothing loaded, fill is refused and a toast explains why.
    QTest::mouseClick(in<QPushButton>(dialog, "pat-fill"), Qt::LeftButton);
    EXPECT_EQ(lastToast(), "Upload an image first");

    // The answer is a path that does not exist, so the load fails with a message instead of an
    // image.
    openAnswer = {dir.filePath("missing.png")};
    in<QPushButton>(dialog, "pat-upload")->click();
    settle();
    EXPECT_EQ(dialog->imageInfo(), "Could not load image.");
    openAnswer = {picture("logo.png", 512, 512, qRgb(10, 200, 30))};
    in<QPushButton>(dialog, "pat-upload")->click();
    settle();
    EXPECT_EQ(dialog->imageInfo(), QString::fromUtf8("Loaded: 512\u00d7512px"));

    const size_t layers = window.state().layers.size();
    QTest::mouseClick(in<QPushButton>(dialog, "pat-fill"), Qt::LeftButton);
    settle();
    ASSERT_EQ(window.state().layers.size(), layers + 1);
    // The new layer is named after the picture file without its extension, and filling closes the
    // dialog.
    EXPECT_EQ(window.state().layers.back().name, "Pattern: logo");
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(GeneratorDialogs, AsciiMosaicDrawsOnceAPictureIsLoadedAndExports)
{
    auto* dialog = open<AsciiMosaicDialog>("showAsciiMosaic", "modal-ascii");
    ASSERT_TRUE(dialog);
    // Nothing is drawn until a picture is loaded, and export is refused.
    EXPECT_EQ(dialog->status(), "Upload an image to start");
    QTest::mouseClick(in<QPushButton>(dialog, "asc-export-png"), Qt::LeftButton);
    EXPECT_EQ(lastToast(), "Upload an image first");

    openAnswer = {picture("sky.png", 1600, 900, qRgb(255, 255, 255))};
    in<QPushButton>(dialog, "asc-upload")->click();
    settle();
    ASSERT_TRUE(waitForPreview(dialog));
    // The 1600 x 900 picture gives 100 columns by 28 rows and a half-size preview of 800 x 450.
    EXPECT_TRUE(QRegularExpression("^100\u00d728 chars \u00b7 \\d+ms$").match(dialog->status()).hasMatch())
        << dialog->status().toStdString();
    EXPECT_EQ(dialog->preview().size(), QSize(800, 450));

    in<QSlider>(dialog, "asc-resolution-slider")->setValue(50);
    ASSERT_TRUE(waitForPreview(dialog));
    // Halving the resolution to 50 columns halves the rows to 14.
    EXPECT_TRUE(dialog->status().startsWith(QString::fromUtf8("50\u00d714 chars")));

    QTest::mouseClick(in<QPushButton>(dialog, "asc-export-txt"), Qt::LeftButton);
    settle();
    // The proposed file name is the picture's base name plus "-ascii.txt", and the save answer
    // places it in the temporary folder.
    EXPECT_EQ(proposals.back(), "sky-ascii.txt");
    QFile text(dir.filePath("sky-ascii.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // An all-white picture gives a first row of fifty '@' characters. Exporting leaves the dialog
    // open.
    EXPECT_TRUE(text.readAll().startsWith(QByteArray(50, '@') + '\n'));
    EXPECT_TRUE(dialog->isVisible());

    QTest::mouseClick(in<QPushButton>(dialog, "asc-new-doc"), Qt::LeftButton);
    settle();
    // The new document takes the picture's size and is named from its base name, and creating it
    // closes the dialog.
    EXPECT_EQ(window.state().layers.front().name, "ASCII sky");
    EXPECT_EQ(lastToast(), QString::fromUtf8("New document \u2014 1600\u00d7900"));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(GeneratorDialogs, CollageCountsPicturesAndCreatesATab)
{
    auto* dialog = open<CollageDialog>("showCollage", "modal-collage");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->counterText(), "No images yet");
    QTest::mouseClick(in<QPushButton>(dialog, "collage-create"), Qt::LeftButton);
    EXPECT_EQ(lastToast(), "Add at least 2 images");

    // The middle file is written below as a PNG signature followed by text, so it does not decode
    // and only two of the three are counted.
    openAnswer = {picture("a.png", 600, 400, qRgb(255, 0, 0)), dir.filePath("broken.png"),
                  picture("b.png", 400, 600, qRgb(0, 0, 255))};
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG not really");
    broken.close();
    in<QPushButton>(dialog, "collage-add")->click();
    settle();
    EXPECT_EQ(dialog->counterText(), "2 images");
    // Removing the first picture leaves one. Adding the same three files again skips the broken
    // one once more, which gives three.
    in<QToolButton>(dialog, "collage-remove-0")->click();
    EXPECT_EQ(dialog->counterText(), "1 image");
    in<QPushButton>(dialog, "collage-add")->click();
    settle();
    EXPECT_EQ(dialog->counterText(), "3 images");

    // Tab index 1 is the Magic mode.
    in<QTabWidget>(dialog, "collage-modes")->setCurrentIndex(1);
    EXPECT_EQ(dialog->settings().mode, CollageMode::Magic);
    QTest::mouseClick(in<QPushButton>(dialog, "collage-create"), Qt::LeftButton);
    settle();
    EXPECT_EQ(lastToast(), QString::fromUtf8("Collage created \u2014 3 images"));
    EXPECT_EQ(window.state().layers.front().name, "Collage");
    EXPECT_FALSE(dialog->isVisible());

    // Each opening starts over.
    dialog = open<CollageDialog>("showCollage", "modal-collage");
    EXPECT_EQ(dialog->counterText(), "No images yet");
    EXPECT_EQ(dialog->settings().mode, CollageMode::Grid);
}

TEST_F(GeneratorDialogs, MockupLabelsThePictureSwitchesTabsAndCreates)
{
    auto* dialog = open<MockupDialog>("showMockup", "modal-mockup");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->pictureLabel(), "No image yet");
    QTest::mouseClick(in<QPushButton>(dialog, "mockup-create"), Qt::LeftButton);
    EXPECT_EQ(lastToast(), "Choose an image first");

    openAnswer = {picture("photo.png", 2400, 1600, qRgba(30, 60, 90, 255))};
    in<QPushButton>(dialog, "mockup-choose")->click();
    settle();
    // The 2400 x 1600 picture is reported scaled so its long side is 1600: 1600 x 1600 / 2400 =
    // 1066.7, shown as 1067.
    EXPECT_EQ(dialog->pictureLabel(), QString::fromUtf8("photo.png (1600\u00d71067)"));

    // Tab 2 preselects the browser template. The gallery must finish drawing before the finder
    // tile is clicked.
    in<QTabBar>(dialog, "mockup-tabs")->setCurrentIndex(2);
    EXPECT_EQ(dialog->selectedTemplate(), "browser");
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->galleryDrawing(); }, 10000));
    in<QToolButton>(dialog, "mockup-template-finder")->click();
    EXPECT_EQ(dialog->selectedTemplate(), "finder");

    QTest::mouseClick(in<QPushButton>(dialog, "mockup-create"), Qt::LeftButton);
    settle();
    // Creating replaces the document with the template's 1360 x 960 canvas, names the layer after
    // the template and closes the dialog.
    EXPECT_EQ(QSize(window.state().docW, window.state().docH), QSize(1360, 960));
    EXPECT_EQ(window.state().layers.front().name, QString::fromUtf8("Mockup \u2014 macOS Window"));
    EXPECT_EQ(lastToast(), "Mockup created");
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
} // namespace tc
