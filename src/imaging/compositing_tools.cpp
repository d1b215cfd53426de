/*
 * Pixel kernels that feather, defringe, soften, recolour, glow and reflect a surface, plus editor
 * commands that run them on layers of an EditorState. Most kernels read the surface into a
 * PixelBlock, change its bytes (several in row bands through parallelFor) and write the block back
 * at 0, 0; glow, reflection and gradient draw through Canvas2D instead. Commands other than
 * _applyGradBg first get the active layer through activeOrSay, then change the layer list or its
 * pixels, and end with composite, pushHistory and toast in that order. Higher layer indices lie
 * lower in the stack: backgroundMean draws from the last index up, and the gradient goes on the
 * last layer.
 */
#include "imaging/compositing_tools.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tc {
namespace {

using Kind = DocumentChange::Kind;

// One line of the lower-envelope distance transform (Felzenszwalb and Huttenlocher): d[i] =
// min over j of (i - j)^2 + f[j], in place over `n` values `step` apart.
void distanceLine(float* f, ptrdiff_t step, int n, std::vector<double>& in, std::vector<int>& v, std::vector<double>& z)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The line is copied into `in` because results are written back into f while later points
    // still need the original values; v holds the envelope's parabola vertices and z the
    // boundaries between their regions, one more than the vertices.
    in.resize(size_t(n));
    v.resize(size_t(n));
    z.resize(size_t(n) + 1);
    for (int i = 0; i < n; ++i)
        in[size_t(i)] = f[i * step];
    const auto meet = [&](int q, int p) {
        // Abscissa where the parabolas rooted at q and p cross, ((f[q] + q^2) - (f[p] + p^2)) /
        // (2(q - p)); q comes later than every stored vertex, so the divisor is positive.
        return ((in[size_t(q)] + double(q) * q) - (in[size_t(p)] + double(p) * p)) / (2.0 * (q - p));
    };
    int k = -1;
    for (int q = 0; q < n; ++q) {
        // Infinite entries are not seeds and never become vertices.
        if (in[size_t(q)] == inf)
            continue;
        // The first finite point starts an envelope whose one parabola covers the whole axis.
        if (k < 0) {
            k = 0;
            v[0] = q;
            z[0] = -inf;
            z[1] = inf;
            continue;
        }
        double s = meet(q, v[size_t(k)]);
        // Parabolas whose region the new one swallows are popped; z[0] is minus infinity, so k
        // never drops below 0.
        while (s <= z[size_t(k)]) {
            --k;
            s = meet(q, v[size_t(k)]);
        }
        ++k;
        v[size_t(k)] = q;
        z[size_t(k)] = s;
        z[size_t(k) + 1] = inf;
    }
    if (k < 0)
        return; // nothing finite on this line: it stays infinite
    // Second sweep: j walks right to the parabola whose region holds q, giving (q - v[j])^2 plus
    // its seed value. With a single seed at index 1 of four, the line becomes 1, 0, 1, 4.
    for (int q = 0, j = 0; q < n; ++q) {
        while (z[size_t(j) + 1] < q)
            ++j;
        const double d = q - v[size_t(j)];
        f[q * step] = float(d * d + in[size_t(v[size_t(j)])]);
    }
}

bool inRange(const EditorState& state, int i)
{
    return i >= 0 && i < int(state.layers.size());
}

// Shows a toast and returns null when there is no active layer, so callers only need to return.
Layer* activeOrSay(EditorState& state)
{
    Layer* layer = getActiveLayer(state);
    if (!layer)
        toast(state, "No active layer");
    return layer;
}

uint8_t roundHalfUp(double v)
{
    // Rounds halves up and clamps: 127.5 gives 128, -3 gives 0 and 300 gives 255.
    return uint8_t(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
}

} // namespace

void featherEdges(Surface& surface, int radius)
{
    const int w = surface.width(), h = surface.height();
    if (radius < 1 || w == 0 || h == 0)
        return;
    PixelBlock block = surface.readPixels();
    const auto alpha = [&](int x, int y) { return block.data[(size_t(y) * w + x) * 4 + 3]; };
    constexpr float inf = std::numeric_limits<float>::infinity();
    // d holds squared distances to the nearest edge pixel; infinity means none was found, which a
    // surface without any pixel of alpha above 0 keeps to the end, leaving it unchanged.
    std::vector<float> d(size_t(w) * size_t(h), inf);
    parallelFor(0, h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                if (alpha(x, y) == 0)
                    continue;
                // A pixel with alpha above 0 is an edge when any of its eight neighbours is
                // transparent or lies outside the surface, so a fully opaque surface still has its
                // border as edges; the centre test never fires since its own alpha is non-zero.
                bool edge = false;
                for (int dy = -1; dy <= 1 && !edge; ++dy)
                    for (int dx = -1; dx <= 1 && !edge; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        edge = nx < 0 || ny < 0 || nx >= w || ny >= h || alpha(nx, ny) == 0;
                    }
                if (edge)
                    d[size_t(y) * w + x] = 0;
            }
    }, 16);
    // Separable transform: each column first, then each row over the column results, which turns
    // squared vertical distances into squared Euclidean ones; the row pass needs the finished
    // column values.
    parallelFor(0, w, [&](int x0, int x1) {
        std::vector<double> in, z;
        std::vector<int> v;
        for (int x = x0; x < x1; ++x)
            distanceLine(d.data() + x, w, h, in, v, z);
    }, 16);
    parallelFor(0, h, [&](int y0, int y1) {
        std::vector<double> in, z;
        std::vector<int> v;
        for (int y = y0; y < y1; ++y)
            distanceLine(d.data() + size_t(y) * w, 1, w, in, v, z);
    }, 16);
    parallelFor(0, h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t& a = block.data[(size_t(y) * w + x) * 4 + 3];
                // m is the true distance; pixels within the radius scale alpha by (m / r)^0.7, so
                // edge pixels become transparent. With r 4 and m 2, alpha 200 becomes 200 * 0.616,
                // so 123.
                const double m = std::sqrt(double(d[size_t(y) * w + x]));
                if (a > 0 && m <= radius)
                    a = roundHalfUp(a * std::pow(m / radius, 0.7));
            }
    }, 16);
    surface.writePixels(block, 0, 0);
}

void defringe(Surface& surface, int distance)
{
    const int w = surface.width(), h = surface.height();
    if (distance < 1 || w == 0 || h == 0)
        return;
    // Searches and colour copies read from the untouched `in`, so a pixel recoloured in this pass
    // never becomes a source for another.
    const PixelBlock in = surface.readPixels();
    PixelBlock out = in;
    const auto alpha = [&](int x, int y) { return in.at(x, y)[3]; };
    parallelFor(0, h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                const int a = alpha(x, y);
                // Only partly transparent pixels, alpha 6 to 239, are candidates.
                if (a <= 5 || a >= 240)
                    continue;
                bool fringe = false;
                for (int dy = -1; dy <= 1 && !fringe; ++dy)
                    for (int dx = -1; dx <= 1 && !fringe; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        // A candidate is fringe when one of its eight in-bounds neighbours has
                        // alpha below 5; positions outside the surface never count.
                        fringe = (dx || dy) && nx >= 0 && ny >= 0 && nx < w && ny < h && alpha(nx, ny) < 5;
                    }
                if (!fringe)
                    continue;
                const uint8_t* found = nullptr;
                // Squares of half-size k = 1..distance are scanned top to bottom and left to
                // right, clipped to the surface, and the first pixel with alpha above 240 wins;
                // each larger square rescans the smaller one inside it.
                for (int k = 1; k <= distance && !found; ++k)
                    for (int sy = std::max(0, y - k); sy <= std::min(h - 1, y + k) && !found; ++sy)
                        for (int sx = std::max(0, x - k); sx <= std::min(w - 1, x + k) && !found; ++sx)
                            if (alpha(sx, sy) > 240)
                                found = in.at(sx, sy);
                // Only RGB are copied, so the fringe keeps its alpha; with no such pixel in reach
                // it stays as it was.
                if (found)
                    std::copy_n(found, 3, out.at(x, y));
            }
    }, 8);
    surface.writePixels(out, 0, 0);
}

void softenEdges(Surface& surface, double radius)
{
    if (radius <= 0 || surface.isNull())
        return;
    // The blur is drawn into a separate surface through a canvas filter; the block ends the canvas
    // before blurred's pixels are read.
    Surface blurred(surface.width(), surface.height());
    {
        Canvas2D c(blurred);
        c.setFilter("blur(" + std::to_string(radius) + "px)");
        c.drawImage(surface, 0, 0);
    }
    PixelBlock block = surface.readPixels();
    const PixelBlock soft = blurred.readPixels();
    // Only alpha, every fourth byte from index 3, changes and it can only drop, so colour is
    // untouched and no pixel becomes more opaque.
    for (size_t i = 3; i < block.data.size(); i += 4)
        block.data[i] = std::min(block.data[i], soft.data[i]);
    surface.writePixels(block, 0, 0);
}

void moveColoursToward(Surface& surface, Rgb8 target, double fraction, bool edgeBoost)
{
    PixelBlock block = surface.readPixels();
    const int t[3] = {target.r, target.g, target.b};
    parallelFor(0, block.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < block.width; ++x) {
                uint8_t* p = block.at(x, y);
                // Pixels with alpha below 10 are left as they are.
                if (p[3] < 10)
                    continue;
                // With edgeBoost the fraction grows as alpha falls: fraction 0.12 at alpha 51
                // gives 0.12 * 1.4 = 0.168, while alpha 255 keeps 0.12.
                const double f = edgeBoost ? fraction * (1 + 0.5 * (1 - p[3] / 255.0)) : fraction;
                for (int c = 0; c < 3; ++c)
                    p[c] = roundHalfUp(p[c] + (t[c] - p[c]) * f);
            }
    }, 16);
    surface.writePixels(block, 0, 0);
}

Surface withEdgeGlow(const Surface& surface, const QString& colour, double radius)
{
    Surface silhouette = surface;
    {
        Canvas2D c(silhouette);
        // SourceIn keeps the fill only where the surface already has alpha, leaving a one-colour
        // silhouette.
        c.setGlobalCompositeOperation(CompositeOp::SourceIn);
        c.setFillStyle(colour.toStdString());
        c.fillRect(0, 0, surface.width(), surface.height());
    }
    Surface out(surface.width(), surface.height());
    Canvas2D c(out);
    c.setFilter("blur(" + std::to_string(radius) + "px)");
    c.drawImage(silhouette, 0, 0);
    // The filter is reset so the original is drawn sharp over its blurred silhouette.
    c.setFilter("none");
    c.drawImage(surface, 0, 0);
    return out;
}

Surface reflectionOf(const Surface& surface, int height)
{
    Surface out(surface.width(), std::max(1, height));
    // An empty source or output comes back without drawing.
    if (out.isNull() || surface.isNull())
        return out;
    Canvas2D c(out);
    c.setImageSmoothingEnabled(true);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    // Flips and scales vertically: y maps to height - y * height / sourceHeight, so for a source
    // 100 high and height 60, source row 0 lands at 60 and row 100 at 0.
    c.translate(0, height);
    c.scale(1, -double(height) / surface.height());
    c.drawImage(surface, 0, 0);
    // The transform is reset so the fade runs in output coordinates from top to bottom.
    c.setTransform(QTransform());
    auto fade = Canvas2D::createLinearGradient(0, 0, 0, height);
    fade->addColorStop(0, "rgba(255,255,255,0.6)");
    fade->addColorStop(0.3, "rgba(255,255,255,0.2)");
    fade->addColorStop(0.7, "rgba(255,255,255,0.05)");
    fade->addColorStop(1, "rgba(255,255,255,0)");
    // DestinationIn multiplies the flipped picture's alpha by the gradient's: 0.6 at the top, 0.2
    // at 30 percent, 0.05 at 70 percent and 0 at the bottom; the stops' white colour has no
    // effect.
    c.setGlobalCompositeOperation(CompositeOp::DestinationIn);
    c.setFillStyle(fade);
    c.fillRect(0, 0, surface.width(), height);
    return out;
}

void _drawGradient(Surface& surface, const GradientFill& fill)
{
    const double w = surface.width(), h = surface.height();
    std::shared_ptr<Gradient> g;
    const std::string& dir = fill.direction;
    // "radial" centres in the middle and "radial-br" at the bottom-right corner; the radius is 0.8
    // of the longer side, so 640 for 800 by 600.
    if (dir == "radial" || dir == "radial-br") {
        const double cx = dir == "radial" ? w / 2 : w, cy = dir == "radial" ? h / 2 : h;
        g = Canvas2D::createRadialGradient(cx, cy, 0, cx, cy, 0.8 * std::max(w, h));
    } else if (dir == "to-r") {
        g = Canvas2D::createLinearGradient(0, 0, w, 0);
    } else if (dir == "to-br") {
        g = Canvas2D::createLinearGradient(0, 0, w, h);
    } else if (dir == "to-bl") {
        g = Canvas2D::createLinearGradient(w, 0, 0, h);
    } else {
        // Any other direction, "to-b" included, runs top to bottom.
        g = Canvas2D::createLinearGradient(0, 0, 0, h);
    }
    g->addColorStop(0, fill.c1.toStdString());
    // Three stops put c2 in the middle and c3 at the end; two stops end on c2 and ignore c3.
    if (fill.threeStops) {
        g->addColorStop(0.5, fill.c2.toStdString());
        g->addColorStop(1, fill.c3.toStdString());
    } else {
        g->addColorStop(1, fill.c2.toStdString());
    }
    Canvas2D c(surface);
    c.setFillStyle(g);
    c.fillRect(0, 0, w, h);
}

std::optional<Rgb8> backgroundMean(const EditorState& state, int index, bool withBlend)
{
    if (!inRange(state, index))
        return std::nullopt;
    const Layer& layer = state.layers[size_t(index)];
    // Only the part of the layer's box inside the document is sampled, with the box widened to
    // whole pixels.
    const QRect area = QRectF(layer.x, layer.y, layer.width(), layer.height()).toAlignedRect() & QRect(0, 0, state.docW, state.docH);
    if (area.isEmpty())
        return std::nullopt;
    Surface below(area.width(), area.height());
    {
        Canvas2D c(below);
        // Translating by the area's top-left lets layers draw at their document positions inside
        // the smaller surface.
        c.translate(-area.left(), -area.top());
        // Drawing from the last index down to index + 1 paints the lower layers bottom-up; layer
        // `index` and everything above it are left out.
        for (int i = int(state.layers.size()) - 1; i > index; --i) {
            const Layer& l = state.layers[size_t(i)];
            if (!l.visible || !l.isPixelLayer())
                continue;
            // Alpha and composite operation are set for every layer since they persist on the
            // canvas between draws.
            c.setGlobalAlpha(std::clamp(l.opacity, 0.0, 1.0));
            c.setGlobalCompositeOperation(withBlend ? l.blendMode : CompositeOp::SourceOver);
            c.drawImage(l.canvas, l.x, l.y);
        }
    }
    const PixelBlock block = below.readPixels();
    double sum[3] = {0, 0, 0};
    long count = 0;
    // Stepping 16 bytes samples every fourth pixel in buffer order, running across row ends; alpha
    // is not read, so transparent parts add their RGB bytes. A 3 by 1 area yields one sample.
    for (size_t i = 0; i < block.data.size(); i += 16, ++count)
        for (int c = 0; c < 3; ++c)
            sum[c] += block.data[i + size_t(c)];
    // Zero samples happen only when the block has no bytes.
    if (count == 0)
        return std::nullopt;
    return Rgb8{int(std::lround(sum[0] / count)), int(std::lround(sum[1] / count)), int(std::lround(sum[2] / count))};
}

void _doFeatherEdges(Layer& layer, int radius)
{
    featherEdges(layer.canvas, radius);
}

void _doColorMatch(EditorState& state, int index, double strength)
{
    // backgroundMean's range check also guards the index used below; blend modes shape the target
    // colour.
    const auto target = backgroundMean(state, index, true);
    if (!target)
        return;
    // strength is a percentage: 12 moves colours 0.12 of the way, more at semi-transparent edges.
    moveColoursToward(state.layers[size_t(index)].canvas, *target, strength / 100, true);
}

void _createReflection(EditorState& state, int index, double opacity, double heightFraction)
{
    // index must be valid here; source refers into the layer vector and is read only before the
    // insert, which may move the elements.
    const Layer& source = state.layers[size_t(index)];
    // The reflection is heightFraction of the source's height, rounded, and at least one row: 0.6
    // of 150 gives 90.
    const int rh = std::max(1, int(std::lround(source.height() * heightFraction)));
    Layer reflection("Reflection", 0, 0);
    reflection.canvas = reflectionOf(source.canvas, rh);
    reflection.x = source.x;
    // Placed 2 pixels under the source's bottom edge.
    reflection.y = source.y + source.height() + 2;
    // Twice the requested opacity capped at 0.8, so the 0.4 from reflect gives 0.8.
    reflection.opacity = std::min(2 * opacity, 0.8);
    // Inserted right after the source, which puts it just below it in the stack.
    const int at = index + 1;
    state.layers.insert(state.layers.begin() + at, std::move(reflection));
    // Active and selected indices at or past the insertion point shift by one so they still name
    // the same layers.
    if (state.activeLayerIdx >= at)
        ++state.activeLayerIdx;
    for (int& i : state.selectedLayerIdxs)
        if (i >= at)
            ++i;
}

void autoColorMatch(EditorState& state)
{
    // Fewer than two layers leaves no background to match.
    if (state.layers.size() < 2) {
        toast(state, "Need at least 2 layers (product + background)");
        return;
    }
    if (!activeOrSay(state))
        return;
    // Strength 12 percent; composite, history and toast follow even when backgroundMean returned
    // nothing.
    _doColorMatch(state, state.activeLayerIdx, 12);
    composite(state);
    pushHistory(state, "Color Match");
    toast(state, "Color matched to background");
}

void autoContactShadow(EditorState& state)
{
    Layer* layer = activeOrSay(state);
    if (!layer)
        return;
    // Fixed shadow: blur 25, opacity 45, offset straight down by 12.
    layer->fx.shadowBlur = 25;
    layer->fx.shadowOpacity = 45;
    layer->fx.shadowX = 0;
    layer->fx.shadowY = 12;
    // The quick effects panel is notified of the changed fx values before compositing.
    notify(state, Kind::QuickFxPanel);
    composite(state);
    pushHistory(state, "Auto Contact Shadow");
    toast(state, QString::fromUtf8("Contact shadow added \u2014 adjust in Layer Effects panel"));
}

namespace {

void reflect(EditorState& state, double heightFraction, const QString& label, const QString& message)
{
    if (!activeOrSay(state))
        return;
    // Always asks for 0.4 opacity, which _createReflection doubles to 0.8.
    _createReflection(state, state.activeLayerIdx, 0.4, heightFraction);
    notify(state, Kind::LayersPanel);
    composite(state);
    pushHistory(state, label);
    toast(state, message);
}

} // namespace

void autoReflection(EditorState& state)
{
    reflect(state, 0.6, "Auto Reflection", "Reflection layer created");
}

void addReflectionWithAmount(EditorState& state, int percent)
{
    // percent becomes a fraction of the source height: 35 gives 0.35.
    reflect(state, percent / 100.0, "Reflection", "Reflection added at " + QString::number(percent) + "%");
}

void _applyFeatherEdges(EditorState& state, int radius)
{
    Layer* layer = activeOrSay(state);
    if (!layer)
        return;
    _doFeatherEdges(*layer, radius);
    composite(state);
    pushHistory(state, "Feather Edges");
    toast(state, "Edges feathered by " + QString::number(radius) + "px");
}

void _applyGradBg(EditorState& state, const GradientFill& fill)
{
    // An empty document gets a "Background" layer, which becomes active.
    if (state.layers.empty()) {
        state.layers.push_back(Layer("Background", 0, 0));
        state.activeLayerIdx = 0;
    }
    Layer& bottom = state.layers.back();
    // The bottom layer's old pixels are replaced by a document-sized surface at 0, 0 before the
    // gradient fills it.
    bottom.canvas = Surface(state.docW, state.docH);
    bottom.x = bottom.y = 0;
    _drawGradient(bottom.canvas, fill);
    notify(state, Kind::LayersPanel);
    composite(state);
    pushHistory(state, "Gradient Background");
    toast(state, "Gradient applied to background layer");
}

} // namespace tc
