/*
 * Drives the editor's compositing through EditorFixture. Each test builds a small document with
 * makeDocument and then inspects either render, which draws every layer into a fresh document-size
 * surface through _drawLayers, or the main composite the editor keeps and reads back. Layer lists
 * are given top first, so the first layer is drawn over the later ones. The cases cover frame
 * coalescing, the one-layer shortcut, opacity, blend modes, clipping, masks, quick effects,
 * adjustment layers, the fast path used while interacting, flattening and the temporary surface
 * pool.
 */
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/quarter_turn.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

using test::EditorFixture;
using test::rgbaAt;
using test::rgbaNear;
using Px = std::array<int, 4>;

class Compositing : public EditorFixture {
protected:
    // fast selects the reduced path used during interaction, which these tests show leaves out
    // shadows and adjustment layers.
    Surface render(bool fast = false)
    {
        Surface out(state.docW, state.docH);
        Canvas2D c(out);
        _drawLayers(state, c, fast);
        return out;
    }
};

TEST_F(Compositing, RequestsWithinAFrameAreCoalesced)
{
    makeDocument(10, 10, {solidLayer("A", 10, 10, 0xffffffff)});
    // Draws any pending frame first, so the count starts with no request outstanding.
    _doComposite(state);
    const int before = hooks.framesRequested;
    for (int i = 0; i < 10; ++i)
        composite(state);
    // Ten requests before a frame is drawn ask for one frame. After it is drawn, the next request
    // asks again.
    EXPECT_EQ(hooks.framesRequested, before + 1);
    _doComposite(state);
    composite(state);
    EXPECT_EQ(hooks.framesRequested, before + 2);
}

// The one-layer shortcut may share a layer's pixels only where drawing them would give the same.
TEST_F(Compositing, ASoleLayerIsSharedOnlyWhenDrawingItWouldChangeNothing)
{
    // shared says whether the shortcut may hand out the layer's own pixels. hiddenSecondLayer adds
    // an invisible layer beneath, which must not block the shortcut.
    struct Case {
        const char* name;
        std::function<void(Layer&)> change;
        bool hiddenSecondLayer;
        bool shared;
    };
    const Case cases[] = {
        {"plain", [](Layer&) {}, false, true},
        {"beside a hidden layer", [](Layer&) {}, true, true},
        {"half opacity", [](Layer& l) { l.opacity = 0.5; }, false, false},
        {"multiply", [](Layer& l) { l.blendMode = CompositeOp::Multiply; }, false, false},
        {"moved", [](Layer& l) { l.x = 1; }, false, false},
        {"masked", [](Layer& l) { l.mask = Surface(10, 10); }, false, false},
        {"scaled", [](Layer& l) { l.fx.scale = 50; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer only = solidLayer("Only", 10, 10, 0xff336699);
        c.change(only);
        std::vector<Layer> layers{only};
        if (c.hiddenSecondLayer) {
            layers.push_back(solidLayer("Hidden", 10, 10, 0xffffffff));
            layers.back().visible = false;
        }
        makeDocument(10, 10, layers);
        const Surface sole = _soleLayerPicture(state);
        // A null surface means the shortcut declined and the layers must be composited.
        EXPECT_EQ(!sole.isNull(), c.shared);
        if (c.shared) {
            EXPECT_TRUE(sole.sharesPixelsWith(state.layers[0].canvas));
            // When the pixels are shared, they must equal what a full draw produces.
            EXPECT_EQ(rgbaAt(sole, 5, 5), rgbaAt(render(), 5, 5));
        }
    }
    makeDocument(10, 10, {solidLayer("A", 10, 10, 0xff000000), solidLayer("B", 10, 10, 0xffffffff)});
    // With two visible layers the shortcut declines.
    EXPECT_TRUE(_soleLayerPicture(state).isNull());
}

TEST_F(Compositing, HalfOpacityMultiplyDarkensOnlyWhereTheLayerHasPixels)
{
    // A 4 x 4 black layer at (2, 2) covers pixels 2 to 5 only.
    Layer dark = solidLayer("Dark", 4, 4, 0xff000000, 2, 2);
    dark.opacity = 0.5;
    dark.blendMode = CompositeOp::Multiply;
    makeDocument(10, 10, {dark, solidLayer("White", 10, 10, 0xffffffff)});
    const Surface out = render();
    // Black multiplied at half opacity over white gives about 255 x 0.5, or 127. Pixels outside
    // the layer stay white.
    EXPECT_TRUE(rgbaNear(rgbaAt(out, 3, 3), {127, 127, 127, 255}, 1));
    EXPECT_EQ(rgbaAt(out, 0, 0), (Px{255, 255, 255, 255}));
    EXPECT_EQ(rgbaAt(out, 8, 8), (Px{255, 255, 255, 255}));
}

TEST_F(Compositing, ClippedLayerShowsOnlyOverItsBaseAndNotOverAHiddenBase)
{
    Layer clipped = solidLayer("Red", 10, 10, 0xffff0000);
    clipped.clippedTo = true;
    Layer base("Base", 10, 10);
    // The base has pixels only in its left half, so the clipped red shows at x 2 but not at x 7.
    Canvas2D(base.canvas).fillRect(0, 0, 5, 10); // left half
    makeDocument(10, 10, {clipped, base});
    Surface out = render();
    EXPECT_EQ(rgbaAt(out, 2, 5), (Px{255, 0, 0, 255}));
    EXPECT_EQ(rgbaAt(out, 7, 5)[3], 0);

    state.layers[1].visible = false;
    out = render();
    // A hidden base also hides what is clipped to it.
    EXPECT_EQ(rgbaAt(out, 2, 5)[3], 0);
    toggleClippingMask(state); // release
    out = render();
    EXPECT_EQ(rgbaAt(out, 7, 5), (Px{255, 0, 0, 255}));
}

TEST_F(Compositing, MaskHidesFadesAndKeeps)
{
    Layer l = solidLayer("L", 10, 10, 0xff0000ff);
    Surface mask(10, 10);
    mask.fill(0xffffffff);
    Canvas2D m(mask);
    m.fillRect(0, 0, 3, 10); // black: hides
    m.setFillStyle("#808080");
    m.fillRect(3, 0, 3, 10); // grey: fades
    l.mask = mask;
    makeDocument(10, 10, {l});
    const Surface out = render();
    EXPECT_EQ(rgbaAt(out, 1, 1)[3], 0);
    // Grey 0x80 in the mask keeps about 128 of 255 alpha.
    EXPECT_NEAR(rgbaAt(out, 4, 1)[3], 128, 1);
    EXPECT_EQ(rgbaAt(out, 8, 1), (Px{0, 0, 255, 255}));
}

TEST_F(Compositing, ScaledAndRotatedLayerIsCentredOnItsSurfaceCentre)
{
    // An 80 x 40 layer at (10, 30) is centred on (50, 50). At 25% it becomes 20 x 10, whose
    // corners lie about 11.2 px from the centre, inside the 13 px limit checked below.
    Layer l = solidLayer("L", 80, 40, 0xff00ff00, 10, 30);
    l.fx.scale = 25;
    l.fx.rotate = 30;
    makeDocument(100, 100, {l});
    const Surface out = render();
    // Centre of the surface: (50, 50). The drawn 20 x 10 shape stays within ~12 px of it.
    EXPECT_EQ(rgbaAt(out, 50, 50), (Px{0, 255, 0, 255}));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (std::hypot(x - 50, y - 50) > 13) {
                ASSERT_EQ(rgbaAt(out, x, y)[3], 0) << x << "," << y;
            }

    // Its outline follows the scaled shape.
    state.layers[0].fx.outlineSize = 3;
    state.layers[0].fx.outlineColor = "#ff0000";
    const Surface outlined = render();
    int outline = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            outline += rgbaAt(outlined, x, y)[0] > 200;
    // More than 20 strongly red pixels show that the outline was drawn. The corner stays empty
    // because the outline follows the small shape.
    EXPECT_GT(outline, 20);
    EXPECT_EQ(rgbaAt(outlined, 5, 5)[3], 0);
}

// A quick-effect rotation by whole quarter turns moves pixels exactly, about the surface centre
// with the top-left rounded to a whole pixel as Rotate Layer does, masked or not, in a full or a
// partial redraw.
TEST_F(Compositing, QuarterTurnsAreExactPixelPermutations)
{
    Layer l("L", 7, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            l.canvas.row(y)[x] = packArgb(255, uint32_t(30 * x), uint32_t(60 * y), uint32_t(x + 7 * y));
    l.x = 10;
    l.y = 12;
    struct Case {
        double rotate;
        int turns;
        QPoint topLeft; // centre (13.5, 14): 90 and 270 put a 4 x 7 at (11.5, 10.5), rounded away from it
    };
    // 180 degrees keeps the 7 x 4 shape in its original place, and -90 gives the same result as
    // 270.
    const Case cases[] = {{90, 1, {12, 10}}, {180, 2, {10, 12}}, {270, 3, {12, 10}}, {-90, 3, {12, 10}}};
    for (bool masked : {false, true}) {
        Layer layer = l;
        if (masked) {
            layer.mask = Surface(7, 4);
            layer.mask->fill(0xffffffff);
            layer.mask->row(1)[2] = 0xff000000; // hides layer pixel (2, 1)
        }
        // The expected source already has the mask applied, so the hidden pixel stays hidden after
        // turning.
        Surface expectedSource = maskedLayerPixels(layer);
        for (const auto& c : cases) {
            layer.fx.rotate = c.rotate;
            makeDocument(30, 30, {layer});
            const Surface turned = quarterTurn(expectedSource, c.turns);
            Surface expected(30, 30);
            for (int y = 0; y < turned.height(); ++y)
                std::copy_n(turned.row(y), turned.width(), expected.row(c.topLeft.y() + y) + c.topLeft.x());
            EXPECT_TRUE(test::surfacesMatch(render(), expected, 0, "quarter-turn")) << c.rotate << (masked ? " masked" : "");
            // A redraw of part of the picture turns only what it needs, to the same pixels.
            const TiledPicture& partial = mainComposite(state, QRect(13, 13, 3, 3));
            for (int y = 13; y < 16; ++y)
                for (int x = 13; x < 16; ++x)
                    ASSERT_EQ(partial.pixel(x, y), expected.pixel(x, y)) << c.rotate << " at " << x << "," << y;
        }
    }
}

TEST_F(Compositing, DropShadowNeedsBlurAndOpacity)
{
    // The layer covers 20 to 29. An 8 px downward shadow reaches y 34, below the layer.
    Layer l = solidLayer("L", 10, 10, 0xffffffff, 20, 20);
    l.fx.shadowOpacity = 50;
    l.fx.shadowBlur = 0;
    l.fx.shadowY = 8;
    makeDocument(50, 50, {l});
    // With zero blur no shadow is drawn, even at 50% opacity.
    EXPECT_EQ(rgbaAt(render(), 25, 34)[3], 0);
    state.layers[0].fx.shadowBlur = 2;
    const Surface withShadow = render();
    EXPECT_GT(rgbaAt(withShadow, 25, 34)[3], 40);
    EXPECT_EQ(rgbaAt(withShadow, 25, 34)[0], 0); // black shadow, below the layer
    EXPECT_EQ(rgbaAt(render(true), 25, 34)[3], 0); // not on the fast path
}

TEST_F(Compositing, InvertAdjustmentActsOnTheWholePictureExceptWhenHiddenOrFast)
{
    Layer adj("\u2b25 Invert", 10, 10);
    adj.isAdjustment = true;
    adj.adjType = "invert";
    // The adjustment layer sits below a red layer, yet inverts it too.
    makeDocument(10, 10, {solidLayer("Red", 5, 10, 0xffff0000), adj, solidLayer("White", 10, 10, 0xffffffff)});
    Surface out = render();
    EXPECT_EQ(rgbaAt(out, 2, 2), (Px{0, 255, 255, 255}));
    EXPECT_EQ(rgbaAt(out, 8, 2), (Px{0, 0, 0, 255}));
    // The fast path skips the adjustment, and so does hiding the layer.
    EXPECT_EQ(rgbaAt(render(true), 8, 2), (Px{255, 255, 255, 255}));
    state.layers[1].visible = false;
    out = render();
    EXPECT_EQ(rgbaAt(out, 8, 2), (Px{255, 255, 255, 255}));
}

TEST_F(Compositing, ToneFilterStringHasThreeDecimals)
{
    // Zero on all three sliders gives "none". Otherwise each factor is written with three
    // decimals.
    EXPECT_EQ(toneFilterString(20, 0, -50), "brightness(1.200) contrast(1.000) saturate(0.500)");
    EXPECT_EQ(toneFilterString(0, 0, 0), "none");
    EXPECT_EQ(toneFilterString(0, -80, 0), "brightness(1.000) contrast(0.000) saturate(1.000)");
    Layer l = solidLayer("L", 4, 4, 0xff646464);
    l.fx.brightness = 100;
    makeDocument(4, 4, {l});
    // Brightness 100 doubles each channel, from 100 to 200.
    EXPECT_TRUE(rgbaNear(rgbaAt(render(), 1, 1), {200, 200, 200, 255}, 1));
    // The layer's tone filter is the canvas filter, truncating as a browser does: contrast -25
    // is contrast(0.500), which takes 200 to 163.75, read as 163.
    state.layers[0].fx.brightness = 0;
    state.layers[0].fx.contrast = -25;
    state.layers[0].canvas.fill(0xffc8c8c8);
    EXPECT_EQ(rgbaAt(render(), 1, 1), (Px{163, 163, 163, 255}));
}

TEST_F(Compositing, MaskEditingShowsARedTintWhereTheMaskHides)
{
    Layer l = solidLayer("L", 10, 10, 0xffffffff);
    Surface mask(10, 10);
    mask.fill(0xffffffff);
    Canvas2D(mask).fillRect(0, 0, 5, 10);
    l.mask = mask;
    makeDocument(10, 10, {l});
    toggleMaskEdit(state);
    // The overlay shows while a mask is being edited.
    ASSERT_TRUE(maskOverlayShown(state));
    Surface overlay(10, 10);
    Canvas2D c(overlay);
    _drawMaskOverlay(state, c);
    // Red at alpha 100 marks the hidden left half, and the kept half is left clear.
    EXPECT_EQ(rgbaAt(overlay, 2, 2), (Px{255, 0, 0, 100}));
    EXPECT_EQ(rgbaAt(overlay, 7, 2)[3], 0);
    state._interacting = true;
    // The overlay is hidden during an interaction.
    EXPECT_FALSE(maskOverlayShown(state));
}

TEST_F(Compositing, ReadBackFollowsEditsAndTheFastPathIsRedoneAfterAGesture)
{
    Layer l = solidLayer("L", 20, 20, 0xff0000ff);
    l.fx.shadowOpacity = 100;
    l.fx.shadowBlur = 2;
    l.fx.shadowX = 25;
    l.fx.shadowY = 0;
    // The layer fills x 0 to 19 and its shadow is offset by 25 px, so (35, 10) lies in the shadow
    // only.
    makeDocument(60, 20, {l});
    compositeNow(state);
    EXPECT_EQ(_readMainPixel(state, 5, 5), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_GT(_readMainPixel(state, 35, 10)[3], 0); // the shadow

    state._interacting = true;
    // During a gesture the layer is painted over, and then only its area is redrawn.
    Canvas2D(state.layers[0].canvas).fillRect(0, 0, 20, 20);
    composite(state, QRect(0, 0, 20, 20));
    _doComposite(state);
    EXPECT_EQ(_readMainPixel(state, 5, 5)[2], 0);
    state._interacting = false;
    // After the gesture, even a one-pixel request must redraw what the fast path left out, so the
    // shadow returns.
    composite(state, QRect(0, 0, 1, 1));
    _doComposite(state);
    EXPECT_GT(_readMainPixel(state, 35, 10)[3], 0);

    // Fractional coordinates still give an area of the asked 3 x 2 size, here inside the now black
    // layer.
    const Surface area = _readMainArea(state, 4.6, 4.4, 3, 2);
    EXPECT_EQ(area.size(), QSize(3, 2));
    EXPECT_EQ(rgbaAt(area, 0, 0), (Px{0, 0, 0, 255}));
}

TEST_F(Compositing, FlattenRendersTransformedLayersInFull)
{
    Layer l = solidLayer("L", 20, 20, 0xff00ff00, 10, 10);
    l.fx.scale = 50;
    makeDocument(40, 40, {l});
    flattenImage(state);
    const Surface& flat = state.layers[0].canvas;
    EXPECT_EQ(rgbaAt(flat, 20, 20), (Px{0, 255, 0, 255}));
    // Scaled to 50%, the square covers about 15 to 24, so (12, 12) reads as opaque white after
    // flattening.
    EXPECT_EQ(rgbaAt(flat, 12, 12), (Px{255, 255, 255, 255})); // outside the half-size square
}

TEST_F(Compositing, TempPoolKeepsAtMostEight)
{
    std::vector<Surface> taken;
    for (int i = 0; i < 10; ++i)
        taken.push_back(_getTempCanvas(state, 4, 4));
    for (auto& s : taken)
        _releaseTempCanvas(state, std::move(s));
    // Releasing ten surfaces keeps only eight in the pool.
    EXPECT_EQ(state._tempPool.size(), 8u);
    Surface again = _getTempCanvas(state, 3, 2);
    EXPECT_EQ(again.size(), QSize(3, 2));
    // A reused surface comes back at the requested size and cleared.
    EXPECT_EQ(again.pixel(1, 1), 0u);
}

} // namespace
} // namespace tc
