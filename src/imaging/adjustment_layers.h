#pragma once

#include "core/params.h"
#include "imaging/filter_registry.h"

#include <span>
#include <string_view>

namespace tc {

struct EditorState;

// An adjustment layer's type: its filter formula acts on the composited picture at every full
// redraw, with parameters that stay editable.
struct AdjustmentType {
    std::string_view type;    // "brightness", the layer's adjType
    std::string_view name;    // "Brightness/Contrast": the layer is named "⬥ " + name
    std::string_view command; // the Layer menu's command
    std::span<const ParamInfo> params; // the edit dialog's controls; keys are adjParams keys
    std::string_view note = {};        // shown in the edit dialog instead of controls
};

// The four types, in menu order.
std::span<const AdjustmentType> adjustmentTypes();
const AdjustmentType* findAdjustmentType(std::string_view type);
// Each of the type's parameters: the given value clamped to its range, its default when missing
// or not finite. Other keys are dropped.
Params validAdjustmentParams(const AdjustmentType& type, const Params& given);

// A new adjustment layer of the document's size on top of the stack, active and the only one
// selected; records "Add " + name. Nothing for an unknown type.
void addAdjLayer(EditorState& state, std::string_view type);

// Makes adjustments draw (the compositing hook) and travel in project files; once, at start.
void registerAdjustmentLayers();

} // namespace tc
