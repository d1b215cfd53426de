#include "tools/tool.h"

#include <array>
#include <cctype>

namespace tc {

std::unique_ptr<Tool> makeMoveTool();
std::unique_ptr<Tool> makeZoomTool();
std::unique_ptr<Tool> makeHandTool();

namespace {

using C = ToolCursor;

// Toolbar order; sections are separated by a gap.
constexpr std::array kTools{
    ToolInfo{"move", "Move (V)", 'V', "opt-move", C::Move, 0, true, makeMoveTool},
    ToolInfo{"zoom", "Zoom (Z)", 'Z', "", C::ZoomIn, 9, true, makeZoomTool},
    ToolInfo{"hand", "Hand (H)", 'H', "", C::OpenHand, 9, true, makeHandTool},
};

} // namespace

std::span<const ToolInfo> toolTable()
{
    return kTools;
}

const ToolInfo* findTool(std::string_view id)
{
    for (const ToolInfo& t : kTools)
        if (t.id == id)
            return &t;
    return nullptr;
}

const ToolInfo* toolForKey(char upperCaseKey)
{
    for (const ToolInfo& t : kTools)
        if (t.key != 0 && t.key == upperCaseKey)
            return &t;
    return nullptr;
}

} // namespace tc
