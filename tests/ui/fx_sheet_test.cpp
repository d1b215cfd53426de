/*
 * Drives the FX sheet and the LUT look browser through the main window as a user would, then
 * checks pixels and history. Each test starts from the fixture's gradient picture with one
 * "Picture" history entry, so the last history label shows whether a preview was committed.
 * Cancelled previews are compared byte for byte against the untouched surface to show that every
 * pixel was put back. A committed preset is compared against applyEffectPreset run directly on the
 * same starting pixels.
 */
#include "core/editor_state.h"
#include "core/history.h"
#include "core/tabs.h"
#include "imaging/effect_presets.h"
#include "imaging/look_library.h"
#include "io/local_store.h"
#include "support/editor_fixture.h"
#include "ui/command_palette.h"
#include "ui/command_registry.h"
#include "ui/fx_sheet.h"
#include "ui/look_browser.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::historyLabels;

// Fixture whose window opens in the editor. The constructor finishes showing the window and
// seeding the first layer before any test runs a command.
class FxUi : public ::testing::Test {
protected:
    FxUi()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Every pixel gets a distinct colour: red runs from 0 to 236 across the 60 columns and
        // green from 0 to 234 down the 40 rows, so a byte comparison catches any effect that
        // changes colour.
        Surface s(60, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                s.row(y)[x] = packArgb(255, x * 4, y * 6, 90);
        layer().canvas = s;
        // This is the baseline entry that every test compares the last history label against.
        pushHistory(window.state(), "Picture");
        // Stored imported looks and favourites are cleared so that tile counts and stored values
        // do not carry over between tests.
        localStore().remove(LookLibrary::kImportedKey);
        localStore().remove(LookLibrary::kFavouritesKey);
    }
    Layer& layer() { return window.state().layers[0]; }
    FxSheet* sheet() { return window.findChild<FxSheet*>("fx-sheet-backdrop"); }
    LookBrowser* browser()
    {
        // Pending events run first, so a browser opened by a command that has just run can be
        // found by its object name.
        QApplication::processEvents();
        return window.findChild<LookBrowser*>("lut-browser");
    }
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(FxUi, PresetTileShowsTheBarAndTheBarAppliesAtItsIntensity)
{
    const Surface original = layer().canvas;
    ASSERT_TRUE(window.commands().run("openFxSheet"));
    ASSERT_TRUE(sheet()->isOpen());
    auto* tile = sheet()->findChild<QToolButton*>("fx-preset-vivid");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->text(), "Vivid");
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_FALSE(sheet()->isOpen());
    PresetBar* bar = sheet()->bar();
    ASSERT_TRUE(bar->isVisible());
    auto* slider = bar->findChild<QSlider*>("fx-intensity");
    // At intensity zero the running preview must leave the canvas byte-identical to the original.
    slider->setValue(0);
    EXPECT_TRUE(layer().canvas.readPixels().data == original.readPixels().data);
    slider->setValue(60);
    EXPECT_EQ(bar->findChild<QLabel*>("fx-intensity-value")->text(), "60");
    QTest::mouseClick(bar->findChild<QPushButton*>("fx-preset-apply"), Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(historyLabels(window.state()).back(), "Preset: Vivid");
    // The expected result is the vivid preset applied to the untouched pixels at 60, so the Apply
    // button must use exactly the slider's value.
    PixelBlock expected = original.readPixels();
    applyEffectPreset(expected.data.data(), expected.width * expected.height, *findEffectPreset("vivid"), 60);
    EXPECT_TRUE(layer().canvas.readPixels().data == expected.data);
}

TEST_F(FxUi, ReopeningTheSheetOrSwitchingTabsCancelsTheRunningPreview)
{
    const Surface original = layer().canvas;
    window.commands().run("openFxSheet");
    // Starts a preview without clicking a tile. Reopening the sheet below must cancel it and
    // restore the original pixels.
    sheet()->applyPreset("noir");
    ASSERT_TRUE(sheet()->presetPreview().isRunning());
    window.commands().run("openFxSheet");
    EXPECT_FALSE(sheet()->presetPreview().isRunning());
    EXPECT_FALSE(sheet()->bar()->isVisible());
    EXPECT_TRUE(layer().canvas.readPixels().data == original.readPixels().data);
    sheet()->closeSheet();

    // Adjust rows close the sheet and run their command; the last tab chosen is kept.
    window.commands().run("openFxSheet");
    QTest::mouseClick(sheet()->findChild<QPushButton*>("fx-tab-adjust"), Qt::LeftButton);
    sheet()->closeSheet();
    window.commands().run("openFxSheet");
    EXPECT_EQ(sheet()->tab(), "adjust");
    sheet()->closeSheet();

    // A preview still running when a new tab opens is dropped without being committed to history.
    sheet()->applyPreset("warm");
    newTab(window.state());
    EXPECT_FALSE(sheet()->bar()->isVisible());
    EXPECT_FALSE(historyLabels(window.state()).contains("Preset: Warm"));
}

TEST_F(FxUi, ThePaletteOffersTheSheet)
{
    const auto entries = paletteCommands(window.commands());
    const auto it = std::find_if(entries.begin(), entries.end(), [](const PaletteEntry& e) {
        return e.label == QString::fromUtf8("FX \u2014 Presets & Effects");
    });
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->command, "openFxSheet");
    EXPECT_EQ(it->category, "Filter");
}

TEST_F(FxUi, LookBrowserPicksAppliesAndImports)
{
    // The open-dialog answer captures this by reference, so reassigning chosen later changes what
    // the dialog returns.
    QString chosen = QString(TC_TEST_DATA_DIR) + "/lut/ocio-lustre_33x33x33.3dl";
    window.setDialogs({.open = [&](const QString&, const QString&, bool) { return QStringList{chosen}; }});
    ASSERT_TRUE(window.commands().run("showLUTBrowser"));
    LookBrowser* b = browser();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->windowTitle(), QString::fromUtf8("LUTs \u2014 Cinematic Looks"));
    // The starting tab shows sixteen tiles. After an import the browser shows the Imported tab,
    // which holds only the one imported file.
    EXPECT_EQ(b->findChild<QWidget*>("lut-grid")->findChildren<QWidget*>("lut-tile").size(), 16);

    QTest::mouseClick(b->findChild<QPushButton*>("lut-import"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(b->findChild<QWidget*>("lut-grid")->findChildren<QWidget*>("lut-tile").size(), 1); // the Imported tab
    const auto stored = localStore().get(LookLibrary::kImportedKey);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains("ocio-lustre_33x33x33"));

    // A file whose count does not match is refused and adds nothing.
    QTemporaryDir dir;
    chosen = dir.filePath("short.cube");
    QFile f(chosen);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header promises 2 x 2 x 2 = 8 rows but only two follow, so the import is refused and the
    // stored value stays equal to the earlier one.
    f.write("LUT_3D_SIZE 2\n0 0 0\n1 1 1\n");
    f.close();
    b->importFile(chosen);
    EXPECT_EQ(localStore().get(LookLibrary::kImportedKey), stored);

    b->setTab(LookTab::All);
    b->preview().pick("mat");
    b->findChild<QSlider*>("lut-intensity")->setValue(50);
    // Escape discards the picked look and its intensity, so history still ends at the fixture's
    // entry.
    QTest::keyClick(b, Qt::Key_Escape);
    EXPECT_EQ(historyLabels(window.state()).back(), "Picture");

    window.commands().run("showLUTBrowser");
    b = browser();
    ASSERT_NE(b, nullptr);
    b->preview().pick("mat");
    // Accepting after a fresh pick commits one history entry named after the look.
    b->accept();
    EXPECT_EQ(historyLabels(window.state()).back(), "LUT: Matte Fade");
}

} // namespace
} // namespace tc
