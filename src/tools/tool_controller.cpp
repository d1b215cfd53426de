/*
 * Creates tools on demand and keeps them by name, then routes the editor's pointer and key events
 * to whichever tool `m_state.tool` names. The constructor puts callbacks into the state that
 * capture `this`: tool switching, settling a pending warp, and re-editing a text layer. The
 * destructor removes them again. Each gesture goes press, move, release: press sets the drawing
 * flags, start point and pressure before the tool sees the event. Move hovers or drags depending
 * on `isDrawing`, and release clears the flags and ends the gesture.
 */
#include "tools/tool_controller.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "selection/color_select.h"
#include "tools/liquify.h"
#include "tools/text_editing.h"
#include "tools/text_tool.h"

#include <algorithm>

namespace tc {

ToolController::ToolController(EditorState& state) : m_state(state)
{
    // While this controller lives, core's tool switching comes here and gets the same checks and
    // activate/deactivate calls.
    m_state._toolSwitch = [this](const std::string& name) { setTool(name); };
    // Only a text tool that already exists is committed; `find` is used instead of `tool()` so
    // that no text tool is created just to commit nothing.
    m_state._settlePendingWarp = [this] {
        settleLiquify(m_state);
        // Forced: history, tabs and layer commands cannot wait for a family to load.
        if (const auto it = m_tools.find("text"); it != m_tools.end())
            static_cast<TextTool*>(it->second.get())->commit(m_state, CommitWait::No);
    };
    // Re-editing from other tools (the move tool's double-click) happens in the text tool.
    setTextLayerEditor([this](EditorState& state, int layerIndex) {
        // An index out of range does nothing, and the current tool stays as it is.
        if (layerIndex < 0 || layerIndex >= int(state.layers.size()))
            return;
        // The layer is found again by id after `setTool`, so the right layer opens even if
        // switching tools changed the layer order.
        const LayerId id = state.layers[size_t(layerIndex)].id;
        setTool("text");
        textTool(*this)->openLayer(state, layerIndexOf(state, id));
    });
}

// Clearing the hooks keeps the state from calling through a `this` that no longer exists.
ToolController::~ToolController()
{
    m_state._toolSwitch = nullptr;
    m_state._settlePendingWarp = nullptr;
    setTextLayerEditor(nullptr);
}

// A tool is built from its table factory on first request and then kept, so it keeps its state
// when the user switches away and back. Unknown names and rows without a factory return null and
// cache nothing.
Tool* ToolController::tool(const std::string& name)
{
    auto it = m_tools.find(name);
    if (it != m_tools.end())
        return it->second.get();
    const ToolInfo* info = findTool(name);
    if (!info || !info->make)
        return nullptr;
    return m_tools.emplace(name, info->make()).first->second.get();
}

Tool* ToolController::currentTool()
{
    return tool(m_state.tool);
}

void ToolController::setTool(const std::string& name)
{
    if (!findTool(name))
        return;
    const std::string previous = m_state.tool;
    // Choosing the tool that is already current skips `deactivate` but still calls `activate`
    // again.
    if (Tool* old = tool(previous); old && previous != name)
        old->deactivate(m_state);
    _storeTool(m_state, name);
    if (Tool* now = tool(name))
        now->activate(m_state);
}

void ToolController::press(const PointerEvent& e)
{
    // The open Color Range dialog takes the first click on the document as its pick; no tool
    // sees it.
    if (m_state._colorRangePicking && pickColorRangeTarget(m_state, e.docX, e.docY))
        return;
    Tool* t = currentTool();
    m_state.isDrawing = true;
    m_state._interacting = true;
    // The pressure is clamped to 0..1 for styluses only: a stylus at 1.3 gives 1.0, and a mouse
    // always gives 1.0.
    m_state._lastPressure = e.stylus ? std::clamp(e.pressure, 0.0, 1.0) : 1.0;
    m_state.lastX = m_state.drawStartX = e.docX;
    m_state.lastY = m_state.drawStartY = e.docY;
    // With no current tool, the press counts as complete, so no gesture is left open.
    const PressResult r = t ? t->press(m_state, e) : PressResult::Done;
    if (r == PressResult::Done) {
        // Complete at once: no interaction is left open.
        m_state.isDrawing = false;
        m_state._interacting = false;
    }
}

void ToolController::move(const PointerEvent& e)
{
    Tool* t = currentTool();
    if (!m_state.isDrawing) {
        if (t)
            t->hover(m_state, e);
        return;
    }
    m_state._lastPressure = e.stylus ? std::clamp(e.pressure, 0.0, 1.0) : 1.0;
    if (t)
        t->drag(m_state, e);
    // `lastX`/`lastY` are updated after `drag`, so during `drag` they still hold the previous
    // point.
    m_state.lastX = e.docX;
    m_state.lastY = e.docY;
}

void ToolController::release(const PointerEvent& e)
{
    // A release with no open gesture is ignored. A pan is also ended here, but it never reaches a
    // tool.
    if (!m_state.isDrawing && !m_state.isPanning)
        return;
    if (m_state.isDrawing)
        if (Tool* t = currentTool())
            t->release(m_state, e);
    m_state.isDrawing = false;
    m_state.isPanning = false;
    m_state._interacting = false;
    _gestureEnded(m_state);
    // Overlays are notified so that a finished gesture's previews get redrawn.
    notify(m_state, DocumentChange::Kind::Overlays);
}

void ToolController::doubleClick(const PointerEvent& e)
{
    if (Tool* t = currentTool())
        t->doubleClick(m_state, e);
}

bool ToolController::keyPress(const KeyEvent& e)
{
    Tool* t = currentTool();
    return t && t->keyPress(m_state, e);
}

bool ToolController::keyRelease(const KeyEvent& e)
{
    Tool* t = currentTool();
    return t && t->keyRelease(m_state, e);
}

} // namespace tc
