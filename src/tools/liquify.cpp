/*
 * Warps the active layer's pixels in place under a drag, keeping a backup of that layer so that
 * the whole warp can be recorded as one history entry or undone. A press or activation backs up
 * the active layer through initLiquify, and each drag move calls liquifyPaint. liquifyPaint reads
 * a block around the brush and resamples it bilinearly from that unchanged block. settleLiquify,
 * applyLiquify or cancelLiquify ends the warp. The shared state is the backup and the last drag
 * point in EditorState, and a drag on a different layer settles the old backup before a new one is
 * taken.
 */
#include "tools/liquify.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "tools/brush_engine.h"
#include "tools/retouch_dabs.h"
#include "tools/tool.h"
#include "tools/tool_options.h"
#include "imaging/filter_commands.h"

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

// Maps the mode option's number to a mode: 1 is bloat, 2 is pinch, and any other value, 0
// included, falls back to push.
LiquifyMode modeOption(const EditorState& state)
{
    switch (int(optionValue(state, "opt-liq-mode"))) {
    case 1: return LiquifyMode::Bloat;
    case 2: return LiquifyMode::Pinch;
    default: return LiquifyMode::Push;
    }
}

// The backed-up layer, or null when there is no backup or its layer is gone.
Layer* backedUpLayer(EditorState& state)
{
    if (!state._liqBackup)
        return nullptr;
    const int i = layerIndexOf(state, state._liqBackup->layer);
    return i >= 0 ? &state.layers[size_t(i)] : nullptr;
}

// Bilinear sample of all four channels at (x, y) of `src`, rounded.
void sample(const PixelBlock& src, double x, double y, uint8_t out[4])
{
    // Callers keep x within 0..width-2 and y within 0..height-2, so x1 and y1 are the neighbour
    // pixels. Example: x = 1.25 gives x0 = 1, x1 = 2 and fx = 0.25, so each row takes a quarter of
    // the way from a to b.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
    const double fx = x - x0, fy = y - y0;
    const uint8_t *a = src.at(x0, y0), *b = src.at(x1, y0), *c = src.at(x0, y1), *d = src.at(x1, y1);
    for (int k = 0; k < 4; ++k) {
        const double top = a[k] + (b[k] - a[k]) * fx, bottom = c[k] + (d[k] - c[k]) * fx;
        out[k] = uint8_t(std::clamp(std::nearbyint(top + (bottom - top) * fy), 0.0, 255.0));
    }
}

// Forgets the drag point, returns to the move tool and shows `message`; the caller deals with the
// backup first.
void finishWith(EditorState& state, const QString& message)
{
    state._liqLastPt.reset();
    setTool(state, "move");
    toast(state, message);
}

} // namespace

void initLiquify(EditorState& state)
{
    const Layer* layer = getActiveLayer(state);
    // The last point is cleared even when no backup is taken, so the next drag starts fresh. Only
    // a non-group layer with a canvas gets a backup; otherwise any older backup is dropped.
    state._liqLastPt.reset();
    if (!layer || layer->isGroup || layer->canvas.isNull()) {
        state._liqBackup.reset();
        return;
    }
    // The backup ties the canvas to the layer's id rather than its index, so reordering layers
    // does not detach it.
    state._liqBackup = EditorState::LiquifyBackup{layer->id, layer->canvas};
}

void settleLiquify(EditorState& state)
{
    if (!state._liqBackup)
        return;
    const Layer* layer = backedUpLayer(state);
    // Counts as changed only when the layer still exists and its pixels differ from the backup, so
    // a warp that moved nothing, or one on a deleted layer, records no history.
    const bool changed = layer && !samePixels(layer->canvas, state._liqBackup->pixels);
    // Backup and point are cleared whether or not anything changed, so the next drag begins a new
    // warp.
    state._liqBackup.reset();
    state._liqLastPt.reset();
    if (changed)
        pushHistory(state, "Liquify");
}

void liquifyPaint(EditorState& state, double x, double y)
{
    Layer* layer = getActiveLayer(state);
    if (!layer || layer->isGroup || layer->canvas.isNull())
        return;
    // The warp belongs to one layer: a drag on another first finishes it and backs up the new one.
    if (!state._liqBackup || state._liqBackup->layer != layer->id) {
        settleLiquify(state);
        initLiquify(state);
        layer = getActiveLayer(state);
    }
    // With no remembered point, the first move has zero displacement. The point is stored before
    // any early return, so a skipped move is not added to the next one.
    const QPointF previous = state._liqLastPt.value_or(QPointF(x, y));
    state._liqLastPt = QPointF(x, y);
    const QPointF at = documentToLayer(*layer, QPointF(x, y));
    const QPointF before = documentToLayer(*layer, previous);
    // Size is in document pixels, and dividing by the layer's scale turns it into layer pixels;
    // the 1e-6 floor keeps a zero scale from dividing by zero.
    const double size = optionValue(state, "opt-liq-size") / std::max(1e-6, layerScale(*layer));
    // Strength is a percentage, so 100 gives k = 1.
    const double k = optionValue(state, "opt-liq-strength") / 100.0;
    const double r = size / 2;
    const double dx = at.x() - before.x(), dy = at.y() - before.y();
    const LiquifyMode mode = modeOption(state);
    // Push needs at least half a layer pixel of movement, while bloat and pinch act even when the
    // pointer stands still.
    if (mode == LiquifyMode::Push && std::hypot(dx, dy) < 0.5)
        return;
    const int w = layer->width(), h = layer->height();
    // The block covers the brush plus twice the move on each side, clipped to the layer, because
    // push samples from behind each pixel along the move. Example: at.x = 100, r = 10 and dx = 3
    // give x0 = 84 and x1 = 116.
    const int x0 = std::max(0, int(std::floor(at.x() - r - 2 * std::abs(dx))));
    const int x1 = std::min(w, int(std::ceil(at.x() + r + 2 * std::abs(dx))));
    const int y0 = std::max(0, int(std::floor(at.y() - r - 2 * std::abs(dy))));
    const int y1 = std::min(h, int(std::ceil(at.y() + r + 2 * std::abs(dy))));
    // At least two pixels are needed in each direction, because sampling clamps to width - 2 and
    // then reads the pixel to the right and the pixel below.
    if (x1 - x0 < 2 || y1 - y0 < 2 || r <= 0)
        return;
    // Every pixel samples from src, the block as it was before this move, so writes made earlier
    // in the loop never feed later ones.
    const PixelBlock src = layer->canvas.readPixels(x0, y0, x1 - x0, y1 - y0);
    PixelBlock dst = src;
    for (int j = 0; j < dst.height; ++j) {
        for (int i = 0; i < dst.width; ++i) {
            const double px = x0 + i - at.x(), py = y0 + j - at.y();
            const double d = std::hypot(px, py);
            if (d >= r)
                continue;
            // The falloff is quadratic, from k at the centre to 0 at the rim. Example: r = 10, d =
            // 5 and k = 0.5 give 0.25 * 0.5 = 0.125.
            const double falloff = (1 - d / r) * (1 - d / r) * k;
            double sx = i, sy = j;
            if (mode == LiquifyMode::Push) {
                // Sampling from behind the move drags content along it: with dx = 4 and a falloff
                // of 0.5, a pixel shows what sat 2 pixels to its left.
                sx -= dx * falloff;
                sy -= dy * falloff;
            } else if (d > 0) {
                // Bloat samples from nearer the centre (content moves out), pinch from farther.
                const double sign = mode == LiquifyMode::Bloat ? -1 : 1;
                // The offset points along the radius and is at most 3 * k pixels. The exact centre
                // (d = 0) has no direction, so it keeps its own pixel.
                sx += sign * 3 * falloff * px / d;
                sy += sign * 3 * falloff * py / d;
            }
            // Clamping inside the block keeps x0 + 1 and y0 + 1 in range for sample; positions
            // beyond the block take its border pixels.
            sx = std::clamp(sx, 0.0, double(dst.width - 2));
            sy = std::clamp(sy, 0.0, double(dst.height - 2));
            sample(src, sx, sy, dst.at(i, j));
        }
    }
    // The block is written back at its origin in layer pixels, and the redraw area is that block
    // mapped into the document and grown by one pixel on each side.
    layer->canvas.writePixels(dst, x0, y0);
    composite(state, layerToDocument(*layer).mapRect(QRectF(x0, y0, x1 - x0, y1 - y0)).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void applyLiquify(EditorState& state)
{
    // Settling records the history entry, when pixels changed, before the tool switch.
    settleLiquify(state);
    finishWith(state, "Liquify applied");
}

void cancelLiquify(EditorState& state)
{
    if (Layer* layer = backedUpLayer(state)) {
        // Restores the canvas from the backup and redraws the whole document; no history entry is
        // made.
        layer->canvas = state._liqBackup->pixels;
        composite(state);
    }
    state._liqBackup.reset();
    finishWith(state, "Liquify cancelled");
}

namespace {

class LiquifyTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        const Layer* layer = getActiveLayer(state);
        // A non-empty refusal message ends the press with a toast, while the checks below end it
        // without a toast from this code.
        if (const QString refusal = paintRefusal(state); !refusal.isEmpty()) {
            toast(state, refusal);
            return PressResult::Done;
        }
        if (!layer || layer->isGroup || layer->canvas.isNull() || refusesSmartFilterLayer(state))
            return PressResult::Done;
        // A press on the backed-up layer continues the warp; a press on another layer settles the
        // old warp and backs up the new layer.
        if (!state._liqBackup || state._liqBackup->layer != layer->id) {
            settleLiquify(state);
            initLiquify(state);
        }
        // The press point becomes the starting point of the first drag move.
        state._liqLastPt = e.doc();
        return PressResult::Continue;
    }

    void drag(EditorState& state, const PointerEvent& e) override { liquifyPaint(state, e.docX, e.docY); }
    // Choosing the tool again keeps the backup of a warp in progress.
    void activate(EditorState& state) override
    {
        const Layer* layer = getActiveLayer(state);
        if (!state._liqBackup || !layer || state._liqBackup->layer != layer->id) {
            settleLiquify(state);
            initLiquify(state);
        }
    }
    // Leaving the tool keeps the warp as done work, with its own history entry.
    void deactivate(EditorState& state) override { settleLiquify(state); }
};

} // namespace

std::unique_ptr<Tool> makeLiquifyTool()
{
    return std::make_unique<LiquifyTool>();
}

} // namespace tc
