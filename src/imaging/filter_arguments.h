#pragma once

#include "core/result.h"
#include "imaging/filter_registry.h"

#include <string>
#include <string_view>

namespace tc {

// A filter asked for by name with its settings, as a batch run gives it.
struct FilterRequest {
    const FilterInfo* info = nullptr;
    FilterSettings settings;
};

// Reads "TYPE[:PARAM=VALUE,...]": TYPE a filter type (any case); PARAM a dialog field's key (see
// ParamInfo); sliders take numbers on their steps inside their range, check boxes 0/1 (or
// true/false, on/off), choices their value or label, colours "#rrggbb"; "curves" takes
// rgb|r|g|b=x/y;x/y...; random filters take seed. Unset parameters keep the dialog's defaults.
// An error names the type, parameter or value at fault.
Result<FilterRequest> parseFilterArgument(std::string_view text);

// The types a batch run takes, comma-separated, for help texts.
std::string filterTypeList();

} // namespace tc
