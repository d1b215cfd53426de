#pragma once

#include "core/layer.h"
#include "core/params.h"

#include <QString>

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace tc {

struct EditorState;

// A smart filter's parameter: its key in the record, its default, and the key of the matching
// filter dialog's control, whose range bounds it.
struct SmartFilterParam {
    std::string_view key;
    double def;
    std::string_view dialogKey;
};

// A type of the smart-filter stack, rendered by the filter of the same formula.
struct SmartFilterType {
    std::string_view type;   // "blur"
    std::string_view name;   // "Gaussian Blur"
    std::string_view button; // "+ Blur"
    std::string_view filter; // the filter table's type that renders it
    std::span<const SmartFilterParam> params; // in prompt order
};

// The seven types, in the panel's order.
std::span<const SmartFilterType> smartFilterTypes();
const SmartFilterType* findSmartFilterType(std::string_view type);
// The range a parameter accepts: the matching dialog's.
struct ParamRange {
    double min, max;
};
ParamRange smartFilterRange(const SmartFilterType& type, const SmartFilterParam& param);
// given[key] limited to min..max; `def` when missing or not finite. How parameters read from
// files and the store are taken.
double validParam(const Params& given, std::string_view key, double def, double min, double max);
// Each of the type's parameters clamped to its range, its default when missing or not finite.
Params validSmartFilterParams(const SmartFilterType& type, const Params& given);

// The active layer's stack. Each change re-renders the layer from its saved pixels on a worker;
// the change, the new pixels and the history entry land together when the render is done. A
// later change of the same layer that records nothing (a toggle) replaces a render still
// running (the newest wins); any other edit first waits for it and records it, and a history
// restore, tab switch or document replacement drops it. Nothing lands in a layer that changed
// meanwhile. Without an active layer (or on a group or adjustment layer) they do nothing.
void addNDFilter(EditorState& state, std::string_view type);
void removeNDFilter(EditorState& state, int id);
void toggleNDFilter(EditorState& state, int id);
// Asks for each parameter in turn; a dismissed prompt keeps the value. An answer that is not a
// finite number within the dialog's range is refused: nothing changes.
void editNDFilter(EditorState& state, int id);

// The stack the active layer shows or is about to show (a render in progress), for the panel.
std::vector<NDFilter> shownNDFilters(const EditorState& state);
// Waits for a render in progress and lands it (tests, and callers that need the pixels now).
void finishNDRenders(EditorState& state);

// `original` through the enabled filters, first to last; a null surface once `stop` says so.
// Noise draws new noise at every call. Any thread.
Surface renderNDFilters(const Surface& original, const std::vector<NDFilter>& filters,
                        const std::function<bool()>& stop = {});

} // namespace tc
