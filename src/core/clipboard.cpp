#include "core/clipboard.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/parallel.h"

#include <cmath>

namespace tc {
namespace {

using Kind = DocumentChange::Kind;

enum class Keep { Inside, Outside };

// Whole pixels, so the piece lands on the same pixels when pasted instead of being resampled
// twice; the shape's fractional edges survive as anti-aliased coverage.
QRect pieceBox(const Selection& selection)
{
    return selection.bounds().normalized().toAlignedRect();
}

// Where the selection meets a layer's pixels. A layer at a fractional position takes the
// coverage of the nearest document pixel.
QPoint layerOrigin(const Layer& layer)
{
    return QPoint(int(std::lround(layer.x)), int(std::lround(layer.y)));
}

// Weights the pixels of `region` by `coverage` (Alpha8, region-sized): by the coverage itself to
// keep what is inside, by its complement to keep what is outside.
void weightByCoverage(Surface& surface, QRect region, const QImage& coverage, Keep keep)
{
    if (region.isEmpty())
        return;
    uint32_t* base = surface.bits(region);
    const int stride = surface.stride();
    parallelFor(0, region.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* c = coverage.constScanLine(y);
            uint32_t* row = base + size_t(region.top() + y) * stride + region.left();
            for (int x = 0; x < region.width(); ++x) {
                const uint32_t k = keep == Keep::Inside ? c[x] : 255u - c[x];
                if (k == 255)
                    continue;
                const uint32_t p = row[x];
                row[x] = k == 0 ? 0
                                : packArgb(div255(alphaOf(p) * k), div255(redOf(p) * k), div255(greenOf(p) * k),
                                           div255(blueOf(p) * k));
            }
        }
    }, 32);
}

ClipboardContent selectionPiece(const Layer& layer, const Selection& selection)
{
    const QRect box = pieceBox(selection);
    ClipboardContent content;
    content.kind = ClipboardContent::Kind::SelectionPiece;
    content.sourceName = layer.name;
    content.sx = box.x();
    content.sy = box.y();
    content.pixels = Surface(box.width(), box.height());
    if (content.pixels.isNull())
        return content;
    Canvas2D(content.pixels).drawImage(layer.canvas, layer.x - box.x(), layer.y - box.y());
    weightByCoverage(content.pixels, content.pixels.rect(), selectionCoverage(selection, box), Keep::Inside);
    return content;
}

ClipboardContent wholeLayer(const Layer& layer)
{
    ClipboardContent content;
    content.kind = ClipboardContent::Kind::WholeLayer;
    content.sourceName = layer.name;
    content.layer = cloneLayer(layer);
    return content;
}

// The active layer into the clipboard; false when there is no active layer.
bool copyActiveLayer(EditorState& state)
{
    const Layer* layer = getActiveLayer(state);
    if (!layer)
        return false;
    state._clipboard = state.selection ? selectionPiece(*layer, *state.selection) : wholeLayer(*layer);
    return true;
}

void clearSelected(Layer& layer, const Selection& selection)
{
    const QPoint origin = layerOrigin(layer);
    const QRect region = pieceBox(selection).translated(-origin) & layer.canvas.rect();
    if (region.isEmpty())
        return;
    weightByCoverage(layer.canvas, region, selectionCoverage(selection, region.translated(origin)), Keep::Outside);
}

} // namespace

void ctxCopy(EditorState& state)
{
    if (!copyActiveLayer(state))
        return;
    toast(state, "Copied to clipboard");
}

void ctxCut(EditorState& state)
{
    if (!copyActiveLayer(state))
        return;
    Layer& layer = *getActiveLayer(state);
    if (state.selection)
        clearSelected(layer, *state.selection);
    else
        layer.canvas.clear();
    composite(state);
    pushHistory(state, "Cut");
    toast(state, "Cut to clipboard");
}

void ctxPaste(EditorState& state)
{
    if (!state._clipboard) {
        toast(state, "Nothing to paste");
        return;
    }
    const ClipboardContent& clip = *state._clipboard;
    Layer pasted;
    if (clip.kind == ClipboardContent::Kind::SelectionPiece) {
        pasted = Layer(QString(), state.docW, state.docH);
        Canvas2D(pasted.canvas).drawImage(clip.pixels, clip.sx, clip.sy);
    } else {
        // Another copy each time, with its own identity.
        pasted = cloneLayer(clip.layer);
    }
    pasted.name = clip.sourceName + " (pasted)";
    const QString sourceName = clip.sourceName;
    insertLayerOnTop(state, std::move(pasted));
    state.selection.reset();
    notify(state, Kind::Selection);
    pushHistory(state, "Paste");
    toast(state, "Pasted: " + sourceName);
}

} // namespace tc
