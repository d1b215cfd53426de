#pragma once

#include "imaging/filter_registry.h"

#include <array>
#include <cstdint>

namespace tc {

// Per-channel maths as 256-entry tables, built once per run.
using ByteTable = std::array<uint8_t, 256>;

template <class F>
ByteTable makeTable(F f)
{
    ByteTable t{};
    for (int v = 0; v < 256; ++v)
        t[v] = f(v);
    return t;
}

// R, G and B through their own tables; alpha untouched.
PixelFn channelTables(const ByteTable& r, const ByteTable& g, const ByteTable& b);
inline PixelFn channelTables(const ByteTable& all)
{
    return channelTables(all, all, all);
}

} // namespace tc
