/*
 * Checks the hero-shot wizard: opening it from the welcome screen by shortcut, stepping forward
 * and cancelling, reopening it through its command with its fields kept, and building a document
 * from its settings. A second test builds the wizard on its own over a bare EditorState and feeds
 * it drag-and-drop events. It checks which step's drop zone receives a dropped file and that files
 * which do not decode as pictures are refused.
 */
#include "core/editor_state.h"
#include "ui/hero_wizard.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(HeroWizardUi, OpensByKeyOnTheWelcomeScreenKeepsItsFieldsAndBuilds)
{
    MainWindow window{MainWindow::Start::Welcome};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_FALSE(window.state().editorShown);
    QWidget* welcome = window.findChild<QWidget*>("welcome");
    ASSERT_TRUE(welcome);
    // Ctrl+Shift+H goes to whichever widget has focus, falling back to the welcome widget, and
    // must open the wizard at step 1.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : welcome, Qt::Key_H,
                    Qt::ControlModifier | Qt::ShiftModifier);
    HeroWizard* wizard = window.heroWizard();
    ASSERT_TRUE(wizard && wizard->isVisible());
    EXPECT_EQ(wizard->step(), 1);
    auto* width = wizard->findChild<QSpinBox*>("hero-width");
    ASSERT_TRUE(width);
    width->setValue(900);
    auto* next = wizard->findChild<QPushButton*>("hero-next");
    QTest::mouseClick(next, Qt::LeftButton);
    // Two Next clicks move from step 1 to step 3.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->step(), 3);
    QTest::mouseClick(wizard->findChild<QPushButton*>("hero-cancel"), Qt::LeftButton);
    EXPECT_FALSE(wizard->isVisible());

    ASSERT_TRUE(window.commands().run("showHeroWizard"));
    EXPECT_EQ(wizard->step(), 1) << "reopens on the first step";
    EXPECT_EQ(width->value(), 900) << "and with the fields as left";
    // From step 1, three clicks reach the last step, where the Next button becomes the build
    // button.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(next->text(), QString::fromUtf8("\u2726 Build Hero Shot"));
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_TRUE(window.state().editorShown);
    EXPECT_EQ(window.state().docW, 900);
    // Building leaves the welcome screen for the editor, with the width set earlier and a height
    // of 720.
    EXPECT_EQ(window.state().docH, 720);
}

TEST(HeroWizardUi, DropZonesTakePicturesAndIgnoreWhatDoesNotDecode)
{
    EditorState state;
    // There is no main window here; the wizard works directly on a local EditorState.
    HeroWizard wizard(state, [] { return QString(); });
    wizard.showHeroWizard();
    QTemporaryDir dir;
    QImage cutout(40, 30, QImage::Format_ARGB32);
    // The cutout is fully transparent, so the product label below reports transparency.
    cutout.fill(Qt::transparent);
    const QString png = dir.filePath("cutout.png");
    ASSERT_TRUE(cutout.save(png));
    const QString text = dir.filePath("notes.png"); // named as a picture, but text
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // Returns whether the drop was accepted. A refused drag-enter counts as a refusal, and the
    // drop is then never sent.
    auto drop = [&](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&wizard, &enter); // a drop follows an accepted entry
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&wizard, &event);
        return event.isAccepted();
    };
    auto* product = wizard.findChild<QPushButton*>("hero-product-drop");
    auto* background = wizard.findChild<QPushButton*>("hero-bg-drop");
    ASSERT_TRUE(product && background);

    // Step 3 holds the product drop zone.
    wizard._heroGoStep(3);
    const QString before = product->text();
    // The text file is refused and leaves both the label and the product setting untouched.
    EXPECT_FALSE(drop(text));
    EXPECT_EQ(product->text(), before);
    EXPECT_FALSE(wizard.settings().product);
    EXPECT_TRUE(drop(png));
    ASSERT_TRUE(wizard.settings().product);
    EXPECT_EQ(wizard.settings().product->size(), QSize(40, 30));
    EXPECT_EQ(product->text(), QString::fromUtf8("\u2713 cutout.png 40\u00d730 (has transparency) \u2014 click to change"));

    wizard._heroGoStep(2); // the same drop now lands in the background zone
    EXPECT_TRUE(drop(png));
    ASSERT_TRUE(wizard.settings().backgroundImage);
    // Only the prefix is checked. The em dash right after the size shows this label carries no
    // transparency note.
    EXPECT_TRUE(background->text().startsWith(QString::fromUtf8("\u2713 cutout.png 40\u00d730 \u2014")));
}

} // namespace
} // namespace tc
