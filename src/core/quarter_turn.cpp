/*
 * Maps angles, sizes, rectangles and pixels through clockwise quarter turns. quarterTurns reduces
 * an exact multiple of 90 degrees to 0..3. quarterTurnSize and quarterTurnRect give where a
 * surface and a rectangle in it end up. quarterTurn copies the pixels tile by tile, in parallel,
 * into a new surface.
 */
#include "core/quarter_turn.h"

#include "core/parallel.h"

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

int normalised(int turns)
{
    // C++ % keeps the dividend's sign, so -1 % 4 is -1; adding 4 and reducing again gives 3.
    return ((turns % 4) + 4) % 4;
}

} // namespace

std::optional<int> quarterTurns(double degrees)
{
    if (!std::isfinite(degrees))
        return std::nullopt;
    const double quarters = degrees / 90.0;
    const double whole = std::round(quarters);
    // The tolerance is in quarters: 270 gives 3, while 180.0000001 is refused.
    if (std::abs(quarters - whole) > 1e-9)
        return std::nullopt;
    // Taking fmod before the int cast keeps the value small for huge angles; -90 degrees gives -1,
    // which normalises to 3.
    return normalised(int(std::fmod(whole, 4.0)));
}

QSize quarterTurnSize(QSize size, int turns)
{
    return normalised(turns) % 2 ? size.transposed() : size;
}

QRect quarterTurnRect(QRect r, QSize size, int turns)
{
    const int w = size.width(), h = size.height();
    switch (normalised(turns)) {
    case 1: // (x, y) -> (h - 1 - y, x)
        // For example, a 2 x 1 rectangle at (0, 0) in a 4 x 3 surface lands at (2, 0), 1 wide and
        // 2 tall.
        return QRect(h - 1 - r.bottom(), r.left(), r.height(), r.width());
    case 2: // (x, y) -> (w - 1 - x, h - 1 - y)
        return QRect(w - 1 - r.right(), h - 1 - r.bottom(), r.width(), r.height());
    case 3: // (x, y) -> (y, w - 1 - x)
        return QRect(r.top(), w - 1 - r.right(), r.height(), r.width());
    default:
        return r;
    }
}

Surface quarterTurn(const Surface& source, int turns, QRect area)
{
    // An empty area means the whole surface. An area lying wholly outside the surface leaves
    // nothing, and the result is a null surface.
    area = area.isEmpty() ? source.rect() : (area & source.rect());
    turns = normalised(turns);
    if (area.isEmpty())
        return Surface();
    if (turns == 0)
        return area == source.rect() ? source : Surface::fromImage(source.image().copy(area));
    const QSize outSize = quarterTurnSize(area.size(), turns);
    Surface out(outSize.width(), outSize.height());
    if (out.isNull())
        return out;
    uint32_t* base = out.bits();
    const int stride = out.stride();
    const int w = area.width(), h = area.height();
    // Square tiles keep both the rows read and the rows written in cache.
    constexpr int kTile = 64;
    const int tilesAcross = (w + kTile - 1) / kTile, tilesDown = (h + kTile - 1) / kTile;
    // Work is split by rows of tiles with grain 1, so even a surface a few tiles tall spreads over
    // the workers. Each output pixel is written by exactly one part.
    parallelFor(0, tilesDown, [&](int t0, int t1) {
        for (int ty = t0; ty < t1; ++ty)
            for (int tx = 0; tx < tilesAcross; ++tx) {
                const int x0 = tx * kTile, y0 = ty * kTile;
                const int x1 = std::min(w, x0 + kTile), y1 = std::min(h, y0 + kTile);
                for (int y = y0; y < y1; ++y) {
                    const uint32_t* in = source.row(area.top() + y) + area.left();
                    for (int x = x0; x < x1; ++x) {
                        int ox, oy;
                        if (turns == 1)
                            ox = h - 1 - y, oy = x;
                        else if (turns == 2)
                            ox = w - 1 - x, oy = h - 1 - y;
                        else
                            ox = y, oy = w - 1 - x;
                        base[size_t(oy) * stride + ox] = in[x];
                    }
                }
            }
    }, 1);
    return out;
}

} // namespace tc
