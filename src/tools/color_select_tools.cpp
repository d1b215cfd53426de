// The magic wand and quick selection: selections made by colour under the pointer.
#include "tools/color_select_tools.h"

#include "core/editor_state.h"
#include "core/history.h"
#include "selection/color_select.h"
#include "selection/selection_ops.h"
#include "tools/brush_engine.h"
#include "tools/tool.h"
#include "tools/tool_options.h"

#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

// Maps the "opt-select-mode" option onto the wand's combine rule: 1 adds and 2 subtracts; 0 or any
// other value starts a new selection. Only the magic wand uses it, because quick select reads its
// own mode option.
SelectionMode wandMode(const EditorState& state)
{
    switch (int(optionValue(state, "opt-select-mode"))) {
    case 1: return SelectionMode::Add;
    case 2: return SelectionMode::Subtract;
    default: return SelectionMode::New;
    }
}

class MagicWandTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        magicWandSelect(state, e.docX, e.docY);
        return PressResult::Done;
    }
};

class QuickSelectTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        if (e.button != Qt::LeftButton)
            return PressResult::Done;
        // Only a left press sets the flag, so drags and releases from any other button leave the
        // selection alone.
        state._qsDrawing = true;
        step(state, e);
        return PressResult::Continue;
    }

    void drag(EditorState& state, const PointerEvent& e) override
    {
        if (state._qsDrawing)
            step(state, e);
    }

    void release(EditorState& state, const PointerEvent&) override
    {
        if (!state._qsDrawing)
            return;
        state._qsDrawing = false;
        // A history entry is pushed only when a selection exists after the stroke. A stroke that
        // subtracted everything, leaving no selection, records nothing.
        if (state.selection)
            pushHistory(state, "Quick Select");
    }

    // Clearing the flag on a tool switch keeps a drag or release that arrives later from
    // continuing a stroke that belonged to this tool.
    void deactivate(EditorState& state) override { state._qsDrawing = false; }

private:
    static void step(EditorState& state, const PointerEvent& e)
    {
        // Any "opt-qs-mode" value other than 1 adds. Mode, size and edge are read on every step,
        // so a change made mid-stroke applies to the next step.
        const auto mode = optionValue(state, "opt-qs-mode") == 1 ? QuickSelectMode::Subtract : QuickSelectMode::Add;
        _quickSelectAt(state, e.docX, e.docY, int(optionValue(state, "opt-qs-size")), int(optionValue(state, "opt-qs-edge")),
                       mode);
    }
};

} // namespace

bool magicWandSelect(EditorState& state, double x, double y)
{
    const Layer* layer = getActiveLayer(state);
    // Group headers and layers without pixels give the flood fill nothing to sample.
    if (!layer || layer->isGroup || layer->canvas.isNull())
        return false;
    const QTransform toDoc = layerToDocument(*layer);
    bool invertible = false;
    const QTransform toLayer = toDoc.inverted(&invertible);
    // The point must be carried back into layer pixels. If the layer's transform has no inverse,
    // the wand gives up and changes nothing.
    if (!invertible)
        return false;
    const QPointF p = toLayer.map(QPointF(x, y));
    // Flooring picks the pixel that contains the point, including for negative coordinates: (3.7,
    // -0.2) becomes (3, -1).
    const QPoint seed(int(std::floor(p.x())), int(std::floor(p.y())));
    QRect found;
    const int tolerance = int(std::lround(optionValue(state, "opt-wand-tolerance")));
    // The fill's distance limit is three times the tolerance, so a tolerance of 32 joins colours
    // up to 96 apart. `found` receives the box of the joined pixels and stays empty when nothing
    // joined.
    const QImage joined = floodFillRegion(layer->canvas, seed, 3 * tolerance, found);
    if (found.isEmpty())
        return false;
    // The joined pixels' positions in the document: the corners of their box carried forward.
    const QPolygonF corners = toDoc.map(QPolygonF(QRectF(found.topLeft(), QSizeF(found.width() - 1, found.height() - 1))));
    const QRectF span = corners.boundingRect();
    const QRect rect(int(std::floor(span.left())), int(std::floor(span.top())), int(std::ceil(span.width())) + 1,
                     int(std::ceil(span.height())) + 1);
    // Coverage: each document pixel of the rectangle takes the mark of the layer pixel under its
    // centre.
    QImage coverage(rect.size(), QImage::Format_Alpha8);
    coverage.fill(0);
    for (int j = 0; j < rect.height(); ++j) {
        uint8_t* row = coverage.scanLine(j);
        for (int i = 0; i < rect.width(); ++i) {
            // Each document pixel is sampled at its centre. Pixels whose centre falls outside the
            // joined image keep coverage 0.
            const QPointF l = toLayer.map(QPointF(rect.left() + i + 0.5, rect.top() + j + 0.5));
            const int u = int(std::floor(l.x())), v = int(std::floor(l.y()));
            if (u >= 0 && v >= 0 && u < joined.width() && v < joined.height())
                row[i] = joined.constScanLine(v)[u];
        }
    }
    const Selection shape = Selection::ofCoverage(std::move(coverage), rect.topLeft());
    const int feather = int(std::lround(optionValue(state, "opt-select-feather")));
    setSelection(state, combineSelection(state.selection, shape, wandMode(state), state.docW, state.docH, feather));
    return true;
}

std::unique_ptr<Tool> makeMagicWandTool()
{
    return std::make_unique<MagicWandTool>();
}

std::unique_ptr<Tool> makeQuickSelectTool()
{
    return std::make_unique<QuickSelectTool>();
}

} // namespace tc
