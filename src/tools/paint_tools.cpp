#include "tools/brush_engine.h"
#include "tools/tool.h"

#include "core/editor_state.h"

namespace tc {
namespace {

// Whether the stroke would change the pixels of a layer with smart filters (a brush or pencil
// stroke on a picture goes to a new paint layer instead; a mask is not the stack's to render).
bool landsOnSmartFilters(const EditorState& state, PaintKind kind)
{
    const Layer* layer = getActiveLayer(state);
    if (!layer || !layer->hasSmartFilters() || (state.editingMask && layer->mask))
        return false;
    return kind == PaintKind::Eraser || isPaintLayerName(layer->name) || !_looksLikeImage(layer->canvas);
}

// The brush, the eraser and the pencil: one stroke from press to release through the brush
// engine. The stroke lives here, not in the editor state; it ends with its gesture or when the
// tool stops being current. A Shift-press starts the stroke with a straight line from where the
// last stroke of any of the three ended.
class PaintTool : public Tool {
public:
    explicit PaintTool(PaintKind kind) : m_kind(kind) {}

    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        finish(state);
        if (const QString refusal = paintRefusal(state); !refusal.isEmpty()) {
            toast(state, refusal);
            return PressResult::Done;
        }
        if (landsOnSmartFilters(state, m_kind)) {
            toast(state, kSmartFilterRefusal);
            return PressResult::Done;
        }
        const std::optional<QPointF> lineFrom =
            e.modifiers & Qt::ShiftModifier ? state._lastPaintPoint : std::nullopt;
        m_stroke = beginStroke(state, m_kind, lineFrom.value_or(e.doc()));
        if (!m_stroke)
            return PressResult::Done;
        if (lineFrom)
            continueStroke(state, *m_stroke, *lineFrom, e.doc());
        state._lastPaintPoint = e.doc();
        if (m_kind == PaintKind::Eraser && m_stroke->erase && !m_warnedEraserOnImage)
            warnOnImage(state);
        return PressResult::Continue;
    }

    void drag(EditorState& state, const PointerEvent& e) override
    {
        if (!m_stroke)
            return;
        continueStroke(state, *m_stroke, QPointF(state.lastX, state.lastY), e.doc());
        state._lastPaintPoint = e.doc();
    }

    void release(EditorState& state, const PointerEvent&) override { finish(state); }
    void deactivate(EditorState& state) override { finish(state); }

    void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const override
    {
        if (m_kind == PaintKind::Pencil)
            _drawPixelGrid(p, state, view);
    }

private:
    void finish(EditorState& state)
    {
        if (!m_stroke)
            return;
        endStroke(state, *m_stroke);
        m_stroke.reset();
    }

    // Once per run: erasing a photograph cannot be told from damaging it.
    void warnOnImage(EditorState& state)
    {
        const Layer* layer = getActiveLayer(state);
        // The layer as it was before the first dab.
        if (!layer || isPaintLayerName(layer->name) ||
            !_looksLikeImage(m_stroke->backup.original(m_stroke->onMask && layer->mask ? *layer->mask : layer->canvas,
                                                       QRect(0, 0, 50, 50))))
            return;
        m_warnedEraserOnImage = true;
        toast(state, "Tip: Eraser removes pixels from this layer. Use Undo if needed.");
    }

    PaintKind m_kind;
    std::optional<BrushStroke> m_stroke;
    bool m_warnedEraserOnImage = false;
};

} // namespace

std::unique_ptr<Tool> makeBrushTool()
{
    return std::make_unique<PaintTool>(PaintKind::Brush);
}

std::unique_ptr<Tool> makeEraserTool()
{
    return std::make_unique<PaintTool>(PaintKind::Eraser);
}

std::unique_ptr<Tool> makePencilTool()
{
    return std::make_unique<PaintTool>(PaintKind::Pencil);
}

} // namespace tc
