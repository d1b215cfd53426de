/*
 * Builds a pixel kernel that maps R, G and B through their own tables, leaving alpha alone.
 */
#include "imaging/channel_tables.h"

#include <memory>

namespace tc {

PixelFn channelTables(const ByteTable& r, const ByteTable& g, const ByteTable& b)
{
    // The three tables are copied once and shared by every copy of the kernel.
    auto t = std::make_shared<const std::array<ByteTable, 3>>(std::array<ByteTable, 3>{r, g, b});
    return [t](uint8_t* p, int n, int, int) {
        const ByteTable &tr = (*t)[0], &tg = (*t)[1], &tb = (*t)[2];
        for (int i = 0; i < n; ++i, p += 4) {
            p[0] = tr[p[0]];
            p[1] = tg[p[1]];
            p[2] = tb[p[2]];
        }
    };
}

} // namespace tc
