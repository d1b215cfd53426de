/*
 * Checks effect presets at two levels: the pixel functions applyEffectPreset and fxApplyStep
 * working on raw RGBA bytes, and PresetPreview, which applies a preset to the active layer of an
 * editor document until it is committed or cancelled. The pixel tests compare the fused pass with
 * the separate steps and with values worked by hand. The fixture tests drive start, setIntensity,
 * commit and cancel, then check the layer pixels, history labels and toasts that follow. They also
 * cover what undo, layer deletion, another edit and an outside replacement of the canvas do to a
 * running preview.
 */
#include "core/history.h"
#include "core/layer_commands.h"
#include "imaging/effect_presets.h"
#include "imaging/preset_preview.h"
#include "imaging_support.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace tc {
namespace {

using test::Rgba;

// Fills n RGBA pixels from a seeded generator, so every run sees the same bytes. It then
// overwrites the first four pixels with black, white, a mid grey at alpha 10 and pure red, so n
// must be at least 4 for that overwrite to stay inside the buffer.
std::vector<uint8_t> randomPixels(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> px(size_t(n) * 4);
    for (uint8_t& v : px)
        v = uint8_t(gen() % 256);
    // Greys and extremes, where hue and saturation steps take their special paths.
    const uint8_t fixed[][4] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {128, 128, 128, 10}, {255, 0, 0, 255}};
    for (size_t i = 0; i < 4; ++i)
        std::copy(fixed[i], fixed[i] + 4, px.begin() + long(i) * 4);
    return px;
}

// Every byte, alpha included, must come back unchanged at intensity 0, for the fixed greys and
// extremes as much as for the random pixels.
TEST(EffectPresets, EveryPresetAtIntensityZeroChangesNothing)
{
    const auto source = randomPixels(4096, 3);
    for (const EffectPreset& p : effectPresets()) {
        auto px = source;
        applyEffectPreset(px.data(), 4096, p, 0);
        EXPECT_EQ(px, source) << p.id;
    }
}

// The fused single pass must match running each step in order at the same intensity, exactly, at
// full intensity and at two partial ones. Alpha bytes sit at every fourth index starting from 3
// and must stay as they were.
TEST(EffectPresets, OnePassEqualsTheStepsOneAfterAnother)
{
    const auto source = randomPixels(2048, 5);
    for (const EffectPreset& p : effectPresets())
        for (double k : {100.0, 63.0, 17.0}) {
            auto fused = source, stepped = source;
            applyEffectPreset(fused.data(), 2048, p, k);
            for (const PresetStep& s : p.steps)
                fxApplyStep(stepped.data(), 2048, s, k);
            EXPECT_EQ(fused, stepped) << p.id << " at " << k;
            for (size_t i = 3; i < fused.size(); i += 4)
                ASSERT_EQ(fused[i], source[i]) << "alpha changed by " << p.id;
        }
}

TEST(EffectPresets, HandComputedSteps)
{
    // B&W at 50: halfway to grey (162, 112, 87), then contrast 7.5 about 128.
    uint8_t px[4] = {200, 100, 50, 255};
    // Traced from the expected values: going halfway takes 200, 100, 50 to 162, 112, 87, which
    // puts the grey at 124. The contrast step then moves each value away from 128, giving 164,
    // 111, 85.
    applyEffectPreset(px, 1, *findEffectPreset("bw"), 50);
    EXPECT_EQ((Rgba{px[0], px[1], px[2], px[3]}), (Rgba{164, 111, 85, 255}));
    // Colour balance shifts by 1.28 a unit, limited: Warm's second step alone.
    uint8_t warm[4] = {250, 100, 10, 255};
    // Red 250 is pushed past 255 and blue 10 below 0, so both land on the limits, while green
    // rises from 100 to 106.
    fxApplyStep(warm, 1, findEffectPreset("warm")->steps[1], 100);
    EXPECT_EQ((Rgba{warm[0], warm[1], warm[2], warm[3]}), (Rgba{255, 106, 0, 255}));
    // Brightness adds 2.55 a unit with contrast 0.
    uint8_t fade[4] = {100, 0, 255, 255};
    // 12 units times 2.55 is 30.6, rounded to 31: red 100 becomes 131, green 0 becomes 31, and
    // blue 255 stays at the top limit.
    fxApplyStep(fade, 1, PresetStep{PresetStep::Kind::BrightnessContrast, 12, 0}, 100);
    EXPECT_EQ((Rgba{fade[0], fade[1], fade[2], fade[3]}), (Rgba{131, 31, 255, 255}));
}

// Two opaque 100 by 40 layers, with Photo on top at index 0. The preview works on the active
// layer, and ended counts how often the preview reports that it stopped.
class Presets : public test::EditorFixture {
protected:
    void SetUp() override
    {
        std::vector<Layer> layers;
        layers.push_back(solidLayer("Photo", 100, 40, 0xff4080c0));
        layers.push_back(solidLayer("Background", 100, 40, 0xff204060));
        makeDocument(100, 40, std::move(layers));
        preview.ended = [this] { ++ended; };
    }
    // Reads one pixel of a layer; the index y * 100 + x holds only because both layers are 100
    // pixels wide.
    Rgba at(int layer, int x, int y) { return test::pixelsOf(state.layers[size_t(layer)].canvas)[size_t(y * 100 + x)]; }
    // Runs a preset over a single pixel, giving the value the preview should leave on an untouched
    // photo pixel at intensity k.
    static Rgba through(const char* id, Rgba p, double k = 100)
    {
        uint8_t px[4] = {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), uint8_t(p[3])};
        applyEffectPreset(px, 1, *findEffectPreset(id), k);
        return {px[0], px[1], px[2], px[3]};
    }
    PresetPreview preview{state};
    int ended = 0;
    const Rgba photo{0x40, 0x80, 0xc0, 255}, background{0x20, 0x40, 0x60, 255};
};

TEST_F(Presets, ApplyRecordsThePresetAndIntensityRecomputesFromTheKeptPixels)
{
    ASSERT_TRUE(preview.start("vivid"));
    EXPECT_EQ(at(0, 5, 5), through("vivid", photo));
    // Going to 40 and then 70 must give the same pixels as 70 alone applied to the photo. So each
    // intensity is recomputed from the kept original rather than from the last preview.
    preview.setIntensity(40);
    preview.setIntensity(70);
    EXPECT_EQ(at(0, 5, 5), through("vivid", photo, 70));
    preview.commit();
    EXPECT_EQ(test::historyLabels(state).back(), "Preset: Vivid");
    EXPECT_EQ(hooks.toasts.back(), "Applied: Vivid");
    EXPECT_EQ(at(0, 5, 5), through("vivid", photo, 70));
    EXPECT_FALSE(preview.isRunning());
    EXPECT_EQ(ended, 1);
}

TEST_F(Presets, RegionComesFromTheSelectionCutToTheLayer)
{
    state.selection = Selection::of(Selection::Type::Rect, -50, 0, 100, 40);
    ASSERT_TRUE(preview.start("noir"));
    // The rectangle from x -50 to 50 is cut to the layer's 0 to 100, leaving 0 to 50: column 49 is
    // changed and column 50 is not.
    EXPECT_EQ(preview.region(), QRect(0, 0, 50, 40));
    EXPECT_EQ(at(0, 49, 10), through("noir", photo));
    EXPECT_EQ(at(0, 50, 10), photo);

    state.selection = Selection::of(Selection::Type::Rect, 200, 0, 10, 10);
    // A rectangle lying wholly to the right of the 100-pixel-wide layer leaves an empty region, so
    // start fails. The preview already running is undone first, without the cancel toast.
    EXPECT_FALSE(preview.start("noir"));
    EXPECT_EQ(hooks.toasts.back(), "Nothing to apply to");
    EXPECT_EQ(at(0, 10, 10), photo); // the first preview was cancelled, silently
    EXPECT_EQ(hooks.toasts.filter("Preset cancelled").size(), 0);
    EXPECT_FALSE(preview.start("nonsense"));
}

TEST_F(Presets, ASecondPresetStartsFromThePixelsBeforeTheFirst)
{
    preview.start("bw");
    preview.start("warm");
    // Warm is computed from the original photo, not from the black and white result. Only the
    // initial history entry exists, because neither preview was recorded.
    EXPECT_EQ(at(0, 0, 0), through("warm", photo));
    preview.cancel();
    EXPECT_EQ(at(0, 0, 0), photo);
    EXPECT_EQ(hooks.toasts.back(), "Preset cancelled");
    EXPECT_EQ(test::historyLabels(state).size(), 1);
}

TEST_F(Presets, HistoryMovesTabsAndDeletionCancelSilently)
{
    state.layers[1].canvas.fill(0xff000000);
    pushHistory(state, "Fill");

    preview.start("pop");
    undo(state); // the preview goes, then the fill is undone
    EXPECT_EQ(at(0, 0, 0), photo);
    EXPECT_EQ(at(1, 0, 0), background);
    EXPECT_FALSE(preview.isRunning());
    redo(state);

    preview.start("pop");
    deleteLayer(state); // the active layer is the previewed one
    EXPECT_FALSE(preview.isRunning());
    // Deleting the previewed layer ends the preview without recording it and without a toast.
    EXPECT_FALSE(test::historyLabels(state).contains("Preset: Pop"));
    EXPECT_EQ(hooks.toasts.filter("Preset cancelled").size(), 0);
}

TEST_F(Presets, AnotherEditRecordsThePreviewFirstWithoutItsOwnChanges)
{
    preview.start("cool");
    const Rgba cooled = at(0, 0, 0);
    // Another layer is edited while the bar is up.
    state.activeLayerIdx = 1;
    state.layers[1].canvas.fill(0xffffffff);
    // Pushing this edit first records the running preview as its own entry, so the history reads:
    // initial state, Preset: Cool, Fill.
    pushHistory(state, "Fill");
    EXPECT_FALSE(preview.isRunning());
    const auto labels = test::historyLabels(state);
    ASSERT_GE(labels.size(), 3);
    EXPECT_EQ(labels[labels.size() - 2], "Preset: Cool");
    EXPECT_EQ(labels.back(), "Fill");
    EXPECT_EQ(at(1, 0, 0), (Rgba{255, 255, 255, 255}));

    undo(state); // back to the preset's entry: the preview, and the other layer as it was
    EXPECT_EQ(at(0, 0, 0), cooled);
    EXPECT_EQ(at(1, 0, 0), background);
    undo(state);
    EXPECT_EQ(at(0, 0, 0), photo);
}

TEST_F(Presets, NothingIsWrittenIntoALayerThatChangedMeanwhile)
{
    preview.start("fade");
    state.layers[0].canvas = Surface(100, 40); // replaced without the preview knowing
    // The canvas no longer holds what the preview wrote, so setIntensity writes nothing and the
    // preview stops. The later cancel then restores nothing either.
    preview.setIntensity(20);
    EXPECT_EQ(at(0, 0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_FALSE(preview.isRunning());
    preview.cancel();
    EXPECT_EQ(at(0, 0, 0), (Rgba{0, 0, 0, 0}));
}

} // namespace
} // namespace tc
