#include "core/blur.h"

#include "core/parallel.h"
#include "core/surface.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tc {

int boxBlurSize(double sigma)
{
    if (!(sigma > 0))
        return 0;
    return int(std::floor(sigma * 3.0 * std::sqrt(2.0 * std::numbers::pi) / 4.0 + 0.5));
}

int blurExtent(double sigma)
{
    const int d = boxBlurSize(sigma);
    return d <= 1 ? 0 : 3 * (d / 2 + 1);
}

namespace {

// Averages 4-channel pixels over the window [x - left, x + right], transparent outside.
class BoxPass {
public:
    BoxPass(int left, int right) : m_left(left), m_right(right)
    {
        const uint64_t d = uint64_t(left + right + 1);
        m_mul = uint32_t(((uint64_t(1) << 32) + d - 1) / d);
        m_half = uint32_t(d / 2);
    }

    void run(const uint32_t* in, uint32_t* out, int n) const
    {
        uint32_t sum[4] = {0, 0, 0, 0};
        auto add = [&](uint32_t p) {
            sum[0] += p & 0xff;
            sum[1] += (p >> 8) & 0xff;
            sum[2] += (p >> 16) & 0xff;
            sum[3] += p >> 24;
        };
        auto sub = [&](uint32_t p) {
            sum[0] -= p & 0xff;
            sum[1] -= (p >> 8) & 0xff;
            sum[2] -= (p >> 16) & 0xff;
            sum[3] -= p >> 24;
        };
        auto avg = [&](uint32_t s) { return uint32_t((uint64_t(s + m_half) * m_mul) >> 32); };
        // Window for x = 0 covers [-left, right].
        for (int i = 0; i <= std::min(m_right, n - 1); ++i)
            add(in[i]);
        for (int x = 0; x < n; ++x) {
            out[x] = avg(sum[0]) | (avg(sum[1]) << 8) | (avg(sum[2]) << 16) | (avg(sum[3]) << 24);
            const int enter = x + m_right + 1;
            const int leave = x - m_left;
            if (enter < n)
                add(in[enter]);
            if (leave >= 0)
                sub(in[leave]);
        }
    }

private:
    int m_left, m_right;
    uint32_t m_mul, m_half;
};

// The three passes of Filter Effects: odd d gives three centred boxes; even d gives two boxes
// offset half a pixel left and right, then one centred box of d + 1.
std::vector<BoxPass> passesFor(int d)
{
    if (d % 2 == 1)
        return {BoxPass(d / 2, d / 2), BoxPass(d / 2, d / 2), BoxPass(d / 2, d / 2)};
    return {BoxPass(d / 2, d / 2 - 1), BoxPass(d / 2 - 1, d / 2), BoxPass(d / 2, d / 2)};
}

void blurLine(const std::vector<BoxPass>& passes, uint32_t* line, uint32_t* scratch, int n)
{
    passes[0].run(line, scratch, n);
    passes[1].run(scratch, line, n);
    passes[2].run(line, scratch, n);
    std::copy_n(scratch, n, line);
}

} // namespace

void gaussianBlur(Surface& surface, double sigma, QRect area)
{
    const int d = boxBlurSize(sigma);
    if (d <= 1 || surface.isNull())
        return;
    area = area.isEmpty() ? surface.rect() : area.intersected(surface.rect());
    if (area.isEmpty())
        return;
    const auto passes = passesFor(d);
    const int w = area.width(), h = area.height();
    uint32_t* base = surface.bits();
    const int stride = surface.stride();
    auto px = [&](int x, int y) { return base + size_t(area.top() + y) * stride + area.left() + x; };

    parallelFor(0, h, [&](int y0, int y1) {
        std::vector<uint32_t> scratch(w);
        for (int y = y0; y < y1; ++y)
            blurLine(passes, px(0, y), scratch.data(), w);
    }, 8);

    // Columns are gathered a strip at a time into contiguous lines, which keeps the running
    // sums cache-friendly.
    constexpr int kStrip = 32;
    const int strips = (w + kStrip - 1) / kStrip;
    parallelFor(0, strips, [&](int s0, int s1) {
        std::vector<uint32_t> cols(size_t(kStrip) * h), scratch(h);
        for (int s = s0; s < s1; ++s) {
            const int x0 = s * kStrip, cw = std::min(kStrip, w - x0);
            for (int y = 0; y < h; ++y) {
                const uint32_t* r = px(x0, y);
                for (int c = 0; c < cw; ++c)
                    cols[size_t(c) * h + y] = r[c];
            }
            for (int c = 0; c < cw; ++c)
                blurLine(passes, cols.data() + size_t(c) * h, scratch.data(), h);
            for (int y = 0; y < h; ++y) {
                uint32_t* r = px(x0, y);
                for (int c = 0; c < cw; ++c)
                    r[c] = cols[size_t(c) * h + y];
            }
        }
    }, 1);
}

} // namespace tc
