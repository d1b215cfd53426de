/*
 * Checks how layer styles are stored and edited. A JSON round trip must keep every field, and
 * values read from a file must be clamped or fall back to their defaults. A saved project with a
 * styled layer and a clipped layer must reload with the same keys and render pixel for pixel as
 * before. Style commands (apply, reset, copy, paste and the quick-effect sliders) are checked for
 * their toasts and their history labels, through undo and redo.
 */
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/history.h"
#include "io/project_file.h"
#include "styles/style_commands.h"
#include "styles/style_render.h"
#include "styles/styles_json.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <QBuffer>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::historyLabels;

// Sets values in every effect, with the drop shadow disabled and the others enabled, so a round
// trip that loses any field fails the equality.
LayerStyles everythingChanged()
{
    LayerStyles s;
    s.dropShadow = {false, "#123456", 10, 45, 7, 30, 3};
    s.innerShadow = {true, "#654321", 20, 4, 5};
    s.outerGlow = {true, "#ABCDEF", 30, 12};
    s.innerGlow = {true, "#FEDCBA", 40, 6};
    s.bevel = {true, BevelStyle::Emboss, 50, 7, 60};
    s.stroke = {true, "#00FF00", 3, StrokePosition::Center};
    s.gradientOverlay = {true, "#111111", "#222222", 60, 30, CompositeOp::Screen};
    s.patternOverlay = {true, PatternType::Crosshatch, 12, 70, "#333333"};
    return s;
}

TEST(StylesJson, EveryFieldSurvivesTheRoundTrip)
{
    const LayerStyles s = everythingChanged();
    const QJsonObject json = layerStylesToJson(s);
    // Enum fields are written as lowercase names, not numbers.
    EXPECT_EQ(json.value("bevel").toObject().value("style").toString(), "emboss");
    EXPECT_EQ(json.value("gradientOverlay").toObject().value("blend").toString(), "screen");
    EXPECT_EQ(layerStylesFromJson(json), s);
}

TEST(StylesJson, ValuesFromAFileAreBroughtIntoRangeOrTakeTheirDefaults)
{
    const auto read = [](const char* text) {
        return layerStylesFromJson(QJsonDocument::fromJson(QByteArray(text)).object());
    };
    const LayerStyles defaults;
    EXPECT_EQ(read("{}"), defaults);
    // An effect given as a string or number instead of an object is ignored, and the whole record
    // stays at its defaults.
    EXPECT_EQ(read(R"({"dropShadow": "yes", "stroke": 3})"), defaults);

    const LayerStyles s = read(R"({
        "dropShadow": {"enabled": "true", "opacity": 400, "distance": -5, "blur": 1e308, "color": "red"},
        "outerGlow": {"size": 0, "color": "#12345"},
        "bevel": {"style": "pillow", "depth": 0},
        "stroke": {"position": "outside ", "size": 99, "color": "#00ff00"},
        "gradientOverlay": {"blend": "difference", "angle": 720},
        "patternOverlay": {"type": "dots", "scale": 0.5, "opacity": null}
    })");
    // Each value is coerced on its own terms. Opacity 400 clamps to 100, distance -5 to 0 and blur
    // 1e308 to 100. Colours that are not valid hex ("red", the five-digit "#12345") take their
    // defaults, while sizes of 0 rise to 1. An unknown bevel style or blend falls back to Outer or
    // SourceOver. "outside " is read despite its trailing blank, stroke size 99 clamps to 20,
    // angle 720 to 360 and scale 0.5 to 2. A null opacity takes 50.
    EXPECT_TRUE(s.dropShadow.enabled) << "not a boolean: the default";
    EXPECT_EQ(s.dropShadow.opacity, 100);
    EXPECT_EQ(s.dropShadow.distance, 0);
    EXPECT_EQ(s.dropShadow.blur, 100);
    EXPECT_EQ(s.dropShadow.color, "#000000");
    EXPECT_EQ(s.outerGlow.size, 1);
    EXPECT_EQ(s.outerGlow.color, defaults.outerGlow.color);
    EXPECT_EQ(s.bevel.style, BevelStyle::Outer);
    EXPECT_EQ(s.bevel.depth, 1);
    EXPECT_EQ(s.stroke.position, StrokePosition::Outside);
    EXPECT_EQ(s.stroke.size, 20);
    EXPECT_EQ(s.stroke.color, "#00ff00");
    EXPECT_EQ(s.gradientOverlay.blend, CompositeOp::SourceOver);
    EXPECT_EQ(s.gradientOverlay.angle, 360);
    EXPECT_EQ(s.patternOverlay.type, PatternType::Dots);
    EXPECT_EQ(s.patternOverlay.scale, 2);
    EXPECT_EQ(s.patternOverlay.opacity, 50);
}

class StyleProject : public test::EditorFixture {
protected:
    void SetUp() override { registerLayerStyles(); }

    // Renders a loaded document in a scratch state at full quality, so the comparison does not
    // depend on the fixture's own document.
    Surface render(const ProjectDocument& doc)
    {
        EditorState scratch;
        scratch.docW = doc.docW;
        scratch.docH = doc.docH;
        scratch.layers = doc.layers;
        Surface out(doc.docW, doc.docH);
        Canvas2D c(out);
        _drawLayers(scratch, c, false);
        return out;
    }
};

TEST_F(StyleProject, AStyledAndClippedLayerReopensAsItWasSaved)
{
    ProjectDocument doc;
    doc.docW = doc.docH = 40;
    // A 10 x 10 layer placed at (12, 12) inside the 40 x 40 document.
    Layer top = solidLayer("Top", 10, 10, 0xff00ff00, 12, 12);
    LayerStyles s = everythingChanged();
    // Multiply differs from the Screen blend in everythingChanged, so the saved blend is checked
    // under a second value.
    s.gradientOverlay.blend = CompositeOp::Multiply;
    top.styles = std::make_shared<const LayerStyles>(s);
    Layer clipped = solidLayer("Clipped", 40, 40, 0x80800000);
    clipped.clippedTo = true;
    // Index 0 is the top, so the clipped layer lies directly above the styled one.
    doc.layers = {clipped, top, solidLayer("Bottom", 40, 40, 0xffffffff)};

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeProjectFile(buffer, doc));
    // Counting the quoted key in the raw bytes shows that unstyled and unclipped layers omit it.
    EXPECT_EQ(bytes.count("\"styles\""), 1) << "only the styled layer carries the key";
    EXPECT_EQ(bytes.count("\"clippedTo\""), 1) << "written only when true";

    const auto loaded = readProjectBytes(bytes);
    ASSERT_TRUE(loaded) << loaded.error().message;
    ASSERT_EQ(loaded->layers.size(), 3u);
    EXPECT_TRUE(loaded->layers[0].clippedTo);
    EXPECT_FALSE(loaded->layers[1].clippedTo);
    ASSERT_TRUE(loaded->layers[1].styles);
    EXPECT_EQ(*loaded->layers[1].styles, s);
    EXPECT_FALSE(loaded->layers[2].styles);
    // Zero tolerance: the reloaded styles and clipping must composite identically.
    EXPECT_TRUE(test::surfacesMatch(render(*loaded), render(doc)));
}

class StyleCommands : public test::EditorFixture {
protected:
    void SetUp() override
    {
        // Three 20 x 20 opaque layers, with A at index 0 as the active layer the commands act on.
        makeDocument(20, 20, {solidLayer("A", 20, 20, 0xffff0000), solidLayer("B", 20, 20, 0xff0000ff),
                              solidLayer("C", 20, 20, 0xff00ff00)});
    }
};

TEST_F(StyleCommands, ApplyResetUndoAndRedo)
{
    // A layer with null styles edits a default record.
    EXPECT_EQ(stylesForEditing(state), LayerStyles{}) << "a layer without styles edits the defaults";
    LayerStyles s;
    s.stroke.enabled = true;
    applyLayerStyles(state, s);
    ASSERT_TRUE(state.layers[0].styles);
    EXPECT_EQ(*state.layers[0].styles, s);
    EXPECT_EQ(hooks.toasts.back(), "Layer styles applied");
    // Undo puts the styles pointer back to null, and redo restores the applied record.
    undo(state);
    EXPECT_FALSE(state.layers[0].styles);
    redo(state);
    ASSERT_TRUE(state.layers[0].styles);
    EXPECT_EQ(stylesForEditing(state), s);
    resetLayerStyles(state);
    EXPECT_FALSE(state.layers[0].styles);
    EXPECT_EQ(historyLabels(state), (QStringList{"New Document", "Layer Styles", "Reset Styles"}));
}

TEST_F(StyleCommands, CopyAndPasteNeedSomethingToCopy)
{
    // Pasting before any copy, and copying from an unstyled layer, both fail with a toast and
    // record no history.
    pasteLayerStyles(state);
    EXPECT_EQ(hooks.toasts.back(), "No styles in clipboard");
    copyLayerStyles(state);
    EXPECT_EQ(hooks.toasts.back(), "No styles to copy");
    EXPECT_EQ(historyLabels(state), (QStringList{"New Document"}));

    LayerStyles s;
    s.outerGlow.enabled = true;
    applyLayerStyles(state, s);
    copyLayerStyles(state);
    EXPECT_EQ(hooks.toasts.back(), "Layer styles copied");
    resetLayerStyles(state); // the clipboard keeps its copy
    // Pasting targets the active layer, so switching to index 2 puts the copy on C.
    state.activeLayerIdx = 2;
    pasteLayerStyles(state);
    EXPECT_EQ(hooks.toasts.back(), "Layer styles pasted");
    ASSERT_TRUE(state.layers[2].styles);
    EXPECT_EQ(*state.layers[2].styles, s);
    EXPECT_EQ(historyLabels(state).back(), "Paste Styles");
}

TEST_F(StyleCommands, QuickEffectsActOnEverySelectedLayer)
{
    state.selectedLayerIdxs = {0, 1, 2};
    const int entries = int(state.history.size());
    // Slider and colour changes reach every selected layer. The scale of 1000 is clamped to 300,
    // and no history entry is added.
    _applyFxSlider(state, "shadowOpacity", 40);
    _applyFxSlider(state, "scale", 1000);
    _applyFxColor(state, true, "#112233");
    for (const Layer& l : state.layers) {
        EXPECT_EQ(l.fx.shadowOpacity, 40);
        EXPECT_EQ(l.fx.scale, 300) << "kept within the slider";
        EXPECT_EQ(l.fx.shadowColor, "#112233");
    }
    EXPECT_EQ(int(state.history.size()), entries) << "dragging records nothing";
    state.selectedLayerIdxs = {0, 2};
    // Reset touches only the selected layers 0 and 2, so layer 1 keeps opacity 40, and it records
    // one "Reset Effects" entry.
    resetFx(state);
    EXPECT_EQ(state.layers[0].fx, LayerFx{});
    EXPECT_EQ(state.layers[1].fx.shadowOpacity, 40);
    EXPECT_EQ(state.layers[2].fx, LayerFx{});
    EXPECT_EQ(historyLabels(state).back(), "Reset Effects");
}

} // namespace
} // namespace tc
