#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tc {

// Named numeric parameters of a filter or adjustment, e.g. {"radius": 5}.
using Params = std::map<std::string, double, std::less<>>;

inline double param(const Params& p, std::string_view key, double fallback = 0.0)
{
    const auto it = p.find(key);
    return it == p.end() ? fallback : it->second;
}

} // namespace tc
