#pragma once

#include "tools/tool.h"

#include <optional>

namespace tc {

// A tool whose gesture is one drag: it keeps the press and the pointer for its preview, and
// draws once, on the release, from the press to the release point.
class DragTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override;
    void drag(EditorState& state, const PointerEvent& e) override;
    void release(EditorState& state, const PointerEvent& e) override;
    void deactivate(EditorState&) override { m_start.reset(); }

protected:
    virtual void finish(EditorState& state, QPointF from, QPointF to) = 0;
    // The press while the gesture runs, else nothing.
    const std::optional<QPointF>& start() const { return m_start; }
    QPointF pointer() const { return m_pointer; }

private:
    std::optional<QPointF> m_start;
    QPointF m_pointer;
};

} // namespace tc
