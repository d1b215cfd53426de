/*
 * Convolves the RGB channels of an RGBA block with square kernels, repeating edge pixels, blending
 * results with the original by an amount and copying alpha. convolve picks an integer path for 3
 * by 3 kernels of whole weights and a double path otherwise; both write rows through
 * OutputRows::forRows and return its result. applyConvolution works on a raw buffer, and the three
 * filter entry points feed fixed sharpen, emboss and edge kernels.
 */
#include "imaging/convolution_filters.h"

#include "core/surface.h"
#include "imaging/filter_engine.h"
#include "imaging/pixel_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tc {
namespace {

// Sharpen and emboss weights add up to 1, so flat areas keep their value; edge weights add up to
// 0, so flat areas turn black.
constexpr std::array<double, 9> kSharpen{0, -1, 0, -1, 5, -1, 0, -1, 0};
constexpr std::array<double, 9> kEmboss{-2, -1, 0, -1, 1, 1, 0, 1, 2};
constexpr std::array<double, 9> kEdges{-1, -1, -1, -1, 8, -1, -1, -1, -1};

// The 3 x 3 kernels of the table have whole weights: sums in integers, mixed in double only when
// the amount asks for it.
bool convolve3(const uint8_t* src, OutputRows& dst, int w, int h, const int (&k)[9], double amount, Work& work)
{
    const double keep = 1 - amount;
    const size_t rowBytes = size_t(w) * 4;
    return dst.forRows(work, bandRowsFor(w, 6), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* rows[3];
            // Rows above and below are clamped to the block, so the first and last rows stand in
            // for their missing neighbours.
            for (int i = 0; i < 3; ++i)
                rows[i] = src + rowBytes * std::clamp(y + i - 1, 0, h - 1);
            const uint8_t* own = rows[1];
            uint8_t* out = dst.row(y);
            for (int x = 0; x < w; ++x) {
                // Byte offsets of the left, own and right columns, clamped at the sides.
                const int cols[3] = {4 * std::max(0, x - 1), 4 * x, 4 * std::min(w - 1, x + 1)};
                for (int ch = 0; ch < 3; ++ch) {
                    int c = 0;
                    for (int i = 0; i < 3; ++i)
                        c += k[3 * i] * rows[i][cols[0] + ch] + k[3 * i + 1] * rows[i][cols[1] + ch] +
                             k[3 * i + 2] * rows[i][cols[2] + ch];
                    // At full amount the integer sum is clamped directly; otherwise it is blended
                    // with the own value in double. Sharpen at 0.5 on a 120 among 100s: sum 600 -
                    // 400 = 200, result 0.5 * 120 + 0.5 * 200 = 160.
                    out[4 * x + ch] = amount == 1 ? uint8_t(std::clamp(c, 0, 255)) : clamp(own[4 * x + ch] * keep + c * amount);
                }
                // Alpha is copied from the source pixel.
                out[4 * x + 3] = own[4 * x + 3];
            }
        }
    });
}

bool convolve(const uint8_t* src, OutputRows& dst, int w, int h, std::span<const double> kernel, double amount, Work& work)
{
    // Side is the rounded square root of the length and half its reach each way: 25 entries give
    // side 5, half 2.
    const int side = int(std::lround(std::sqrt(double(kernel.size()))));
    const int half = side / 2;
    // A 3 by 3 kernel of whole numbers takes the integer path whatever the amount.
    if (side == 3 && std::all_of(kernel.begin(), kernel.end(), [](double v) { return v == std::round(v); })) {
        int whole[9];
        for (int i = 0; i < 9; ++i)
            whole[i] = int(kernel[i]);
        return convolve3(src, dst, w, h, whole, amount, work);
    }
    const double keep = 1 - amount;
    const size_t rowBytes = size_t(w) * 4;
    // Columns of each tap, edge repeated, found once.
    std::vector<int> columns(size_t(w) * side);
    // For w 5 and side 3, x 0 reads columns 0, 0 and 1, stored as offsets 0, 0 and 4.
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < side; ++k)
            columns[size_t(x) * side + k] = 4 * std::clamp(x + k - half, 0, w - 1);
    return dst.forRows(work, bandRowsFor(w, 2.0 * side * side), [&](int y0, int y1) {
        // Row pointers belong to each band task and are refreshed for each output row.
        std::vector<const uint8_t*> rows(side);
        for (int y = y0; y < y1; ++y) {
            for (int k = 0; k < side; ++k)
                rows[k] = src + rowBytes * std::clamp(y + k - half, 0, h - 1);
            const uint8_t* own = src + rowBytes * y;
            uint8_t* out = dst.row(y);
            for (int x = 0; x < w; ++x) {
                double c[3] = {0, 0, 0};
                const int* cols = &columns[size_t(x) * side];
                for (int ky = 0; ky < side; ++ky) {
                    const uint8_t* row = rows[ky];
                    for (int kx = 0; kx < side; ++kx) {
                        const double weight = kernel[size_t(ky) * side + kx];
                        const uint8_t* p = row + cols[kx];
                        c[0] += weight * p[0], c[1] += weight * p[1], c[2] += weight * p[2];
                    }
                }
                const uint8_t* v = own + 4 * x;
                // Each channel keeps 1 - amount of its own value and takes amount of the weighted
                // sum.
                for (int ch = 0; ch < 3; ++ch)
                    out[4 * x + ch] = clamp(v[ch] * keep + c[ch] * amount);
                out[4 * x + 3] = v[3];
            }
        }
    });
}

} // namespace

void applyConvolution(uint8_t* data, int w, int h, std::span<const double> kernel, double amount)
{
    if (w < 1 || h < 1 || kernel.empty())
        return;
    PixelBlock block(w, h);
    // The source is copied so output rows can overwrite data while neighbours are still read from
    // the copy.
    std::copy(data, data + block.data.size(), block.data.begin());
    OutputRows out(data, w, h);
    Work work;
    // The result of convolve is not used.
    convolve(block.data.data(), out, w, h, kernel, amount, work);
}

int convolutionMargin(const FilterSettings&)
{
    // The three table kernels reach one pixel past each side, whatever the settings.
    return 1;
}

bool sharpenKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work)
{
    // "amount" defaults to 50 percent and is passed as a 0..1 fraction.
    return convolve(src.data.data(), dst, src.width, src.height, kSharpen,
                    param(settings.values, "amount", 50) / 100, work);
}

bool embossKernel(const FilterSettings&, const PixelBlock& src, OutputRows& dst, Work& work)
{
    return convolve(src.data.data(), dst, src.width, src.height, kEmboss, 1, work);
}

bool edgeKernel(const FilterSettings&, const PixelBlock& src, OutputRows& dst, Work& work)
{
    return convolve(src.data.data(), dst, src.width, src.height, kEdges, 1, work);
}

} // namespace tc
