#include "core/editor_state.h"
#include "tools/viewport.h"
#include "ui/canvas_view.h"
#include "ui/icons.h"
#include "ui/layers_panel.h"
#include "tools/tool_controller.h"
#include "ui/main_window.h"
#include "ui/panel_dock.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace tc {
namespace {

// The grid over a flat picture of `grey` at `zoom`: how far it moves pixels from the picture.
struct GridEffect {
    int strongest = 0;    // the largest change of any pixel, in levels
    double mean = 0;      // the average change over the document's frame
};

GridEffect gridOver(int grey, double zoom)
{
    EditorState state;
    state.docW = 3000;
    state.docH = 2000;
    state.zoom = zoom;
    const QSize area(800, 600);
    QImage image(area, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(grey, grey, grey));
    const ViewGeometry view = ViewGeometry::of(state, QSizeF(area));
    {
        QPainter p(&image);
        drawGrid(p, state, view);
    }
    const QRect frame = view.frame().toAlignedRect() & image.rect();
    GridEffect effect;
    double sum = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x) {
            const int change = std::abs(qGray(image.pixel(x, y)) - grey);
            effect.strongest = std::max(effect.strongest, change);
            sum += change;
        }
    effect.mean = sum / (double(frame.width()) * frame.height());
    return effect;
}

TEST(Grid, ShowsOnLightAndDarkPicturesAtEveryZoomWithoutCoveringThem)
{
    for (double zoom : {0.05, 0.1, 0.17, 0.25, 0.5, 1.0, 2.0, 4.0, 16.0}) {
        for (int grey : {0, 128, 255}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", grey " << grey);
            const GridEffect e = gridOver(grey, zoom);
            EXPECT_GE(e.strongest, 25);
            EXPECT_LE(e.mean, 8.0);
        }
    }
}

// The interface's style sheet for as long as a test runs, as the program applies it.
struct StyleSheet {
    StyleSheet()
    {
        registerUiResources();
        QFile qss(":/ui.qss");
        if (qss.open(QIODevice::ReadOnly))
            qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    }
    ~StyleSheet() { qApp->setStyleSheet({}); }
};

class Looks : public ::testing::Test {
protected:
    Looks()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    StyleSheet styleSheet;
    MainWindow window{MainWindow::Start::Editor};
};

// Whether an icon draws anything at the size a button shows it.
bool drawsSomething(const QIcon& icon, QIcon::State state = QIcon::Off)
{
    const QImage image = icon.pixmap(QSize(20, 20), 1.0, QIcon::Normal, state).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                return true;
    return false;
}

TEST_F(Looks, ButtonsShowIconsAndEveryCloseButtonLooksTheSame)
{
    QStringList checked;
    for (const char* prefix : {"tool-", "layers-btn-", "status-zoom-", "btn-", "palette-", "tab-new", "swap-colors"}) {
        for (QToolButton* b : window.findChildren<QToolButton*>()) {
            if (!b->objectName().startsWith(prefix) || b->objectName() == "palette-swatch" ||
                b->objectName() == "palette-source" || b->objectName().startsWith("palette-saved"))
                continue;
            if (b->objectName() == "layers-btn-showLayerStyles" || b->objectName() == "btn-auto-enhance")
                continue; // "fx" and "Auto" are their own signs
            SCOPED_TRACE(b->objectName().toStdString());
            EXPECT_TRUE(drawsSomething(b->icon()));
            EXPECT_TRUE(b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly);
            checked << b->objectName();
        }
    }
    EXPECT_GE(checked.size(), 25);
    // A checked tool draws in the highlighted text colour, which shows on the highlight.
    EXPECT_TRUE(drawsSomething(themeIcon("draw-brush"), QIcon::On));

    const QIcon close = makeCloseButton("Close")->icon();
    for (QToolButton* b : window.findChildren<QToolButton*>("tab-close"))
        EXPECT_EQ(b->icon().pixmap(16).toImage(), close.pixmap(16).toImage());
    EXPECT_FALSE(window.findChildren<QToolButton*>("tab-close").isEmpty());
}

TEST_F(Looks, TheNewTabButtonFollowsTheLastTab)
{
    auto* bar = window.findChild<QTabBar*>("tab-bar");
    auto* add = window.findChild<QToolButton*>("tab-new");
    ASSERT_TRUE(bar && add);
    QCoreApplication::processEvents();
    const int lastTabRight = bar->mapTo(add->parentWidget(), bar->tabRect(bar->count() - 1).topRight()).x();
    EXPECT_GE(add->x(), lastTabRight);
    EXPECT_LE(add->x() - lastTabRight, 4);
}

// Whether a control shows whole: its text or number is not cut, and it lies inside its parent.
void expectWhole(const QWidget* w)
{
    SCOPED_TRACE(w->objectName().toStdString() + " " + w->metaObject()->className());
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        EXPECT_GE(w->width(), label->sizeHint().width());
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty()) {
        EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(button->text()) + 8);
    } else if (qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
               qobject_cast<const QComboBox*>(w)) {
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
    }
    if (const QWidget* p = w->parentWidget()) {
        EXPECT_TRUE(p->rect().contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y();
    }
}

TEST_F(Looks, EveryPanelAndTheOptionsBarFitTheSmallestWindow)
{
    for (const auto& [width, tool] : {std::pair{800, "brush"}, {800, "pencil"}, {800, "select-rect"}, {1024, "pencil"},
                                      {800, "move"}}) {
        SCOPED_TRACE(std::to_string(width) + " " + tool);
        window.resize(width, 600);
        window.tools().setTool(tool);
        QCoreApplication::processEvents();
        auto* bar = window.findChild<QWidget*>("options-bar");
        ASSERT_NE(bar, nullptr);
        for (QWidget* w : bar->findChildren<QWidget*>())
            if (w->isVisibleTo(bar) && !w->objectName().startsWith("qt_"))
                expectWhole(w);
    }

    // The side column never squeezes a panel below what it needs (it scrolls instead), Color and
    // Layers are whole without scrolling, and the panels do not overlap.
    auto* scroll = window.findChild<QScrollArea*>("panels-scroll");
    ASSERT_NE(scroll, nullptr);
    QCoreApplication::processEvents(); // the bar went back to one row: the column grew
    for (const PanelDock* p : window.panels()->panels())
        if (!p->isHidden())
            EXPECT_GE(p->height(), p->minimumSizeHint().height()) << p->id().toStdString();
    const PanelDock* layersDock = window.panels()->panel("panel-layers");
    EXPECT_LE(layersDock->mapTo(scroll->viewport(), QPoint(0, layersDock->height())).y(), scroll->viewport()->height());
    const auto* colour = window.findChild<QWidget*>("panel-color");
    QList<QWidget*> stack;
    for (const char* name : {"color-sb-box", "color-hue-strip", "color-hex", "color-r", "color-g", "color-b", "cmyk-c"})
        stack << colour->findChild<QWidget*>(name);
    for (int i = 1; i < stack.size(); ++i) {
        ASSERT_TRUE(stack[i] && stack[i - 1]);
        EXPECT_GE(stack[i]->mapTo(colour, QPoint(0, 0)).y(), stack[i - 1]->mapTo(colour, QPoint(0, stack[i - 1]->height())).y())
            << stack[i]->objectName().toStdString();
    }
    for (const char* name : {"color-r-num", "color-g-num", "color-b-num", "color-hex", "layer-opacity"})
        expectWhole(window.findChild<QWidget*>(name));
    const auto* rows = window.findChild<QWidget*>("layer-rows");
    EXPECT_GE(rows->parentWidget()->height(), 4 * LayerRows::kRowHeight);
    // Nothing in the column lies past its right edge (the column does not scroll sideways).
    for (QAbstractButton* b : scroll->widget()->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(scroll->widget()) || b->objectName().startsWith("qt_"))
            continue;
        const QRect inViewport(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
        EXPECT_LE(inViewport.right(), scroll->viewport()->rect().right()) << b->objectName().toStdString();
    }
}

} // namespace
} // namespace tc
