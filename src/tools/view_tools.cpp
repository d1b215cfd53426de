#include "tools/tool.h"

#include "core/document.h"
#include "core/editor_state.h"

namespace tc {
namespace {

// A press zooms in, with Alt out; it is complete at once.
class ZoomTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        if (e.modifiers & Qt::AltModifier)
            zoomOut(state);
        else
            zoomIn(state);
        return PressResult::Done;
    }
};

// Panning is the view's: it takes the hand tool's presses before they reach any tool.
class HandTool : public Tool {
public:
    PressResult press(EditorState&, const PointerEvent&) override { return PressResult::Done; }
};

} // namespace

std::unique_ptr<Tool> makeZoomTool()
{
    return std::make_unique<ZoomTool>();
}

std::unique_ptr<Tool> makeHandTool()
{
    return std::make_unique<HandTool>();
}

} // namespace tc
