/*
 * Builds and transforms 8-bit alpha planes for layer styles. alphaPlaneOf copies a picture's alpha
 * over a rectangle, blurPlane applies a three-box Gaussian approximation, ringOf combines offset
 * copies into a spread or worn-away silhouette, and sample reads between pixels. inkBounds splits
 * rows across workers and merges their bounds under a mutex. The blur transposes the plane so one
 * line routine serves both directions.
 */
#include "styles/alpha_plane.h"

#include "core/blur.h"
#include "core/blur_strip.h"
#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <utility>

namespace tc {

double AlphaPlane::sample(double x, double y) const
{
    // Pixels at whole coordinates are blended by distance, so sample(0.5, 0) between 0 and 255
    // gives 127.5. Neighbours outside the rect read 0, so values fade to 0 across the plane's
    // border.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

QRect inkBounds(const Surface& image)
{
    std::mutex mutex;
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    parallelFor(0, image.height(), [&](int y0, int y1) {
        int l = image.width(), r = -1, t = -1, b = -1;
        for (int y = y0; y < y1; ++y) {
            const uint32_t* row = image.row(y);
            int x = 0;
            while (x < l && alphaOf(row[x]) == 0)
                ++x;
            if (x == image.width())
                continue;
            l = std::min(l, x);
            int e = image.width() - 1;
            while (e > r && alphaOf(row[e]) == 0)
                --e;
            r = std::max(r, e);
            if (t < 0)
                t = y;
            b = y;
        }
        if (t < 0)
            return;
        std::lock_guard lock(mutex);
        left = std::min(left, l), right = std::max(right, r), top = std::min(top, t), bottom = std::max(bottom, b);
    }, 64);
    // With no ink anywhere, right stays -1 and the result is an empty QRect; otherwise the corners
    // are inclusive.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

AlphaPlane alphaPlaneOf(const Surface& image, QRect rect)
{
    AlphaPlane plane(rect);
    const QRect inside = rect & image.rect();
    if (inside.isEmpty())
        return plane;
    parallelFor(inside.top(), inside.bottom() + 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* in = image.row(y);
            // Offsetting the row pointer by rect.left() lets it be indexed by image x; parts of
            // rect outside the image keep the constructor's 0.
            uint8_t* out = plane.row(y) - rect.left();
            for (int x = inside.left(); x <= inside.right(); ++x)
                out[x] = uint8_t(alphaOf(in[x]));
        }
    }, 32);
    return plane;
}

namespace {

// One line through the three boxes, summed exactly and divided once.
void blurLine(uint8_t* line, int n, const blur::ThreeBoxes& k, std::vector<uint64_t>& a, std::vector<uint64_t>& b)
{
    a.assign(size_t(n), 0);
    b.assign(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        a[size_t(i)] = line[i];
    // Each box is one prefix-sum pass: b[i] sums a[0..i-1], so a window's sum is one subtraction.
    // The window is clipped at both ends, so nothing beyond the line is added. The three passes
    // are divided once at the end, rounded and capped at 255.
    for (const blur::Box& box : k.boxes) {
        b[0] = 0;
        for (int i = 0; i < n; ++i)
            b[size_t(i) + 1] = b[size_t(i)] + a[size_t(i)];
        for (int i = 0; i < n; ++i)
            a[size_t(i)] = b[size_t(std::min(n, i + box.right + 1))] - b[size_t(std::max(0, i - box.left))];
    }
    for (int i = 0; i < n; ++i)
        line[i] = uint8_t(std::min<uint64_t>(255, (a[size_t(i)] + k.div / 2) / k.div));
}

void blurRows(std::vector<uint8_t>& data, int w, int h, const blur::ThreeBoxes& k)
{
    parallelFor(0, h, [&](int y0, int y1) {
        std::vector<uint64_t> a, b;
        for (int y = y0; y < y1; ++y)
            blurLine(data.data() + size_t(y) * size_t(w), w, k, a, b);
    }, 8);
}

std::vector<uint8_t> transposed(const std::vector<uint8_t>& in, int w, int h)
{
    std::vector<uint8_t> out(in.size());
    // Copying in 64 x 64 blocks keeps both source and destination rows in cache; workers take
    // whole bands of block rows.
    constexpr int kBlock = 64;
    parallelFor(0, (h + kBlock - 1) / kBlock, [&](int b0, int b1) {
        for (int by = b0 * kBlock; by < std::min(h, b1 * kBlock); by += kBlock)
            for (int bx = 0; bx < w; bx += kBlock)
                for (int y = by; y < std::min(h, by + kBlock); ++y)
                    for (int x = bx; x < std::min(w, bx + kBlock); ++x)
                        out[size_t(x) * size_t(h) + size_t(y)] = in[size_t(y) * size_t(w) + size_t(x)];
    }, 1);
    return out;
}

} // namespace

void blurPlane(AlphaPlane& plane, double sigma)
{
    const int d = boxBlurSize(sigma);
    if (d <= 1 || plane.isEmpty())
        return;
    const blur::ThreeBoxes k = blur::threeBoxesFor(d);
    const int w = plane.width(), h = plane.height();
    // Rows are blurred, the plane is transposed so columns become rows, those are blurred with
    // width and height swapped, and the result is transposed back.
    blurRows(plane.a, w, h, k);
    std::vector<uint8_t> t = transposed(plane.a, w, h);
    blurRows(t, h, w, k);
    plane.a = transposed(t, h, w);
}

AlphaPlane ringOf(const AlphaPlane& plane, double radius, RingCombine combine)
{
    // The set drops offsets that round to the same pixel, so a small radius uses fewer than 24
    // copies. Radius 0 leaves only (0, 0), and the plane comes back unchanged.
    std::set<std::pair<int, int>> offsets;
    for (int t = 0; t < 360; t += 15) {
        const double rad = t * 3.14159265358979323846 / 180.0;
        offsets.insert({int(std::lround(std::cos(rad) * radius)), int(std::lround(std::sin(rad) * radius))});
    }
    AlphaPlane out(plane.rect);
    const QRect r = plane.rect;
    const bool unite = combine == RingCombine::Union;
    parallelFor(r.top(), r.bottom() + 1, [&](int y0, int y1) {
        std::vector<uint32_t> acc(size_t(r.width()));
        for (int y = y0; y < y1; ++y) {
            // Union starts from 0 and Intersection from 255, each the identity of its operation.
            std::fill(acc.begin(), acc.end(), unite ? 0u : 255u);
            for (const auto& [ox, oy] : offsets) {
                // A copy drawn at +offset puts the pixel at p - offset onto p.
                const int sy = y - oy;
                const bool rowInside = sy >= r.top() && sy <= r.bottom();
                const uint8_t* src = rowInside ? plane.row(sy) : nullptr;
                for (int x = 0; x < r.width(); ++x) {
                    const int sx = x - ox;
                    // Source pixels off the plane read 0, so Intersection also wears the shape
                    // away from the plane's edges.
                    const uint32_t v = (src && sx >= 0 && sx < r.width()) ? src[sx] : 0;
                    uint32_t& a = acc[size_t(x)];
                    // Union is alpha source-over, a + v - a * v / 255, so 128 over 128 gives about
                    // 192.
                    a = unite ? a + v - div255(a * v) : std::min(a, v);
                }
            }
            uint8_t* o = out.row(y);
            for (int x = 0; x < r.width(); ++x)
                o[x] = uint8_t(acc[size_t(x)]);
        }
    }, 8);
    return out;
}

} // namespace tc
