// The patch tool: drag the selection's rectangle over another area to blend that area into it.
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/parallel.h"
#include "imaging/membrane.h"
#include "selection/coverage_mask.h"
#include "tools/brush_engine.h"
#include "tools/tool.h"
#include "tools/tool_options.h"
#include "tools/viewport.h"
#include "imaging/filter_commands.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tc {
namespace {

// Content-Aware: the source plus the smooth membrane that makes it meet the destination all
// along the patch's border (seamless cloning), so the dragged texture takes on the colour and
// shading around the patch. Pixels whose source is off the layer stay and take no part.
void seamlessSource(const PixelBlock& dst, PixelBlock& src, const QImage& cover, const std::vector<bool>& onLayer)
{
    const int w = dst.width, h = dst.height;
    std::vector<MembraneCell> cells(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const bool inside = cover.isNull() || cover.constScanLine(y)[x] > 0;
            const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            cells[i] = !onLayer[i] ? MembraneCell::Free
                     : inside && !border ? MembraneCell::Unknown
                                         : MembraneCell::Fixed;
        }
    // Channels are independent problems; each writes only its own byte of the source.
    parallelFor(0, 3, [&](int first, int last) {
        for (int c = first; c < last; ++c) {
            std::vector<float> offset(cells.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    offset[size_t(y) * size_t(w) + size_t(x)] = float(dst.at(x, y)[c]) - float(src.at(x, y)[c]);
            solveMembrane(offset, cells, w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t* s = src.at(x, y);
                    s[c] = uint8_t(std::clamp(std::lround(s[c] + offset[size_t(y) * size_t(w) + size_t(x)]), 0L, 255L));
                }
        }
    }, 1);
}

struct PatchState {
    double startX = 0, startY = 0;
    QRectF selection;
    QPointF pointer;
};

class PatchTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        if (e.button != Qt::LeftButton)
            return PressResult::Done;
        if (!state.selection) {
            toast(state, "Make a selection first, then switch to Patch tool");
            return PressResult::Done;
        }
        if (const QString refusal = paintRefusal(state); !refusal.isEmpty()) {
            toast(state, refusal);
            return PressResult::Done;
        }
        if (refusesSmartFilterLayer(state))
            return PressResult::Done;
        m_patch = PatchState{e.docX, e.docY, state.selection->bounds(), e.doc()};
        return PressResult::Continue;
    }

    void drag(EditorState& state, const PointerEvent& e) override
    {
        if (!m_patch)
            return;
        m_patch->pointer = e.doc();
        notify(state, DocumentChange::Kind::Overlays);
    }

    void release(EditorState& state, const PointerEvent& e) override
    {
        if (!m_patch)
            return;
        const PatchState patch = *m_patch;
        m_patch.reset();
        notify(state, DocumentChange::Kind::Overlays);
        const double dx = e.docX - patch.startX, dy = e.docY - patch.startY;
        if (std::abs(dx) < 3 && std::abs(dy) < 3)
            return;
        if (apply(state, patch.selection, dx, dy)) {
            pushHistory(state, "Patch Tool");
            toast(state, "Patch applied");
        }
    }

    void deactivate(EditorState& state) override
    {
        if (m_patch) {
            m_patch.reset();
            notify(state, DocumentChange::Kind::Overlays);
        }
    }

    void paintOverlay(QPainter& p, const EditorState&, const ViewGeometry& view) const override
    {
        if (!m_patch)
            return;
        const QPointF d = m_patch->pointer - QPointF(m_patch->startX, m_patch->startY);
        const QRectF moved = m_patch->selection.translated(d);
        p.save();
        QPen pen(QColor(0x4F, 0x46, 0xE5), 1.5);
        pen.setDashPattern({4.0 / 1.5, 4.0 / 1.5}); // 4 on 4 pixels at a width of 1.5
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(view.docToScreen(moved.topLeft()), view.docToScreen(moved.bottomRight())));
        p.restore();
    }

private:
    // Blends the area under the moved rectangle into the rectangle, in the active layer's pixels
    // by its position; the selection's coverage weighs the blend. Content-Aware blends the
    // seamless source instead. Source pixels off the layer
    // leave their destination pixels alone.
    static bool apply(EditorState& state, const QRectF& docRect, double dx, double dy)
    {
        Layer* layer = getActiveLayer(state);
        if (!layer || layer->isGroup || layer->canvas.isNull())
            return false;
        const QRect dst(int(std::lround(docRect.x() - layer->x)), int(std::lround(docRect.y() - layer->y)),
                        int(std::lround(docRect.width())), int(std::lround(docRect.height())));
        const QPoint shift(int(std::lround(dx)), int(std::lround(dy)));
        const QRect area = dst & layer->canvas.rect();
        if (area.isEmpty())
            return false;
        const double b = optionValue(state, "opt-patch-blend") / 100.0;
        const QImage cover = selectionCoverageIn(*state.selection, area, QPointF(layer->x, layer->y));
        PixelBlock out = layer->canvas.readPixels(area.x(), area.y(), area.width(), area.height());
        PixelBlock src = layer->canvas.readPixels(area.x() + shift.x(), area.y() + shift.y(), area.width(), area.height());
        const QRect sourceOnLayer = layer->canvas.rect().translated(-shift);
        std::vector<bool> onLayer(size_t(out.width) * size_t(out.height));
        for (int j = 0; j < out.height; ++j)
            for (int i = 0; i < out.width; ++i)
                onLayer[size_t(j) * size_t(out.width) + size_t(i)] = sourceOnLayer.contains(area.x() + i, area.y() + j);
        if (optionValue(state, "opt-patch-mode") == 1)
            seamlessSource(out, src, cover, onLayer);
        bool changed = false;
        for (int j = 0; j < out.height; ++j) {
            for (int i = 0; i < out.width; ++i) {
                if (!onLayer[size_t(j) * size_t(out.width) + size_t(i)])
                    continue;
                const double k = b * (cover.isNull() ? 1.0 : cover.constScanLine(j)[i] / 255.0);
                if (k <= 0)
                    continue;
                uint8_t* o = out.at(i, j);
                const uint8_t* s = src.at(i, j);
                for (int c = 0; c < 3; ++c)
                    o[c] = uint8_t(std::clamp(std::nearbyint(o[c] * (1 - k) + s[c] * k), 0.0, 255.0));
                changed = true;
            }
        }
        if (!changed)
            return false;
        layer->canvas.writePixels(out, area.x(), area.y());
        composite(state, area.translated(int(std::lround(layer->x)), int(std::lround(layer->y))).adjusted(-1, -1, 1, 1));
        return true;
    }

    std::optional<PatchState> m_patch;
};

} // namespace

std::unique_ptr<Tool> makePatchTool()
{
    return std::make_unique<PatchTool>();
}

} // namespace tc
