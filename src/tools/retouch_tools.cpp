// The dab tools that paint straight into the active layer: clone stamp, healing brush, dodge,
// burn, blur brush and smudge.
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

// Clone and Heal read pixels from a source point. The other four change the layer's pixels where
// they are.
enum class Retouch { Clone, Heal, Dodge, Burn, Blur, Smudge };

// Decides both whether a press needs a clone source and which size option the tool reads.
bool usesSource(Retouch kind)
{
    return kind == Retouch::Clone || kind == Retouch::Heal;
}

// The name of the history entry that finish pushes. The empty return is reached only by a value
// outside the enum.
QString historyLabel(Retouch kind)
{
    switch (kind) {
    case Retouch::Clone: return "Clone Stamp";
    case Retouch::Heal: return "Heal";
    case Retouch::Dodge: return "Dodge";
    case Retouch::Burn: return "Burn";
    case Retouch::Blur: return "Blur Brush";
    case Retouch::Smudge: return "Smudge";
    }
    return {};
}

// No stroke buffer: every dab changes the layer at once. The gesture remembers the layer's
// pixels at the press (shared, so free until the first dab) to record history only when the
// stroke changed something.
class RetouchTool : public Tool {
public:
    explicit RetouchTool(Retouch kind) : m_kind(kind) {}

    // The source is picked before the refusal checks, so Alt+click sets a source even over a layer
    // that cannot be painted. m_layer is set only once every check passes, so a refused press
    // leaves drag and finish doing nothing.
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        Layer* layer = getActiveLayer(state);
        if (usesSource(m_kind) && !pickSource(state, e))
            return PressResult::Done;
        if (const QString refusal = paintRefusal(state); !refusal.isEmpty()) {
            toast(state, refusal);
            return PressResult::Done;
        }
        if (refusesSmartFilterLayer(state))
            return PressResult::Done;
        if (!layer || layer->isGroup || layer->canvas.isNull())
            return PressResult::Done;
        m_layer = layer->id;
        m_before = layer->canvas;
        if (m_kind != Retouch::Smudge)
            composite(state, dab(state, *layer, e.doc()));
        return PressResult::Continue;
    }

    // The segment runs from state.lastX/lastY to the new point. The layer is found again by id on
    // each move, so a layer removed mid-stroke stops the stroke quietly.
    void drag(EditorState& state, const PointerEvent& e) override
    {
        Layer* layer = strokeLayer(state);
        if (!layer)
            return;
        const QPointF from(state.lastX, state.lastY), to = e.doc();
        QRect dirty;
        if (m_kind == Retouch::Smudge) {
            dirty = smudgePaint(state, *layer, from, to, size(state));
        } else {
            // Dabs every 15 % of the size along the segment; its start was the last dab.
            const double spacing = std::max(1.0, size(state) * 0.15);
            // For example, size 40 gives spacing 6, and a move of 20 gives ceil(3.33) = 4 dabs at
            // t = 0.25, 0.5, 0.75 and 1. A move of 0 still gives one dab at the new point.
            const int steps = std::max(1, int(std::ceil(std::hypot(to.x() - from.x(), to.y() - from.y()) / spacing)));
            // Starting at i = 1 keeps the segment's start, which was already dabbed, from being
            // dabbed twice.
            for (int i = 1; i <= steps; ++i) {
                const double t = double(i) / steps;
                dirty |= dab(state, *layer, from + (to - from) * t);
            }
        }
        if (!dirty.isEmpty())
            composite(state, dirty);
    }

    // Both paths end the gesture, so switching tools mid-stroke still records the edit. A second
    // call finds m_layer at 0 and pushes nothing.
    void release(EditorState& state, const PointerEvent&) override { finish(state); }
    void deactivate(EditorState& state) override { finish(state); }

private:
    // Alt sets the source; without one the stroke cannot start. The offset is fixed by the first
    // stroke after a source was set.
    bool pickSource(EditorState& state, const PointerEvent& e)
    {
        if (e.modifiers & Qt::AltModifier) {
            // Clearing the offset makes the next stroke fix a new one. This press itself paints
            // nothing.
            state.cloneSource = e.doc();
            state.cloneOffset.reset();
            toast(state, "Clone source set");
            return false;
        }
        if (!state.cloneSource) {
            toast(state, "Alt+Click to set source first");
            return false;
        }
        if (!state.cloneOffset)
            state.cloneOffset = *state.cloneSource - e.doc();
        return true;
    }

    double size(const EditorState& state) const
    {
        return optionValue(state, usesSource(m_kind) ? "opt-clone-size" : "opt-dodge-size");
    }

    QRect dab(EditorState& state, Layer& layer, QPointF at) const
    {
        // Strength is read for every kind but used only by dodge, burn and blur. The clone stamp
        // always paints at opacity 1.
        const double strength = optionValue(state, "opt-dodge-strength");
        switch (m_kind) {
        case Retouch::Clone: return clonePaint(state, layer, at.x(), at.y(), size(state), 1);
        case Retouch::Heal: return healPaint(state, layer, at.x(), at.y(), size(state));
        case Retouch::Dodge: return dodgeBurn(state, layer, at.x(), at.y(), size(state), strength, ToneMode::Dodge);
        case Retouch::Burn: return dodgeBurn(state, layer, at.x(), at.y(), size(state), strength, ToneMode::Burn);
        case Retouch::Blur: return blurBrushPaint(state, layer, at.x(), at.y(), size(state), strength);
        // Smudge never comes here from drag, which calls smudgePaint directly with both points.
        case Retouch::Smudge: return {};
        }
        return {};
    }

    Layer* strokeLayer(EditorState& state) const
    {
        // m_layer 0 means no stroke is in progress. A layer id that no longer resolves gives null
        // as well.
        const int i = m_layer ? layerIndexOf(state, m_layer) : -1;
        return i >= 0 ? &state.layers[size_t(i)] : nullptr;
    }

    void finish(EditorState& state)
    {
        const Layer* layer = strokeLayer(state);
        const bool changed = layer && !samePixels(layer->canvas, m_before);
        m_layer = 0;
        // Dropping the remembered surface releases its share of the pixels. It happens before
        // pushHistory, so the gesture holds nothing after it ends.
        m_before = Surface();
        if (changed)
            pushHistory(state, historyLabel(m_kind));
    }

    Retouch m_kind;
    LayerId m_layer = 0;
    Surface m_before;
};

} // namespace

// Each factory returns a separate tool, so the gesture state of one kind never mixes with
// another's.
std::unique_ptr<Tool> makeCloneStampTool()
{
    return std::make_unique<RetouchTool>(Retouch::Clone);
}

std::unique_ptr<Tool> makeHealTool()
{
    return std::make_unique<RetouchTool>(Retouch::Heal);
}

std::unique_ptr<Tool> makeDodgeTool()
{
    return std::make_unique<RetouchTool>(Retouch::Dodge);
}

std::unique_ptr<Tool> makeBurnTool()
{
    return std::make_unique<RetouchTool>(Retouch::Burn);
}

std::unique_ptr<Tool> makeBlurBrushTool()
{
    return std::make_unique<RetouchTool>(Retouch::Blur);
}

std::unique_ptr<Tool> makeSmudgeTool()
{
    return std::make_unique<RetouchTool>(Retouch::Smudge);
}

} // namespace tc
