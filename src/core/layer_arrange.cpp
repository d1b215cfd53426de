/*
 * Moves and rescales the selected non-group layers by their visual boxes. It can align them to a
 * target rectangle, lay them out in cells, or space them along one axis and align them across it.
 * Each command takes pointers to the selected layers and edits x, y and fx.scale in place. It then
 * calls finish, which composites, can refresh the layers and quick-effect panels, records one
 * history entry and shows a toast. The pointers stay valid because these commands never insert or
 * remove layers while they hold them.
 */
#include "core/layer_arrange.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/layer_geometry.h"

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

// Margin at the document edges, and in the cell layouts also the gap between cells.
constexpr double kPad = 10;

// Pointers into state.layers, in the order selectedLayerIndices gives: first-selected first, with
// group headers left out.
std::vector<Layer*> workingSet(EditorState& state)
{
    std::vector<Layer*> out;
    for (int i : selectedLayerIndices(state))
        out.push_back(&state.layers[size_t(i)]);
    return out;
}

QString text(std::string_view v)
{
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// Sets x so that the layer's visual box, not its raw surface, starts at v.
void setVisualLeft(Layer& l, double v)
{
    l.x = xForVisualLeft(l, v);
}

void setVisualTop(Layer& l, double v)
{
    l.y = yForVisualTop(l, v);
}

// Commands that may change fx.scale pass panels as true, so the panels showing the scale are
// refreshed.
void finish(EditorState& state, const QString& label, const QString& message, bool panels)
{
    composite(state);
    if (panels) {
        notify(state, DocumentChange::Kind::LayersPanel);
        notify(state, DocumentChange::Kind::QuickFxPanel);
    }
    pushHistory(state, label);
    toast(state, message);
}

} // namespace

void alignLayers(EditorState& state, std::string_view mode)
{
    const std::vector<Layer*> layers = workingSet(state);
    if (layers.empty()) {
        toast(state, "Select at least one layer");
        return;
    }
    // One layer aligns to the whole document. Several align to the union of their boxes, so for
    // the edge modes the outermost layer does not move.
    QRectF target(0, 0, state.docW, state.docH);
    if (layers.size() > 1) {
        target = QRectF();
        for (const Layer* l : layers)
            target = target.isNull() ? visualBox(*l) : target | visualBox(*l);
    }
    for (Layer* l : layers) {
        const QRectF b = visualBox(*l);
        // An unknown mode moves nothing but still records a history entry and shows a toast.
        if (mode == "left")
            setVisualLeft(*l, target.left());
        else if (mode == "right")
            setVisualLeft(*l, target.right() - b.width());
        else if (mode == "centerH")
            setVisualLeft(*l, target.center().x() - b.width() / 2);
        else if (mode == "top")
            setVisualTop(*l, target.top());
        else if (mode == "bottom")
            setVisualTop(*l, target.bottom() - b.height());
        else if (mode == "centerV")
            setVisualTop(*l, target.center().y() - b.height() / 2);
    }
    finish(state, "Align " + text(mode), "Aligned: " + text(mode), false);
}

void distributeLayers(EditorState& state, std::string_view mode)
{
    const std::vector<Layer*> layers = workingSet(state);
    const int n = int(layers.size());
    if (n < 2) {
        toast(state, "Select 2+ layers to distribute");
        return;
    }
    int cols = 0, rows = 0;
    // A line holds about sqrt(3n) layers, at least 2 and at most n. For n = 5, floor(sqrt(15)) =
    // 3, so "h" gives 3 columns and 2 rows. Any mode other than "grid" and "h" is handled as "v".
    const int perLine = std::min(n, std::max(2, int(std::floor(std::sqrt(3.0 * n)))));
    if (mode == "grid") {
        // Grid is near square: for n = 5, cols = ceil(sqrt(5)) = 3 and rows = 2.
        cols = int(std::ceil(std::sqrt(double(n))));
        rows = (n + cols - 1) / cols;
    } else if (mode == "h") {
        cols = perLine;
        rows = (n + cols - 1) / cols;
    } else {
        rows = perLine;
        cols = (n + rows - 1) / rows;
    }
    // A document too small for the cells still gives cells of a pixel: every later tool
    // divides by the scales made here.
    const double cellW = std::max(1.0, (state.docW - kPad * (cols + 1)) / cols);
    const double cellH = std::max(1.0, (state.docH - kPad * (rows + 1)) / rows);
    for (int k = 0; k < n; ++k) {
        Layer& l = *layers[size_t(k)];
        // "v" fills each column top to bottom before moving right; the other modes fill each row
        // left to right.
        const int col = mode == "v" ? k / rows : k % cols;
        const int row = mode == "v" ? k % rows : k / cols;
        const double w = l.width(), h = l.height();
        // Layers are only shrunk, and the old scale is replaced rather than multiplied. A 400 x
        // 200 layer in a 300 x 300 cell gets min(0.75, 1.5, 1) = 0.75, stored as 75.
        const double sc = std::min({cellW / w, cellH / h, 1.0});
        l.fx.scale = std::max(1.0, std::round(sc * 100));
        // x and y put the unscaled surface's centre on the cell centre; scale is about that
        // centre, so the visual box is centred too.
        const double cx = kPad + col * (cellW + kPad) + cellW / 2, cy = kPad + row * (cellH + kPad) + cellH / 2;
        l.x = std::round(cx - w / 2);
        l.y = std::round(cy - h / 2);
    }
    const char* shape = mode == "grid" ? "grid" : mode == "h" ? "row" : "column";
    finish(state, "Distribute " + text(mode), QString("Arranged %1 layers in %2").arg(n).arg(shape), true);
}

bool distributeAlignAdvanced(EditorState& state, const DistributeAlignOptions& o)
{
    std::vector<Layer*> layers = workingSet(state);
    const int n = int(layers.size());
    if (n < 3) {
        toast(state, "Select 3+ layers for Distribute & Align");
        return false;
    }
    const bool h = o.axis == 'h';
    // These read visualBox on each call, so after a rescale or a placement they see the new
    // geometry.
    auto start = [h](const Layer* l) { return h ? visualBox(*l).left() : visualBox(*l).top(); };
    auto size = [h](const Layer* l) { return h ? visualBox(*l).width() : visualBox(*l).height(); };
    auto cross = [h](const Layer* l) { return h ? visualBox(*l).height() : visualBox(*l).width(); };
    // stable_sort keeps selection order among layers that start at the same place.
    std::stable_sort(layers.begin(), layers.end(), [&](const Layer* a, const Layer* b) { return start(a) < start(b); });

    const double available = (h ? state.docW : state.docH) - 2 * kPad;
    const double availableCross = (h ? state.docH : state.docW) - 2 * kPad;
    // The minimum gap is 0.5 % of the span and never under 2 px: a 1000 px document gives
    // available = 980 and a gap of round(4.9) = 5.
    const double minGap = std::max(2.0, std::round(available * 0.005));
    auto sumOfSizes = [&] {
        double s = 0;
        for (const Layer* l : layers)
            s += size(l);
        return s;
    };
    auto rescale = [&](double f) {
        for (Layer* l : layers)
            l->fx.scale = std::max(1.0, std::round(l->fx.scale * f));
    };
    // When the sizes plus minimum gaps overflow, every scale is multiplied by the fitting
    // fraction, but never below 5 %. For available = 980, gap = 5, n = 3 and sizes summing to
    // 1200, f = 970 / 1200, about 0.81. Rounding the scales makes the fit approximate.
    if (const double sum = sumOfSizes(); sum + minGap * (n - 1) > available)
        rescale(std::max(0.05, (available - minGap * (n - 1)) / sum));
    double largest = 0;
    for (const Layer* l : layers)
        largest = std::max(largest, cross(l));
    // The widest cross extent is then fitted to the cross span; this factor multiplies whatever
    // the first rescale left.
    if (largest > availableCross)
        rescale(availableCross / largest);

    auto place = [h](Layer* l, double v) { h ? setVisualLeft(*l, v) : setVisualTop(*l, v); };
    if (o.spacing == "edges") {
        // The first layer starts at kPad and the last ends at the far margin. If the last layer is
        // longer than the span, the step is negative and is clamped to 0, so every layer starts at
        // kPad.
        const double step = (available - size(layers.back())) / std::max(1, n - 1);
        for (int i = 0; i < n; ++i)
            place(layers[size_t(i)], kPad + std::max(0.0, step) * i);
    } else {
        // Gaps come from the sizes after any rescale. When those sizes still exceed the span, the
        // gap is 0 and the layers abut.
        const double gap = std::max(0.0, (available - sumOfSizes()) / (n - 1));
        double at = kPad;
        for (Layer* l : layers) {
            const double s = size(l);
            place(l, at);
            at += s + gap;
        }
    }

    if (o.align != "none") {
        auto crossStart = [h](const Layer* l) { return h ? visualBox(*l).top() : visualBox(*l).left(); };
        // lo and hi span the cross extents of all layers after spacing; alignment uses that span,
        // not the document.
        double lo = crossStart(layers.front()), hi = lo + cross(layers.front());
        for (const Layer* l : layers) {
            lo = std::min(lo, crossStart(l));
            hi = std::max(hi, crossStart(l) + cross(l));
        }
        for (Layer* l : layers) {
            const double c = cross(l);
            // Any align value other than "start" or "end" centres the layers (an unknown value as
            // well).
            const double v = o.align == "start" ? lo : o.align == "end" ? hi - c : (lo + hi) / 2 - c / 2;
            h ? setVisualTop(*l, v) : setVisualLeft(*l, v);
        }
    }
    QString message = QString("%1 layers: %2, %3").arg(n).arg(h ? "horizontally" : "vertically").arg(o.spacing == "edges" ? "equal edges" : "equal gaps");
    if (o.align != "none")
        message += ", aligned " + text(o.align);
    finish(state, "Distribute+Align", message, true);
    return true;
}

// Only flips the flag and refreshes the panel; no history entry is recorded.
void _toggleMultiSelect(EditorState& state)
{
    state._multiSelectMode = !state._multiSelectMode;
    notify(state, DocumentChange::Kind::LayersPanel);
    toast(state, state._multiSelectMode ? "Multi-select ON — tap layers to add/remove" : "Multi-select OFF");
}

} // namespace tc
