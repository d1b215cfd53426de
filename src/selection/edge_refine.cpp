#include "selection/edge_refine.h"

#include "core/parallel.h"
#include "core/surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tc {
namespace {

// Squared colour distance (channels 0..1) below which the two sides of an edge count as alike.
constexpr double kSeparation = 0.004;
constexpr int kTile = 128;

// Mean over the (2r + 1)-square window cut to the w x h grid, separable running sums.
void boxMean(const float* src, float* dst, int w, int h, int r, std::vector<double>& column)
{
    std::vector<float> rows(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const float* s = src + size_t(y) * size_t(w);
        float* d = rows.data() + size_t(y) * size_t(w);
        double sum = 0;
        for (int x = 0; x < std::min(r, w); ++x)
            sum += s[x];
        for (int x = 0; x < w; ++x) {
            if (x + r < w)
                sum += s[x + r];
            if (x - r - 1 >= 0)
                sum -= s[x - r - 1];
            d[x] = float(sum / double(std::min(w - 1, x + r) - std::max(0, x - r) + 1));
        }
    }
    column.assign(size_t(w), 0.0);
    for (int y = 0; y < std::min(r, h); ++y)
        for (int x = 0; x < w; ++x)
            column[size_t(x)] += rows[size_t(y) * size_t(w) + size_t(x)];
    for (int y = 0; y < h; ++y) {
        if (y + r < h)
            for (int x = 0; x < w; ++x)
                column[size_t(x)] += rows[size_t(y + r) * size_t(w) + size_t(x)];
        if (y - r - 1 >= 0)
            for (int x = 0; x < w; ++x)
                column[size_t(x)] -= rows[size_t(y - r - 1) * size_t(w) + size_t(x)];
        const double n = double(std::min(h - 1, y + r) - std::max(0, y - r) + 1);
        float* d = dst + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            d[x] = float(column[size_t(x)] / n);
    }
}

// Whether every coverage value inside `r` is the same (nothing to refine there).
bool uniform(const uint8_t* bits, qsizetype stride, QRect r)
{
    const uint8_t first = bits[r.y() * stride + r.x()];
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uint8_t* line = bits + y * stride;
        for (int x = r.left(); x <= r.right(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

void refineTile(const uint8_t* in, qsizetype inStride, uint8_t* out, qsizetype outStride, QRect tile, QRect bounds,
                int r, const std::function<Surface(QRect)>& readPicture)
{
    if (uniform(in, inStride, tile.adjusted(-r, -r, r, r) & bounds))
        return;
    // A band pixel looks 2r around itself for sure pixels, which are sure by a window of r.
    const QRect area = tile.adjusted(-3 * r, -3 * r, 3 * r, 3 * r) & bounds;
    const int w = area.width(), h = area.height();
    const size_t n = size_t(w) * size_t(h);
    const Surface picture = readPicture(area);
    if (picture.size() != area.size())
        return;

    std::array<std::vector<float>, 3> I; // the picture, 0..1 per channel
    for (auto& c : I)
        c.resize(n);
    std::vector<float> p(n); // the coverage, 0..1
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(picture.image().constScanLine(y));
        const uint8_t* cov = in + (area.y() + y) * inStride + area.x();
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            I[0][i] = float((px[x] >> 16) & 0xff) / 255.f;
            I[1][i] = float((px[x] >> 8) & 0xff) / 255.f;
            I[2][i] = float(px[x] & 0xff) / 255.f;
            p[i] = float(cov[x]) / 255.f;
        }
    }

    std::vector<double> column;
    std::vector<float> near(n);
    boxMean(p.data(), near.data(), w, h, r, column);
    // Sure inside: every pixel of the window fully covered; sure outside: none covered.
    std::vector<float> inside(n), outside(n);
    for (size_t i = 0; i < n; ++i) {
        inside[i] = near[i] >= 1.f - 1e-6f ? 1.f : 0.f;
        outside[i] = near[i] <= 1e-6f ? 1.f : 0.f;
    }
    // Local mean colours of the sure pixels within 2r (sums divided by the same count).
    std::vector<float> product(n), insideShare(n), outsideShare(n);
    std::array<std::vector<float>, 3> insideColour, outsideColour;
    boxMean(inside.data(), insideShare.data(), w, h, 2 * r, column);
    boxMean(outside.data(), outsideShare.data(), w, h, 2 * r, column);
    for (int c = 0; c < 3; ++c) {
        insideColour[size_t(c)].resize(n);
        outsideColour[size_t(c)].resize(n);
        for (size_t i = 0; i < n; ++i)
            product[i] = I[size_t(c)][i] * inside[i];
        boxMean(product.data(), insideColour[size_t(c)].data(), w, h, 2 * r, column);
        for (size_t i = 0; i < n; ++i)
            product[i] = I[size_t(c)][i] * outside[i];
        boxMean(product.data(), outsideColour[size_t(c)].data(), w, h, 2 * r, column);
    }

    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        uint8_t* line = out + y * outStride;
        for (int x = tile.left(); x <= tile.right(); ++x) {
            const size_t i = size_t(y - area.y()) * size_t(w) + size_t(x - area.x());
            if (inside[i] > 0 || outside[i] > 0 || insideShare[i] <= 0 || outsideShare[i] <= 0)
                continue;
            // Where the pixel's colour lies between the two sides' colours.
            double along = 0, length = 0;
            for (size_t c = 0; c < 3; ++c) {
                const double f = insideColour[c][i] / insideShare[i], b = outsideColour[c][i] / outsideShare[i];
                along += (I[c][i] - b) * (f - b);
                length += (f - b) * (f - b);
            }
            if (length < kSeparation)
                continue; // both sides look alike: no colour evidence, the edge stays
            line[x] = uint8_t(std::lround(std::clamp(along / length, 0.0, 1.0) * 255.0));
        }
    }
}

} // namespace

void refineEdgeByColour(QImage& mask, const std::function<Surface(QRect)>& readPicture, int radius)
{
    if (radius <= 0 || mask.isNull())
        return;
    const QImage source = mask.copy();
    QImage result = mask.copy();
    uint8_t* out = result.bits(); // detached here, before the workers write rows
    const qsizetype outStride = result.bytesPerLine();
    const uint8_t* in = source.constBits();
    const qsizetype inStride = source.bytesPerLine();
    const QRect bounds = mask.rect();
    const int tilesX = (bounds.width() + kTile - 1) / kTile;
    const int tilesY = (bounds.height() + kTile - 1) / kTile;
    parallelFor(0, tilesX * tilesY, [&](int begin, int end) {
        for (int t = begin; t < end; ++t) {
            const QRect tile = QRect((t % tilesX) * kTile, (t / tilesX) * kTile, kTile, kTile) & bounds;
            refineTile(in, inStride, out, outStride, tile, bounds, radius, readPicture);
        }
    }, 1);
    mask = result;
}

} // namespace tc
