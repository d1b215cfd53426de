/*
 * Press records the start and pointer, drag moves the pointer, each redrawing overlays; release
 * hands both points to finish once.
 */
#include "tools/drag_tool.h"

#include "core/editor_state.h"

namespace tc {

PressResult DragTool::press(EditorState& state, const PointerEvent& e)
{
    m_start = e.doc();
    m_pointer = e.doc();
    notify(state, DocumentChange::Kind::Overlays);
    return PressResult::Continue;
}

void DragTool::drag(EditorState& state, const PointerEvent& e)
{
    m_pointer = e.doc();
    notify(state, DocumentChange::Kind::Overlays);
}

void DragTool::release(EditorState& state, const PointerEvent& e)
{
    // A release without a press, or after deactivate, draws nothing.
    if (!m_start)
        return;
    const QPointF from = *m_start;
    m_start.reset();
    finish(state, from, e.doc());
}

} // namespace tc
