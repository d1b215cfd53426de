#pragma once

#include "core/composite_op.h"

#include <QString>

#include <vector>

namespace tc {

struct EditorState;

// A layer's place in a layer comp: what restoring the comp sets on the layer at that position.
struct LayerCompState {
    bool visible = true;
    double opacity = 1;
    CompositeOp blendMode = CompositeOp::SourceOver;
    double x = 0, y = 0;
};

struct LayerComp {
    QString name;
    std::vector<LayerCompState> states; // one per layer, top first, matched by position
};

// The layer comps of the program's run. They belong to no document: switching tabs keeps them,
// and they are neither saved in a project nor undone.
struct LayerComps {
    std::vector<LayerComp> _layerComps;
    int _activeCompIdx = -1; // the current comp, -1 for none
};

// "+ New Comp": asks "Layer comp name:"; records the layers, appends the comp and makes it current.
void saveLayerComp(EditorState& state, LayerComps& comps);
// "Update": the current comp takes the layers' present states.
void updateLayerComp(EditorState& state, LayerComps& comps);
// Applies each recorded state to the layer now at its position (extra layers are left alone) and
// records one history entry, "Restore Layer Comp", so undo returns to the states before.
void restoreLayerComp(EditorState& state, LayerComps& comps, int index);
// Deletes without restoring; the current index stays within the list (-1 when empty).
void deleteLayerComp(LayerComps& comps, int index);

} // namespace tc
