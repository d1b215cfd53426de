/*
 * GoogleTest cases for the filter and adjustment dialogs of a shown MainWindow. They check that
 * menu entries, shortcuts and the Auto button run through the command registry, that dialogs
 * preview onto the layer, that Apply records an entry named after the filter, and that Escape or
 * Cancel restores the pixels. The fixture paints a 120 by 80 pattern into the first layer and
 * records it as "Picture", so there is something to change and a known entry before each test's
 * own. Tests open dialogs by command or key, wait on the preview with settle, then compare the
 * layer either with the untouched source or with expected().
 */
#include "core/editor_state.h"
#include "core/history.h"
#include "imaging/filter_commands.h"
#include "imaging/filter_engine.h"
#include "ui/adjustment_dialogs.h"
#include "ui/canvas_view.h"
#include "ui/command_registry.h"
#include "ui/key_map.h"
#include "ui/main_window.h"
#include "ui/menu_spec.h"
#include "ui/task_runner.h"
#include "ui/param_form.h"
#include "ui/preview_dialog.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::historyLabels;

class FilterDialogs : public ::testing::Test {
protected:
    FilterDialogs()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A small picture with something in it to change.
        Surface s(120, 80);
        // The three colour arguments are 2x, 3y and x*y mod 256, all below 256 at this size (at
        // most 238 and 237). For example, (10,20) gives 20, 60 and 200.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                s.row(y)[x] = packArgb(255, x * 2, y * 3, (x * y) % 256);
        // The picture replaces the canvas, and the pushed entry puts it in history, so later
        // entries follow "Picture".
        layer().canvas = s;
        pushHistory(window.state(), "Picture");
    }
    Layer& layer() { return window.state().layers[0]; }
    template <class T>
    T* dialog(const char* name)
    {
        // Runs queued events before the lookup. A null result is what tests use to check that a
        // dialog has gone.
        QApplication::processEvents();
        return window.findChild<T*>(name);
    }
    // Waits for the dialog's last preview to be on the layer.
    static void settle(PreviewDialog* d) { d->preview().waitForPreview(); }
    // Starts from the filter's default settings, overrides only the given values, covers the whole
    // source and runs the filter directly. The result is what a dialog with those settings is
    // expected to leave on the layer.
    static Surface expected(std::string_view type, Params values, const Surface& source)
    {
        FilterRun run;
        run.info = findFilter(type);
        run.settings = defaultSettings(*run.info);
        for (const auto& [k, v] : values)
            run.settings.values[k] = v;
        run.source = source;
        run.region = source.rect();
        Work work;
        return runFilter(run, work).pixels;
    }
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(FilterDialogs, MenuEntriesKeysAndTheAutoButtonRunThroughTheRegistry)
{
    QMenu* filter = window.menuBar()->findChild<QMenu*>("menu-Filter");
    ASSERT_NE(filter, nullptr);
    // menuLabels gives the Filter menu's entry texts in order. has searches that list, and at
    // returns an index into it.
    const std::vector<QString> labels = menuLabels(filter);
    const auto has = [&](const char* label) { return std::find(labels.begin(), labels.end(), QString::fromUtf8(label)) != labels.end(); };
    for (const char* label : {"Gaussian Blur\u2026", "Curves\u2026", "Levels\u2026", "Find Edges", "Gradient Map\u2026",
                              "Photo Filter (Warming)\u2026", "Fix Chromatic Aberration", "\u2726 Content-Aware Fill"})
        EXPECT_TRUE(has(label)) << label;
    // Curves and Levels come after Hue / Saturation, as the menu lists them.
    const auto at = [&](const char* label) { return std::find(labels.begin(), labels.end(), QString::fromUtf8(label)) - labels.begin(); };
    // Curves must sit at Hue / Saturation's index plus one, and Levels at Curves' plus one.
    EXPECT_EQ(at("Curves\u2026"), at("Hue / Saturation\u2026") + 1);
    EXPECT_EQ(at("Levels\u2026"), at("Curves\u2026") + 1);
    EXPECT_EQ(shortcutLabel("showCurves"), "Ctrl+M");
    EXPECT_EQ(shortcutLabel("showLevels"), "Ctrl+L");
    // Content-aware fill needs a selection to fill.
    EXPECT_FALSE(window.commands().isEnabled("contentAwareFill"));

    auto* autoButton = window.findChild<QToolButton*>("btn-auto-enhance");
    ASSERT_NE(autoButton, nullptr);
    EXPECT_EQ(autoButton->text(), "Auto");
    EXPECT_EQ(autoButton->toolTip(), "Auto-enhance image");
    // The click hands work to the task runner, so history is read only after the tasks go idle.
    QTest::mouseClick(autoButton, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.tasks().idle(); }));
    EXPECT_EQ(historyLabels(window.state()).back(), "Auto Enhance");
    EXPECT_EQ(window.commands().find("autoEnhance")->label, "Auto Enhance");

    // An immediate entry runs without a dialog, off the interface thread.
    window.commands().run("filter:invert");
    // This entry opens no dialog, and its history entry is checked only once the tasks are idle.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.tasks().idle(); }));
    EXPECT_EQ(historyLabels(window.state()).back(), "Invert");
}

TEST_F(FilterDialogs, ApplyWithoutAChangeRecordsTheTitleAndEscapeRestoresThePixels)
{
    const Surface before = layer().canvas;
    ASSERT_TRUE(window.commands().run("filter:blur"));
    auto* d = dialog<FilterDialog>("modal-filter");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Gaussian Blur");
    // Apply with unchanged defaults still records an entry under the dialog's title.
    QTest::mouseClick(d->findChild<QPushButton*>("dialog-apply"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(historyLabels(window.state()).back(), "Gaussian Blur");
    // The canvas must share pixels with the copy taken before, so no other surface replaced it.
    EXPECT_TRUE(layer().canvas.sharesPixelsWith(before));
    EXPECT_EQ(dialog<FilterDialog>("modal-filter"), nullptr) << "closed and gone";

    window.commands().run("filter:huesat");
    d = dialog<FilterDialog>("modal-filter");
    ASSERT_NE(d, nullptr);
    d->findChild<QSlider*>("param-hue")->setValue(60 + 180);
    settle(d);
    EXPECT_FALSE(test::surfacesMatch(layer().canvas, before));
    const int entries = int(window.state().history.size());
    // Escape cancels: the pixels match the source again and no history entry was added.
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(test::surfacesMatch(layer().canvas, before));
    EXPECT_EQ(int(window.state().history.size()), entries);
}

TEST_F(FilterDialogs, ApplyKeepsTheLastOfABurstOfSliderMovesAndFieldsKeepToTheirRange)
{
    const Surface before = layer().canvas;
    window.commands().run("filter:motionblur");
    auto* d = dialog<FilterDialog>("modal-filter");
    ASSERT_NE(d, nullptr);
    auto* distance = d->findChild<QSlider*>("param-distance");
    auto* field = d->findChild<QDoubleSpinBox*>("param-distance-value");
    // v runs 1, 8, ..., 50, so the slider gets 0, 7, ..., 49. The field shows 50, one above the
    // slider, and the same offset holds when 12 is set below.
    for (int v = 1; v <= 50; v += 7)
        distance->setValue(v - 1);
    EXPECT_EQ(field->value(), 50);
    EXPECT_EQ(field->suffix(), "px");
    // Typed past the maximum, the field keeps to its range.
    auto* text = field->findChild<QLineEdit*>();
    text->selectAll();
    QTest::keyClicks(text, "99");
    // 99 lies past the range, so the text must not start with it.
    EXPECT_FALSE(text->text().startsWith("99")) << text->text().toStdString();
    field->setValue(12);
    EXPECT_EQ(distance->value(), 11);
    // Enter in a field applies.
    QTest::keyClick(text, Qt::Key_Return);
    d->preview().waitForPreview();
    QApplication::processEvents();
    EXPECT_EQ(historyLabels(window.state()).back(), "Motion Blur");
    EXPECT_TRUE(test::surfacesMatch(layer().canvas, expected("motionblur", {{"distance", 12}}, before)));
}

TEST_F(FilterDialogs, CurvesDragsAPointAndCancelRestores)
{
    const Surface before = layer().canvas;
    QTest::keyClick(window.canvasView(), Qt::Key_M, Qt::ControlModifier);
    auto* d = dialog<CurvesDialog>("modal-curves");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Curves");
    auto* graph = d->findChild<CurvesGraph*>("curves-graph");
    ASSERT_NE(graph, nullptr);
    // Grab the white point at the top right and pull it down to the middle.
    QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(252, 3));
    QTest::mouseMove(graph, QPoint(252, 128));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(252, 128));
    // The drag moves the existing point, so the curve still holds two.
    EXPECT_EQ(d->editor().points().size(), 2u);
    settle(d);
    // The first component of pixel (119,0) must come out lower than in the source.
    EXPECT_LT(test::rgbaAt(layer().canvas, 119, 0)[0], test::rgbaAt(before, 119, 0)[0]);
    // Another channel shows its own list; nothing is recomputed for it.
    QTest::mouseClick(d->findChild<QPushButton*>("curves-r"), Qt::LeftButton);
    // Switching to the R channel changes the editor's channel, and the next click cancels with the
    // layer back to the source.
    EXPECT_EQ(d->editor().channel(), CurveChannel::R);
    QTest::mouseClick(d->findChild<QPushButton*>("dialog-cancel"), Qt::LeftButton);
    EXPECT_TRUE(test::surfacesMatch(layer().canvas, before));
}

TEST_F(FilterDialogs, LevelsAndGradientMapApplyWithTheirLabelsAndTheMapRemembersItsColours)
{
    const Surface before = layer().canvas;
    QTest::keyClick(window.canvasView(), Qt::Key_L, Qt::ControlModifier);
    auto* levels = dialog<LevelsDialog>("modal-levels");
    ASSERT_NE(levels, nullptr);
    EXPECT_NE(levels->findChild<QWidget*>("levels-histogram"), nullptr);
    auto* midtone = levels->findChild<QDoubleSpinBox*>("param-midtone-value");
    // The midtone field shows its default as 1.00, with two decimals.
    EXPECT_EQ(midtone->text(), "1.00");
    midtone->setValue(2);
    settle(levels);
    QTest::mouseClick(levels->findChild<QPushButton*>("dialog-apply"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(historyLabels(window.state()).back(), "Levels");
    // The applied result must match a direct levels run with midtone 2 on the source.
    EXPECT_TRUE(test::surfacesMatch(layer().canvas, expected("levels", {{"midtone", 2}}, before)));

    ASSERT_TRUE(window.commands().run("showGradientMap"));
    auto* map = dialog<GradientMapDialog>("modal-gradmap");
    ASSERT_NE(map, nullptr);
    // Before any preset is chosen, the mid colour shows #884400.
    EXPECT_EQ(map->findChild<QLineEdit*>("param-mid")->text(), "#884400");
    QTest::mouseClick(map->findChild<QPushButton*>("gradmap-preset-0"), Qt::LeftButton); // B&W
    settle(map);
    const Surface shown = layer().canvas;
    QTest::mouseClick(map->findChild<QPushButton*>("dialog-apply"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(historyLabels(window.state()).back(), "Gradient Map");
    // Apply keeps exactly the surface the preview left on the layer.
    EXPECT_TRUE(layer().canvas.sharesPixelsWith(shown));
    // Samples every 13th column on row 40. Equal components mean the B&W preset produced greys.
    for (int x = 0; x < 120; x += 13) {
        const auto p = test::rgbaAt(layer().canvas, x, 40);
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "greys only";
    }

    ASSERT_TRUE(window.commands().run("showGradientMap"));
    map = dialog<GradientMapDialog>("modal-gradmap");
    ASSERT_NE(map, nullptr);
    // Reopened, the dialog shows the preset's mid colour #444444, so it kept the last colours
    // instead of its defaults.
    EXPECT_EQ(map->findChild<QLineEdit*>("param-mid")->text(), "#444444");
    map->reject();
}

} // namespace
} // namespace tc
