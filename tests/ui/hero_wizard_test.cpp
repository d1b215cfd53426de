#include "core/editor_state.h"
#include "ui/hero_wizard.h"
#include "ui/main_window.h"

#include <QApplication>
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
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->step(), 3);
    QTest::mouseClick(wizard->findChild<QPushButton*>("hero-cancel"), Qt::LeftButton);
    EXPECT_FALSE(wizard->isVisible());

    ASSERT_TRUE(window.commands().run("showHeroWizard"));
    EXPECT_EQ(wizard->step(), 1) << "reopens on the first step";
    EXPECT_EQ(width->value(), 900) << "and with the fields as left";
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(next->text(), QString::fromUtf8("\u2726 Build Hero Shot"));
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_TRUE(window.state().editorShown);
    EXPECT_EQ(window.state().docW, 900);
    EXPECT_EQ(window.state().docH, 720);
}

} // namespace
} // namespace tc
