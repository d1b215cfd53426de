/*
 * Opens the layer styles dialog and the layer effects panel through the main window and checks
 * what their controls show. It also checks how Apply, Cancel, Reset and effect sliders change the
 * layers and the history. The fixture registers the layer styles before showing the window.
 * `openStyles` runs the "showLayerStyles" command and expects the dialog to be visible. `child`
 * finds a widget by object name and puts that name in the failure message when it is missing.
 */
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "styles/style_render.h"
#include "ui/layer_effects_panel.h"
#include "ui/layer_styles_dialog.h"
#include "ui/main_window.h"
#include "ui/notification.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace tc {
namespace {

class StylesUi : public ::testing::Test {
protected:
    StylesUi()
    {
        // Runs before the window is shown, so the styles are registered by the time any test opens
        // the dialog.
        registerLayerStyles();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    EditorState& state() { return window.state(); }
    LayerStylesDialog* openStyles()
    {
        EXPECT_TRUE(window.commands().run("showLayerStyles"));
        LayerStylesDialog* d = window.layerStylesDialog();
        EXPECT_TRUE(d && d->isVisible());
        return d;
    }
    template <class W>
    W* child(QWidget* in, const char* name)
    {
        W* w = in->findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(StylesUi, ALayerWithoutStylesOpensOnTheDefaultsAndApplyGivesItTheShadow)
{
    LayerStylesDialog* d = openStyles();
    EXPECT_EQ(d->windowTitle(), "Layer Styles");
    EXPECT_TRUE(child<QPushButton>(d, "style-tab-dropShadow")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(d, "style-dropShadow-enabled")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(d, "style-innerShadow-enabled")->isChecked());
    EXPECT_EQ(child<QSlider>(d, "style-dropShadow-opacity")->value(), 75);
    EXPECT_EQ(child<QLabel>(d, "style-dropShadow-angle-val")->text(), QString::fromUtf8("135\u00b0"));
    EXPECT_EQ(child<QLabel>(d, "style-dropShadow-distance-val")->text(), "5px");
    EXPECT_EQ(child<QLabel>(d, "style-dropShadow-blur-val")->text(), "10px");
    EXPECT_EQ(child<QLabel>(d, "style-dropShadow-spread-val")->text(), "0%");
    EXPECT_EQ(child<QComboBox>(d, "style-bevel-style")->currentText(), "Outer Bevel");

    QTest::mouseClick(child<QPushButton>(d, "layer-styles-apply"), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    ASSERT_TRUE(state().layers[0].styles);
    // Applying untouched controls must store a `LayerStyles` equal to a default-built one. The
    // values checked above (opacity 75, 135°, 5px, 10px, 0%) are therefore what `LayerStyles{}`
    // holds.
    EXPECT_EQ(*state().layers[0].styles, LayerStyles{});
    EXPECT_EQ(state().history.back().label, "Layer Styles");
    EXPECT_EQ(window.notification()->text(), "Layer styles applied");
}

TEST_F(StylesUi, CancelKeepsTheLayerAsItWasAfterTheSlidersMoved)
{
    LayerStylesDialog* d = openStyles();
    // Taken after the dialog opens, so the check after Cancel shows that moving sliders and then
    // cancelling adds no entry.
    const size_t entries = state().history.size();
    child<QSlider>(d, "style-dropShadow-blur")->setValue(60);
    EXPECT_EQ(child<QLabel>(d, "style-dropShadow-blur-val")->text(), "60px");
    child<QCheckBox>(d, "style-stroke-enabled")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(d, "layer-styles-cancel"), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(state().layers[0].styles);
    EXPECT_EQ(state().history.size(), entries);

    // Reopened, it shows the layer again, not what was left in the controls.
    d = openStyles();
    // 10 is the default blur, not the 60 left in the slider before the cancel.
    EXPECT_EQ(child<QSlider>(d, "style-dropShadow-blur")->value(), 10);
    EXPECT_FALSE(child<QCheckBox>(d, "style-stroke-enabled")->isChecked());
    // Index 2 of the stroke position box must map to `StrokePosition::Inside`, as checked after
    // Apply.
    child<QComboBox>(d, "style-stroke-position")->setCurrentIndex(2);
    child<QCheckBox>(d, "style-stroke-enabled")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(d, "layer-styles-apply"), Qt::LeftButton);
    ASSERT_TRUE(state().layers[0].styles);
    EXPECT_EQ(state().layers[0].styles->stroke.position, StrokePosition::Inside);
    EXPECT_TRUE(state().layers[0].styles->stroke.enabled);

    d = openStyles();
    // Reset removes the layer's styles altogether instead of restoring defaults, and records its
    // own history entry.
    QTest::mouseClick(child<QPushButton>(d, "layer-styles-reset"), Qt::LeftButton);
    EXPECT_FALSE(state().layers[0].styles);
    EXPECT_EQ(state().history.back().label, "Reset Styles");
}

TEST_F(StylesUi, PasteWithAnEmptyStylesClipboardSaysSo)
{
    EXPECT_TRUE(window.commands().run("pasteLayerStyles"));
    EXPECT_EQ(window.notification()->text(), "No styles in clipboard");
    EXPECT_FALSE(state().layers[0].styles);
}

TEST_F(StylesUi, EffectSlidersWriteEverySelectedLayerAndRecordOnRelease)
{
    EditorState& s = state();
    Layer a("A", 10, 10), b("B", 10, 10);
    // Two 10×10 layers, both selected, with the first active. The check on layer 1 shows that the
    // slider writes to a selected layer that is not the active one.
    s.layers = {a, b};
    s.activeLayerIdx = 0;
    s.selectedLayerIdxs = {0, 1};
    pushHistory(s, "Setup");
    LayerEffectsPanel* panel = window.effectsPanel();
    panel->renderFxPanel();
    auto* opacity = child<QSlider>(panel, "fx-shadowOpacity");
    const size_t entries = s.history.size();
    // Holding the slider down stands in for a drag. Values are written to the layers live, but
    // history gets one "Layer Effect" entry only when the slider is released.
    opacity->setSliderDown(true);
    opacity->setValue(30);
    EXPECT_EQ(child<QLabel>(panel, "fx-shadowOpacity-val")->text(), "30%");
    EXPECT_EQ(s.layers[1].fx.shadowOpacity, 30);
    EXPECT_EQ(s.history.size(), entries) << "nothing while dragging";
    opacity->setSliderDown(false);
    EXPECT_EQ(s.history.back().label, "Layer Effect");

    // Undo returns to "Setup", where the shadow opacity was 0. The panel's slider must refresh to
    // match.
    undo(s);
    EXPECT_EQ(s.layers[0].fx.shadowOpacity, 0);
    EXPECT_EQ(opacity->value(), 0) << "the panel follows undo";
    QTest::mouseClick(child<QPushButton>(panel, "fx-reset"), Qt::LeftButton);
    EXPECT_EQ(s.history.back().label, "Reset Effects");
}

} // namespace
} // namespace tc
