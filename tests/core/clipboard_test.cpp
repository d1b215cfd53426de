/*
 * Checks copy, cut and paste against expected pixels built from each selection's own coverage, for
 * rectangular, elliptical, lasso, fractional, overhanging and soft selections. A 24 x 16 document
 * holds an 18 x 12 photo layer at (3, 2), so every check maps between document and layer
 * coordinates by that offset. Each expected pixel is the source word scaled channel by channel by
 * a coverage value through `weighted`, then compared by `wordsMatch` within one step per channel.
 * ctxCopy or ctxCut fills the clipboard and ctxPaste reads it, and paste may run more than once on
 * the same content.
 */
#include "core/clipboard.h"
#include "core/selection_record.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

namespace tc {
namespace {

using test::EditorFixture;

// Larger than the photo layer on both axes, so pasted output also covers area the layer never had.
constexpr int kDocW = 24, kDocH = 16;

// Opaque, with a different colour at every pixel, so a shifted piece shows.
Layer photoLayer(double x, double y)
{
    // Red grows by 10 per column and green by 20 per row, so within 18 x 12 no two pixels share a
    // colour.
    Layer l("Photo", 18, 12);
    for (int v = 0; v < l.height(); ++v)
        for (int u = 0; u < l.width(); ++u)
            l.canvas.row(v)[u] = packArgb(255, 10 * u, 20 * v, 128);
    l.x = x;
    l.y = y;
    return l;
}

uint32_t weighted(uint32_t p, uint32_t k)
{
    // Scales each premultiplied channel by k / 255: k 255 leaves the word as it is, k 0 gives
    // transparent black and k 128 about halves it.
    return packArgb(div255(alphaOf(p) * k), div255(redOf(p) * k), div255(greenOf(p) * k), div255(blueOf(p) * k));
}

// Premultiplied words channel by channel, so faint edge pixels compare as strictly as opaque ones.
::testing::AssertionResult wordsMatch(const Surface& actual, const Surface& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size differs";
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const uint32_t a = actual.pixel(x, y), e = expected.pixel(x, y);
            // Differences of 1 per channel are allowed for rounding. The first larger one is
            // reported with its position in decimal and both words in hex.
            for (int shift : {0, 8, 16, 24})
                if (std::abs(int((a >> shift) & 0xff) - int((e >> shift) & 0xff)) > 1) {
                    std::ostringstream os;
                    os << std::hex << "at (" << std::dec << x << ", " << y << ") " << std::hex << a << " vs " << e;
                    return ::testing::AssertionFailure() << os.str();
                }
        }
    return ::testing::AssertionSuccess();
}

struct SelectionCase {
    const char* name;
    // A factory, so every loop iteration gets a freshly built selection.
    std::function<Selection()> make;
};

Selection shape(Selection::Type type, double x, double y, double w, double h, std::vector<QPointF> path = {})
{
    Selection s;
    s.type = type;
    s.x = x, s.y = y, s.w = w, s.h = h;
    // The path is filled only for lassos.
    s.path = std::move(path);
    return s;
}

// A soft selection: half coverage over a block, full over one pixel.
Selection softSelection()
{
    // Half coverage over the 8 x 6 block at (6, 4) and full coverage at (7, 5). The block is
    // cropped and placed back at (6, 4), so it keeps its document position.
    auto mask = std::make_shared<QImage>(kDocW, kDocH, QImage::Format_Alpha8);
    mask->fill(0);
    for (int y = 4; y < 10; ++y)
        for (int x = 6; x < 14; ++x)
            mask->scanLine(y)[x] = 128;
    mask->scanLine(5)[7] = 255;
    return Selection::ofCoverage(mask->copy(6, 4, 8, 6), QPoint(6, 4));
}

// The fractional rectangle gives partial coverage along its edges. The last shape starts at
// negative coordinates, past both the document and the layer.
const SelectionCase kSelections[] = {
    {"rectangle", [] { return shape(Selection::Type::Rect, 5, 4, 7, 5); }},
    {"ellipse", [] { return shape(Selection::Type::Ellipse, 4, 3, 14, 10); }},
    {"lasso", [] { return shape(Selection::Type::Lasso, 4, 3, 14, 10, {{4, 3}, {18, 6}, {8, 13}}); }},
    {"fractional rectangle", [] { return shape(Selection::Type::Rect, 5.5, 4.25, 6, 5.5); }},
    {"reaching past the layer", [] { return shape(Selection::Type::Ellipse, -4, -3, 14, 12); }},
    {"soft mask", softSelection},
};

class Clipboard : public EditorFixture {
protected:
    // The source layer sits off the origin so document and layer coordinates differ.
    void makePhotoDocument() { makeDocument(kDocW, kDocH, {photoLayer(3, 2)}); }
};

TEST_F(Clipboard, CopyAndPasteKeepThePixelsUnderTheSelectionInPlace)
{
    for (const auto& c : kSelections) {
        SCOPED_TRACE(c.name);
        makePhotoDocument();
        const Layer source = state.layers[0];
        const Selection selection = c.make();
        state.selection = selection;
        const QImage coverage = selectionCoverage(selection, QRect(0, 0, kDocW, kDocH));

        // Copy must only fill the clipboard: no history entry is added, and the layer still shares
        // its pixels with the saved copy.
        ctxCopy(state);
        EXPECT_EQ(hooks.toasts, QStringList{"Copied to clipboard"});
        EXPECT_EQ(state.history.size(), 1u);
        EXPECT_TRUE(state.layers[0].canvas.sharesPixelsWith(source.canvas));

        ctxPaste(state);
        ASSERT_EQ(state.layers.size(), 2u);
        // The pasted layer goes on top, at index 0.
        const Layer& pasted = state.layers[0];
        EXPECT_EQ(pasted.name, "Photo (pasted)");
        EXPECT_EQ(pasted.width(), kDocW);
        EXPECT_EQ(pasted.height(), kDocH);
        EXPECT_EQ(QPointF(pasted.x, pasted.y), QPointF(0, 0));
        Surface expected(kDocW, kDocH);
        // A pasted pixel at document (x, y) is the source layer pixel at (x - 3, y - 2), weighted
        // by the coverage there.
        for (int y = 0; y < kDocH; ++y)
            for (int x = 0; x < kDocW; ++x)
                expected.row(y)[x] = weighted(source.canvas.pixel(x - 3, y - 2), coverage.constScanLine(y)[x]);
        EXPECT_TRUE(wordsMatch(pasted.canvas, expected));
        EXPECT_EQ(state.activeLayerIdx, 0);
        EXPECT_FALSE(state.selection);
        EXPECT_EQ(state.history.back().label, "Paste");
        EXPECT_EQ(hooks.toasts.back(), "Pasted: Photo");
    }
}

TEST_F(Clipboard, CutClearsTheSelectedPixelsInTheLayersOwnCoordinates)
{
    for (const auto& c : kSelections) {
        SCOPED_TRACE(c.name);
        makePhotoDocument();
        const Layer source = state.layers[0];
        const Selection selection = c.make();
        state.selection = selection;
        const QImage coverage = selectionCoverage(selection, QRect(0, 0, kDocW, kDocH));

        ctxCut(state);
        Surface expected(source.width(), source.height());
        for (int v = 0; v < source.height(); ++v)
            for (int u = 0; u < source.width(); ++u)
                expected.row(v)[u] = weighted(source.canvas.pixel(u, v), 255 - coverage.constScanLine(v + 2)[u + 3]);
        EXPECT_TRUE(wordsMatch(state.layers[0].canvas, expected));
        EXPECT_EQ(state.history.back().label, "Cut");
        EXPECT_EQ(hooks.toasts, QStringList{"Cut to clipboard"});
        ASSERT_TRUE(state._clipboard);
        EXPECT_EQ(state._clipboard->kind, ClipboardContent::Kind::SelectionPiece);
    }
}

TEST_F(Clipboard, CutWithoutSelectionEmptiesTheLayerAndPasteBringsItBack)
{
    Layer photo = photoLayer(3, 2);
    photo.opacity = 0.5;
    photo.blendMode = CompositeOp::Multiply;
    // Opacity, blend mode, mask and rotation are set so the paste can be shown to carry them all.
    photo.mask = Surface(18, 12);
    photo.mask->fill(0xff808080);
    photo.fx.rotate = 30;
    makeDocument(kDocW, kDocH, {photo});
    const Surface original = state.layers[0].canvas;

    ctxCut(state);
    const Layer& emptied = state.layers[0];
    EXPECT_EQ(emptied.canvas.size(), original.size());
    for (int y = 0; y < emptied.height(); ++y)
        for (int x = 0; x < emptied.width(); ++x)
            ASSERT_EQ(emptied.canvas.pixel(x, y), 0u) << x << ", " << y;
    EXPECT_EQ(state.history.back().label, "Cut");
    EXPECT_EQ(hooks.toasts, QStringList{"Cut to clipboard"});

    ctxPaste(state);
    // Pasting twice shows that paste leaves the clipboard content in place, and each paste gets
    // its own layer id.
    ctxPaste(state);
    ASSERT_EQ(state.layers.size(), 3u);
    for (int i : {0, 1}) {
        const Layer& pasted = state.layers[i];
        EXPECT_EQ(pasted.name, "Photo (pasted)");
        EXPECT_TRUE(test::surfacesMatch(pasted.canvas, original));
        EXPECT_EQ(QPointF(pasted.x, pasted.y), QPointF(3, 2));
        EXPECT_EQ(pasted.opacity, 0.5);
        EXPECT_EQ(pasted.blendMode, CompositeOp::Multiply);
        ASSERT_TRUE(pasted.mask);
        EXPECT_EQ(pasted.mask->pixel(0, 0), 0xff808080);
        EXPECT_EQ(pasted.fx.rotate, 30);
    }
    EXPECT_NE(state.layers[0].id, state.layers[1].id);
    EXPECT_EQ(hooks.toasts.back(), "Pasted: Photo");
}

TEST_F(Clipboard, PasteWithAnEmptyClipboardChangesNothing)
{
    makePhotoDocument();
    ctxPaste(state);
    // With nothing on the clipboard only a toast appears, and history keeps its single entry.
    EXPECT_EQ(hooks.toasts, QStringList{"Nothing to paste"});
    EXPECT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.history.size(), 1u);
}

} // namespace
} // namespace tc
