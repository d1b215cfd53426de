#include "core/blur.h"

#include "core/parallel.h"
#include "core/simd.h"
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

// Averages 4-channel pixels over the window [x - left, x + right], transparent outside. The
// scalar form, for windows too wide for 16-bit sums.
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
        auto add = [&](uint32_t p, int sign) {
            for (int c = 0; c < 4; ++c)
                sum[c] += uint32_t(sign) * ((p >> (8 * c)) & 0xff);
        };
        auto avg = [&](uint32_t s) { return uint32_t((uint64_t(s + m_half) * m_mul) >> 32); };
        for (int i = 0; i <= std::min(m_right, n - 1); ++i)
            add(in[i], 1);
        for (int x = 0; x < n; ++x) {
            out[x] = avg(sum[0]) | (avg(sum[1]) << 8) | (avg(sum[2]) << 16) | (avg(sum[3]) << 24);
            if (x + m_right + 1 < n)
                add(in[x + m_right + 1], 1);
            if (x - m_left >= 0)
                add(in[x - m_left], -1);
        }
    }

    int left() const { return m_left; }
    int right() const { return m_right; }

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

void blurScalar(uint32_t* base, int stride, int w, int h, int d)
{
    const auto passes = passesFor(d);
    parallelFor(0, h, [&](int y0, int y1) {
        std::vector<uint32_t> scratch(w);
        for (int y = y0; y < y1; ++y)
            blurLine(passes, base + size_t(y) * stride, scratch.data(), w);
    }, 8);
    parallelFor(0, w, [&](int x0, int x1) {
        std::vector<uint32_t> line(h), scratch(h);
        for (int x = x0; x < x1; ++x) {
            for (int y = 0; y < h; ++y)
                line[y] = base[size_t(y) * stride + x];
            blurLine(passes, line.data(), scratch.data(), h);
            for (int y = 0; y < h; ++y)
                base[size_t(y) * stride + x] = line[y];
        }
    }, 8);
}

// ---- vectorised form: boxes run along one axis over `kLanes` pixels side by side ----

constexpr int kLanes = 16; // pixels per strip: four SSE registers of four pixels

// Rounded sum / d in 16-bit lanes: (sum + d/2) * mul >> (16 + shift), with mul ~ 2^(16+shift)/d
// as large as 16 bits allow, which keeps the error far below one step for these sums.
struct Divider {
    __m128i half, mul, shift;
    explicit Divider(int d)
    {
        int k = 0;
        while ((((1u << (17 + k)) + d - 1) / d) <= 65535)
            ++k;
        half = _mm_set1_epi16(short(d / 2));
        mul = _mm_set1_epi16(short(uint16_t(((1u << (16 + k)) + d - 1) / d)));
        shift = _mm_cvtsi32_si128(k);
    }
    __m128i operator()(__m128i sum) const { return _mm_srl_epi16(_mm_mulhi_epu16(_mm_add_epi16(sum, half), mul), shift); }
};

// out[t] = box average of in[t - left .. t + right] for `count` steps of kLanes pixels. Steps
// are `inStride` / `outStride` pixels apart; lanes are contiguous.
void boxLanes(const uint32_t* in, size_t inStride, uint32_t* out, size_t outStride, int count, int left, int right,
              const Divider& div)
{
    constexpr int regs = kLanes / 4;
    __m128i sumLo[regs], sumHi[regs];
    for (int r = 0; r < regs; ++r)
        sumLo[r] = sumHi[r] = _mm_setzero_si128();
    auto add = [&](const uint32_t* row) {
        for (int r = 0; r < regs; ++r) {
            const __m128i px = simd::load(row + 4 * r);
            sumLo[r] = _mm_add_epi16(sumLo[r], simd::widenLo(px));
            sumHi[r] = _mm_add_epi16(sumHi[r], simd::widenHi(px));
        }
    };
    auto sub = [&](const uint32_t* row) {
        for (int r = 0; r < regs; ++r) {
            const __m128i px = simd::load(row + 4 * r);
            sumLo[r] = _mm_sub_epi16(sumLo[r], simd::widenLo(px));
            sumHi[r] = _mm_sub_epi16(sumHi[r], simd::widenHi(px));
        }
    };
    for (int t = 0; t <= std::min(right, count - 1); ++t)
        add(in + size_t(t) * inStride);
    for (int t = 0; t < count; ++t) {
        uint32_t* o = out + size_t(t) * outStride;
        for (int r = 0; r < regs; ++r)
            simd::store(o + 4 * r, simd::narrow(div(sumLo[r]), div(sumHi[r])));
        if (t + right + 1 < count)
            add(in + size_t(t + right + 1) * inStride);
        if (t - left >= 0)
            sub(in + size_t(t - left) * inStride);
    }
}

// Three boxes over a strip of kLanes pixels side by side and `count` steps long, from `io`
// back into `io`, through two scratch strips of count * kLanes pixels.
struct Boxes {
    std::vector<BoxPass> passes;
    Divider div, div3; // the third box of an even size is one wider
    explicit Boxes(int d) : passes(passesFor(d)), div(d), div3(d % 2 == 0 ? d + 1 : d) {}
};

void blurStrip(uint32_t* io, size_t stride, int count, const Boxes& boxes, uint32_t* a, uint32_t* b)
{
    const auto& p = boxes.passes;
    boxLanes(io, stride, a, kLanes, count, p[0].left(), p[0].right(), boxes.div);
    boxLanes(a, kLanes, b, kLanes, count, p[1].left(), p[1].right(), boxes.div);
    boxLanes(b, kLanes, io, stride, count, p[2].left(), p[2].right(), boxes.div3);
}

void blurVector(uint32_t* base, int stride, int w, int h, int d)
{
    const Boxes boxes(d);

    // Horizontal: transpose bands of kLanes rows so the boxes run down contiguous lanes.
    const int bands = (h + kLanes - 1) / kLanes;
    parallelFor(0, bands, [&](int b0, int b1) {
        std::vector<uint32_t> t(size_t(w) * kLanes), s1(size_t(w) * kLanes), s2(size_t(w) * kLanes);
        for (int band = b0; band < b1; ++band) {
            const int y0 = band * kLanes, rows = std::min(kLanes, h - y0);
            for (int r = 0; r < kLanes; ++r) {
                if (r >= rows) {
                    for (int x = 0; x < w; ++x)
                        t[size_t(x) * kLanes + r] = 0;
                    continue;
                }
                const uint32_t* row = base + size_t(y0 + r) * stride;
                for (int x = 0; x < w; ++x)
                    t[size_t(x) * kLanes + r] = row[x];
            }
            blurStrip(t.data(), kLanes, w, boxes, s1.data(), s2.data());
            for (int r = 0; r < rows; ++r) {
                uint32_t* row = base + size_t(y0 + r) * stride;
                for (int x = 0; x < w; ++x)
                    row[x] = t[size_t(x) * kLanes + r];
            }
        }
    }, 1);

    // Vertical: strips of kLanes columns run straight down the rows; a narrower last strip goes
    // through a padded copy.
    const int strips = (w + kLanes - 1) / kLanes;
    parallelFor(0, strips, [&](int s0, int s1) {
        std::vector<uint32_t> a(size_t(h) * kLanes), b(size_t(h) * kLanes), pad;
        for (int s = s0; s < s1; ++s) {
            const int x0 = s * kLanes, cols = std::min(kLanes, w - x0);
            if (cols == kLanes) {
                blurStrip(base + x0, stride, h, boxes, a.data(), b.data());
                continue;
            }
            pad.assign(size_t(h) * kLanes, 0);
            for (int y = 0; y < h; ++y)
                std::copy_n(base + size_t(y) * stride + x0, cols, pad.data() + size_t(y) * kLanes);
            blurStrip(pad.data(), kLanes, h, boxes, a.data(), b.data());
            for (int y = 0; y < h; ++y)
                std::copy_n(pad.data() + size_t(y) * kLanes, cols, base + size_t(y) * stride + x0);
        }
    }, 1);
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
    uint32_t* base = surface.bits(area) + size_t(area.top()) * surface.stride() + area.left();
    if (d <= 254)
        blurVector(base, surface.stride(), area.width(), area.height(), d);
    else
        blurScalar(base, surface.stride(), area.width(), area.height(), d);
}

} // namespace tc
