/*
 * Applies the Image menu's whole-document transforms to every layer and its position. resizeImage
 * resamples copies of each layer's surfaces in a background task and writes them back only if the
 * document's layers and size are unchanged when it finishes. resizeCanvas grows layers that
 * covered the old canvas and moves the rest, while rotateCanvas and flipCanvas permute pixels in
 * place. Every path conforms a layer's mask to the layer's size before transforming it, and ends
 * by compositing, notifying the layers panel and pushing one history entry.
 */
#include "core/canvas_transforms.h"

#include "core/background_task.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/memory_budget.h"
#include "core/quarter_turn.h"
#include "core/warp.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tc {
namespace {

using Kind = DocumentChange::Kind;

// A layer counts as covering only at the origin with exactly the document's size; such layers take
// the new frame's size, and all others are scaled or moved.
bool covers(const Layer& l, QSize doc)
{
    return l.x == 0 && l.y == 0 && l.canvas.size() == doc;
}

// A mask of another size than its layer is brought to it first, so that it moves with the pixels.
void conformLayerMask(Layer& l)
{
    // Nothing happens when either the mask or the canvas is null.
    if (l.mask && !l.mask->isNull() && !l.canvas.isNull() && l.mask->size() != l.canvas.size())
        l.mask = conformMask(*l.mask, l.canvas.size());
}

// The same pixel operation on every surface that shares the layer's pixel coordinates.
template <typename F>
void forEachLayerSurface(Layer& l, F&& f)
{
    // Conforming first keeps the mask the same size as the canvas, so the same transform lines
    // their pixels up.
    conformLayerMask(l);
    for (Surface* s : {&l.canvas, l.mask ? &*l.mask : nullptr, l._ndOriginal ? &*l._ndOriginal : nullptr,
                       l._smartOriginal ? &*l._smartOriginal : nullptr})
        if (s && !s->isNull())
            *s = f(*s);
}

// `source` drawn at `at` in a surface of `size` whose other pixels are `fill`.
Surface placed(const Surface& source, QSize size, QPoint at, uint32_t fill)
{
    Surface out(size.width(), size.height());
    if (out.isNull())
        return out;
    // A zero fill skips the fill call.
    if (fill)
        out.fill(fill);
    QPainter p(&out.image());
    // Source mode copies the source's pixels, alpha included, over the fill instead of blending
    // them onto it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(at, source.image());
    return out;
}

Surface resampled(const Surface& source, QSize size)
{
    // Matching sizes return the source as is, so it is not blurred by a resample.
    if (source.size() == size)
        return source;
    return Surface::fromImage(source.image().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// The canvas size is updated before compositing, and history is pushed last, after every change to
// the state.
void finishFrameChange(EditorState& state, const QString& label)
{
    updateCanvasSize(state);
    composite(state);
    notify(state, Kind::LayersPanel);
    zoomFit(state);
    pushHistory(state, label);
}

// Returns true when the budget refuses the size, after toasting the reason.
bool refuseOverBudget(EditorState& state, double w, double h, int surfaces)
{
    if (const auto refusal = pixelBudgetRefusal(w, h, surfaces)) {
        toast(state, *refusal);
        return true;
    }
    return false;
}

} // namespace

QPoint canvasAnchorOffset(CanvasAnchor anchor, QSize from, QSize to)
{
    // The enum's order makes the index split into a column and a row: MC is 4, which gives column
    // 1 and row 1. Centring a side that grows from 100 to 151 gives round(25.5) = 26, and one that
    // shrinks from 151 to 100 gives -26.
    const int column = int(anchor) % 3, row = int(anchor) / 3;
    auto along = [](int part, int oldSide, int newSide) {
        return part == 0 ? 0 : part == 1 ? int(std::round((newSide - oldSide) / 2.0)) : newSide - oldSide;
    };
    return {along(column, from.width(), to.width()), along(row, from.height(), to.height())};
}

bool resizeImage(EditorState& state, int width, int height)
{
    // An empty current document is refused because its sides divide the new ones below.
    if (width < 1 || height < 1 || width > kMaxCanvasSide || height > kMaxCanvasSide || state.docW < 1 || state.docH < 1)
        return false;
    const QSize doc(state.docW, state.docH);
    // Going from 800 to 400 gives fx 0.5, so a 301-wide layer becomes round(150.5) = 151 wide, and
    // never less than 1.
    const double fx = double(width) / doc.width(), fy = double(height) / doc.height();
    // Each layer's new size; a document-sized layer at (0, 0) becomes exactly the new size.
    std::vector<QSize> sizes;
    QSize largest(1, 1);
    double total = 0;
    for (const Layer& l : state.layers) {
        const QSize size = covers(l, doc) ? QSize(width, height)
                                          : QSize(std::max(1, int(std::round(l.width() * fx))),
                                                  std::max(1, int(std::round(l.height() * fy))));
        sizes.push_back(size);
        const double area = double(size.width()) * size.height();
        if (area > double(largest.width()) * largest.height())
            largest = size;
        // Each bool adds 0 or 1. The smart-object source is left out because it is not resampled.
        total += area * (!l.canvas.isNull() + (l.mask && !l.mask->isNull()) + (l._ndOriginal && !l._ndOriginal->isNull()));
    }
    // As many surfaces of the largest size as hold every new pixel.
    const double most = double(largest.width()) * largest.height();
    // If the new pixels total 2.5 times the largest surface, the budget is checked for 3 surfaces
    // of that size.
    if (refuseOverBudget(state, largest.width(), largest.height(), int(std::ceil(total / most))))
        return false;

    struct Job {
        std::vector<Layer> layers;
        std::vector<LayerId> ids;
    };
    // The work lambda edits these copies and never the live state; finish copies them back on the
    // main path.
    auto job = std::make_shared<Job>();
    job->layers = state.layers;
    for (const Layer& l : state.layers)
        job->ids.push_back(l.id);
    BackgroundTask task;
    task.label = "Resizing\u2026";
    // Stops between layers once cancelled. Progress is the fraction of layers done.
    task.work = [job, sizes](TaskProgress& progress) {
        for (size_t i = 0; i < job->layers.size() && !progress.cancelled(); ++i) {
            Layer& l = job->layers[i];
            conformLayerMask(l);
            // The smart-object source keeps its full resolution.
            for (Surface* s : {&l.canvas, l.mask ? &*l.mask : nullptr, l._ndOriginal ? &*l._ndOriginal : nullptr})
                if (s && !s->isNull())
                    *s = resampled(*s, sizes[i]);
            progress.set(double(i + 1) / job->layers.size());
        }
    };
    task.finish = [&state, job, doc, width, height, fx, fy] {
        // The document may have changed while the pixels were resampled.
        bool same = state.layers.size() == job->ids.size() && QSize(state.docW, state.docH) == doc;
        for (size_t i = 0; same && i < job->ids.size(); ++i)
            same = state.layers[i].id == job->ids[i];
        if (!same)
            return;
        for (size_t i = 0; i < job->layers.size(); ++i) {
            Layer& l = state.layers[i];
            const Layer& r = job->layers[i];
            l.canvas = r.canvas;
            l.mask = r.mask;
            l._ndOriginal = r._ndOriginal;
            // Covering layers stay at 0, and other positions scale and round like their sizes.
            l.x = std::round(l.x * fx);
            l.y = std::round(l.y * fy);
        }
        state.docW = width;
        state.docH = height;
        finishFrameChange(state, "Resize");
    };
    runTask(state, std::move(task));
    return true;
}

bool resizeCanvas(EditorState& state, int width, int height, CanvasAnchor anchor)
{
    if (width < 1 || height < 1 || width > kMaxCanvasSide || height > kMaxCanvasSide)
        return false;
    const QSize doc(state.docW, state.docH), size(width, height);
    // Each optional surface that is present counts, null or not.
    int grown = 0;
    for (const Layer& l : state.layers)
        if (covers(l, doc) && !l.canvas.isNull())
            grown += 1 + l.mask.has_value() + l._ndOriginal.has_value() + l._smartOriginal.has_value();
    if (refuseOverBudget(state, width, height, grown))
        return false;
    const QPoint o = canvasAnchorOffset(anchor, doc, size);
    for (Layer& l : state.layers) {
        if (covers(l, doc) && !l.canvas.isNull()) {
            // Grows with the canvas, so the added area can be painted; the mask hides it until then.
            l.canvas = placed(l.canvas, size, o, 0);
            if (l.mask)
                l.mask = placed(conformMask(*l.mask, doc), size, o, 0xff000000);
            if (l._ndOriginal)
                l._ndOriginal = placed(*l._ndOriginal, size, o, 0);
            if (l._smartOriginal)
                l._smartOriginal = placed(*l._smartOriginal, size, o, 0);
        } else {
            // Non-covering layers keep their pixels and shift by the anchor offset.
            l.x += o.x();
            l.y += o.y();
        }
    }
    state.docW = width;
    state.docH = height;
    finishFrameChange(state, "Canvas Size");
    return true;
}

void rotateCanvas(EditorState& state, int degrees)
{
    // Degrees that give no quarter turn leave the document as it is, with no history entry.
    const int turns = quarterTurns(degrees).value_or(0);
    if (turns == 0)
        return;
    const int docW = state.docW, docH = state.docH;
    for (Layer& l : state.layers) {
        const double x = l.x, y = l.y, w = l.width(), h = l.height();
        forEachLayerSurface(l, [turns](const Surface& s) { return quarterTurn(s, turns); });
        // For a 100×50 document, a 20×10 layer at (10, 5) moves to (50 - 5 - 10, 10) = (35, 10).
        if (turns == 1) {
            l.x = docH - y - h;
            l.y = x;
        } else if (turns == 3) {
            l.x = y;
            l.y = docW - x - w;
        } else {
            l.x = docW - x - w;
            l.y = docH - y - h;
        }
    }
    // Odd turn counts swap the document's sides; the positions above read the saved sides.
    if (turns % 2)
        std::swap(state.docW, state.docH);
    finishFrameChange(state, "Rotate " + QString::number(degrees) + "\u00b0");
}

void flipCanvas(EditorState& state, FlipDirection direction)
{
    const bool h = direction == FlipDirection::Horizontal;
    for (Layer& l : state.layers) {
        forEachLayerSurface(l, [h](const Surface& s) { return Surface::fromImage(s.image().mirrored(h, !h)); });
        // With a 100-wide document, a 30-wide layer at x 10 moves to 100 - 10 - 30 = 60.
        if (h)
            l.x = state.docW - l.x - l.width();
        else
            l.y = state.docH - l.y - l.height();
        // A mirror image turns the other way.
        if (l.fx.rotate != 0)
            l.fx.rotate = -l.fx.rotate;
    }
    // The frame's size is unchanged, so this skips finishFrameChange's canvas-size update and zoom
    // fit.
    composite(state);
    notify(state, Kind::LayersPanel);
    pushHistory(state, h ? "Flip Horizontal" : "Flip Vertical");
}

} // namespace tc
