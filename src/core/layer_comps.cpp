/*
 * Records and reapplies each layer's visibility, opacity, blend mode and position as named comps
 * kept in a LayerComps list outside the document. Saving and updating both take a snapshot through
 * currentStates. Restoring writes a snapshot back by position, pushes one history entry, notifies
 * the layers panel and recomposites. Save, restore and delete each leave the current index either
 * on a comp in the list or at -1.
 */
#include "core/layer_comps.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"

namespace tc {
namespace {

std::vector<LayerCompState> currentStates(const EditorState& state)
{
    std::vector<LayerCompState> out;
    out.reserve(state.layers.size());
    for (const Layer& l : state.layers)
        out.push_back({l.visible, l.opacity, l.blendMode, l.x, l.y});
    return out;
}

} // namespace

void saveLayerComp(EditorState& state, LayerComps& comps)
{
    // The suggested name counts the existing comps: with two saved, the prompt offers "Comp 3"; a
    // cancelled or blank answer adds nothing.
    const auto answer = state.hooks->prompt("Layer comp name:", "Comp " + QString::number(comps._layerComps.size() + 1));
    if (!answer || answer->trimmed().isEmpty())
        return;
    const QString name = answer->trimmed();
    comps._layerComps.push_back({name, currentStates(state)});
    comps._activeCompIdx = int(comps._layerComps.size()) - 1;
    toast(state, "Layer comp saved: " + name);
}

void updateLayerComp(EditorState& state, LayerComps& comps)
{
    if (comps._activeCompIdx < 0 || comps._activeCompIdx >= int(comps._layerComps.size())) {
        toast(state, "Select a comp first");
        return;
    }
    LayerComp& comp = comps._layerComps[size_t(comps._activeCompIdx)];
    comp.states = currentStates(state);
    toast(state, "Comp updated: " + comp.name);
}

void restoreLayerComp(EditorState& state, LayerComps& comps, int index)
{
    if (index < 0 || index >= int(comps._layerComps.size()))
        return;
    const LayerComp& comp = comps._layerComps[size_t(index)];
    // Only positions present in both are written: restoring a comp of 5 states over 3 layers sets
    // layers 0 to 2 and ignores the last two states.
    const size_t n = std::min(comp.states.size(), state.layers.size());
    for (size_t i = 0; i < n; ++i) {
        const LayerCompState& s = comp.states[i];
        Layer& l = state.layers[i];
        l.visible = s.visible;
        l.opacity = s.opacity;
        l.blendMode = s.blendMode;
        l.x = s.x;
        l.y = s.y;
    }
    comps._activeCompIdx = index;
    pushHistory(state, "Restore Layer Comp");
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    toast(state, "Restored: " + comp.name);
}

void deleteLayerComp(LayerComps& comps, int index)
{
    if (index < 0 || index >= int(comps._layerComps.size()))
        return;
    comps._layerComps.erase(comps._layerComps.begin() + index);
    // With 3 comps and comp 2 current, deleting comp 2 moves the current index to 1; deleting the
    // only comp leaves -1.
    if (comps._activeCompIdx >= int(comps._layerComps.size()))
        comps._activeCompIdx = int(comps._layerComps.size()) - 1;
}

} // namespace tc
