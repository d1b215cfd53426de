// What each redraw redraws: the picture read back always equals a fresh full composite, and
// the region handed to the view is what changed, not the whole document.
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/history.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

using test::EditorFixture;
using test::rgbaAt;
using Px = std::array<int, 4>;

class Redraw : public EditorFixture {
protected:
    // The picture drawn and read everywhere, the interface's record emptied.
    void settle()
    {
        compositeNow(state);
        readBack();
        hooks.changes.clear();
    }

    // The union of the regions the redraws since settle() handed to the view.
    QRect redrawn() const
    {
        QRect r;
        for (const DocumentChange& c : hooks.changes)
            if (c.kind == DocumentChange::Kind::Canvas)
                r |= c.dirty.isEmpty() ? QRect(0, 0, state.docW, state.docH) : c.dirty;
        return r;
    }

    static Layer shadowed(Layer l)
    {
        l.fx.shadowOpacity = 100;
        l.fx.shadowBlur = 2;
        l.fx.shadowX = 40;
        l.fx.shadowY = 0;
        return l;
    }
};

// Either whole-picture fast drawing or full drawing, never fast rectangles in a full picture.
TEST_F(Redraw, AGestureNeverMixesFastAndFullDrawing)
{
    Layer adj("Invert", 40, 20);
    adj.isAdjustment = true;
    adj.adjType = "invert";
    makeDocument(40, 20, {adj, solidLayer("Red", 10, 10, 0xffff0000), solidLayer("White", 40, 20, 0xffffffff)});
    settle();
    auto shown = [&](int x, int y) { return rgbaAt(readBack(), x, y); };
    const Px invertedRed{0, 255, 255, 255}, invertedWhite{0, 0, 0, 255};

    state._interacting = true;
    Canvas2D(state.layers[1].canvas).fillRect(0, 0, 2, 2); // a dab's worth of change
    composite(state, QRect(0, 0, 2, 2));
    _doComposite(state);
    EXPECT_FALSE(_drawsFast(state));
    EXPECT_EQ(shown(5, 5), invertedRed); // the redrawn rectangle keeps the adjustment...
    EXPECT_EQ(shown(0, 0), (Px{255, 255, 255, 255})); // the black dab, inverted
    EXPECT_EQ(shown(30, 10), invertedWhite);           // ...like the rest

    composite(state); // a layer dragged: the whole picture on the fast path
    _doComposite(state);
    EXPECT_TRUE(_drawsFast(state));
    EXPECT_EQ(shown(5, 5), (Px{255, 0, 0, 255}));
    EXPECT_EQ(shown(30, 10), (Px{255, 255, 255, 255}));
    composite(state, QRect(0, 0, 2, 2));
    _doComposite(state);
    EXPECT_EQ(shown(5, 5), (Px{255, 0, 0, 255}));

    state._interacting = false;
    _gestureEnded(state);
    _doComposite(state);
    EXPECT_FALSE(_drawsFast(state));
    EXPECT_EQ(shown(5, 5), invertedRed);
    EXPECT_EQ(shown(30, 10), invertedWhite);
}

TEST_F(Redraw, TheRenderScaleFollowsTheZoomWithoutRedrawing)
{
    makeDocument(300, 200, {solidLayer("A", 300, 200, 0xff336699)});
    settle();
    for (double zoom : {2.5, 1.0}) {
        state.zoom = zoom;
        updateTransform(state);
        onRenderScaleTimer(state);
    }
    EXPECT_EQ(renderScale(state), 2);
    EXPECT_EQ(hooks.count(DocumentChange::Kind::Canvas), 0);
    EXPECT_FALSE(state._compositeQueued);
    EXPECT_TRUE(state._mainCache.stale(0).isEmpty());
}

// Undo and redo redraw what the recorded pixels change (with the layer's effects), and the
// whole picture when a layer's drawing changed.
TEST_F(Redraw, UndoAndRedoRedrawOnlyWhatTheRestoredEntryChanges)
{
    struct Case {
        const char* name;
        int layer;
        std::function<void(Layer&)> edit;
        QRect mustRedraw; // at least
        int widthAtMost;
    };
    auto square = [](Layer& l) { Canvas2D(l.canvas).fillRect(300, 300, 20, 20); };
    const Case cases[] = {
        {"pixels of a plain layer", 1, square, QRect(300, 300, 20, 20), 130},
        {"pixels of a shadowed layer", 0, square, QRect(300, 300, 60, 20), 190},
        {"opacity", 0, [](Layer& l) { l.opacity = 0.5; }, QRect(0, 0, 1000, 600), 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDocument(1000, 600, {shadowed(Layer("Top", 1000, 600)), solidLayer("White", 1000, 600, 0xffffffff)});
        Canvas2D(state.layers[0].canvas).fillRect(100, 100, 50, 50);
        pushHistory(state, "Square");
        c.edit(state.layers[size_t(c.layer)]);
        pushHistory(state, "Edit");
        for (auto step : {undo, redo}) {
            settle();
            step(state);
            _doComposite(state);
            const QRect r = redrawn();
            EXPECT_TRUE(r.contains(c.mustRedraw)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            EXPECT_LE(r.width(), c.widthAtMost);
            EXPECT_TRUE(test::surfacesMatch(readBack(), fullRender()));
        }
    }
}

// Clipped layers and masked layers that are scaled or rotated work on the region drawn: any
// region gives the pixels the whole picture has there.
TEST_F(Redraw, ClippedAndTransformedMaskedLayersDrawAnyRegionAsTheWholeDoes)
{
    Layer clipped = solidLayer("Clipped", 60, 40, 0xffff0000, 3, 2);
    clipped.clippedTo = true;
    Layer base("Base", 80, 60);
    Canvas2D(base.canvas).fillRect(10, 5, 30, 40);
    Layer turned = solidLayer("Turned", 50, 30, 0xff00a040, 20, 20);
    turned.fx.scale = 80;
    turned.fx.rotate = 30;
    Surface mask(50, 30);
    mask.fill(0xffffffff);
    Canvas2D(mask).fillRect(0, 0, 20, 30);
    turned.mask = mask;
    makeDocument(80, 60, {clipped, base, turned, solidLayer("White", 80, 60, 0xffffffff)});

    // At twice the document's resolution, the view's case, which no layer can be copied onto
    // row by row.
    auto render = [&](QRect device) {
        Surface out(device.width(), device.height());
        Canvas2D c(out);
        c.translate(-device.left(), -device.top());
        c.scale(2, 2);
        _drawLayers(state, c, false);
        return out;
    };
    // The raster engine's fixed-point sampling of a turned image rounds a little differently at
    // another origin: a level or two along sharp edges, never a missing piece.
    const Surface whole = render(QRect(0, 0, 160, 120));
    for (const QRect device : {QRect(0, 0, 70, 50), QRect(50, 30, 45, 61), QRect(95, 20, 65, 100)}) {
        SCOPED_TRACE(device.x());
        EXPECT_TRUE(test::surfacesMatch(render(device), Surface::fromImage(whole.image().copy(device)), 3));
    }
}

// Showing the picture whole never draws it at full size; the reduced picture agrees with the
// reduction of the full one, and any part of it redrawn with the whole.
TEST_F(Redraw, AReducedPictureIsDrawnAtItsOwnResolution)
{
    Layer photo("Photo", 600, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            photo.canvas.row(y)[x] = packArgb(255, uint8_t(x * 255 / 599), uint8_t(y * 255 / 399), uint8_t((x + y) / 4));
    Layer spot = shadowed(solidLayer("Spot", 90, 60, 0xc0204080, 203, 117));
    makeDocument(600, 400, {spot, photo});
    const int k = 2;
    const TiledPicture& quarter = mainComposite(state, {}, k);
    const Surface shown = quarter.copy(quarter.rect());
    EXPECT_EQ(state._mainCache.stale(0), QRegion(0, 0, 600, 400));

    // Averaging is linear on smooth content; the spot's and the shadow's edges, placed off the
    // blocks of the level, fall on other pixels.
    Surface full = readBack();
    for (int i = 0; i < k; ++i) {
        Surface half((full.width() + 1) / 2, (full.height() + 1) / 2);
        for (int y = 0; y < half.height(); ++y)
            for (int x = 0; x < half.width(); ++x)
                half.row(y)[x] = averageOf4(full.pixel(2 * x, 2 * y), full.pixel(2 * x + 1, 2 * y), full.pixel(2 * x, 2 * y + 1),
                                            full.pixel(2 * x + 1, 2 * y + 1));
        full = half;
    }
    for (const QRect inside : {QRect(5, 5, 40, 90), QRect(53, 31, 5, 12), QRect(90, 10, 55, 85)}) {
        SCOPED_TRACE(inside.x());
        EXPECT_TRUE(test::surfacesMatch(Surface::fromImage(shown.image().copy(inside)),
                                        Surface::fromImage(full.image().copy(inside)), 2));
    }

    state.layers[0].x += 8;
    composite(state, QRect(190, 100, 160, 100));
    compositeNow(state);
    const TiledPicture& redrawn = mainComposite(state, {}, k);
    const Surface part = redrawn.copy(redrawn.rect());
    state._mainCache.reset(QSize(600, 400));
    const TiledPicture& fresh = mainComposite(state, {}, k);
    EXPECT_TRUE(test::surfacesMatch(part, fresh.copy(fresh.rect()), 2));
}

} // namespace
} // namespace tc
