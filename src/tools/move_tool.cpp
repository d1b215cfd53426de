#include "tools/tool.h"

#include "core/editor_state.h"
#include "core/layer_commands.h"
#include "core/tabs.h"

namespace tc {
namespace {

// Picks layers by clicking their pixels. Dragging layers is not part of this tool yet: a press
// selects and ends the gesture.
class MoveTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        const Layer* active = getActiveLayer(state);
        const bool inBounds = active && active->displayedBounds().contains(e.doc());
        const bool ctrl = e.modifiers & Qt::ControlModifier;
        if (!inBounds || ctrl) {
            const int i = findLayerAtPoint(state, e.docX, e.docY);
            if (i >= 0 && i != state.activeLayerIdx) {
                state.activeLayerIdx = i;
                state.selectedLayerIdxs = {i};
                notify(state, DocumentChange::Kind::LayersPanel);
                notify(state, DocumentChange::Kind::QuickFxPanel);
                if (ctrl)
                    toast(state, "Selected: " + state.layers[i].name);
            }
        }
        return PressResult::Done;
    }

    void doubleClick(EditorState& state, const PointerEvent&) override { editSmartObjectSource(state); }
};

} // namespace

std::unique_ptr<Tool> makeMoveTool()
{
    return std::make_unique<MoveTool>();
}

} // namespace tc
