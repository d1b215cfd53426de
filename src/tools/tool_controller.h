#pragma once

#include "tools/tool.h"

#include <map>
#include <memory>
#include <string>

namespace tc {

// Owns the tool instances and runs the pointer dispatch around them: press, drag, release with
// isDrawing, _interacting, lastX/lastY and pressure, the keys tools handle, and setTool. One per
// editor window; while it lives, core's setTool comes here.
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
    // The current tool's key handling; true when it used the key.
    bool keyPress(const KeyEvent& e);
    bool keyRelease(const KeyEvent& e);

private:
    EditorState& m_state;
    std::map<std::string, std::unique_ptr<Tool>, std::less<>> m_tools;
};

} // namespace tc
