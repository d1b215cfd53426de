#pragma once

#include "tools/tool.h"

#include <map>
#include <memory>
#include <string>

namespace tc {

// Owns the tool instances and runs the pointer dispatch around them: press, drag, release with
// isDrawing, _interacting, lastX/lastY and pressure, and setTool. One per editor window.
class ToolController {
public:
    explicit ToolController(EditorState& state);
    ~ToolController();

    void setTool(const std::string& name);
    Tool* currentTool();
    Tool* tool(const std::string& name);

    void press(const PointerEvent& e);
    void move(const PointerEvent& e);
    void release(const PointerEvent& e);
    void doubleClick(const PointerEvent& e);

private:
    EditorState& m_state;
    std::map<std::string, std::unique_ptr<Tool>, std::less<>> m_tools;
};

} // namespace tc
