#pragma once

#include "core/surface.h"

#include <QRect>

#include <cstdint>
#include <vector>

namespace tc {

// 8-bit coverage over `rect` (in the coordinates of the picture it was taken from); reads 0
// outside. The styles' silhouettes and passes are such planes: a quarter of a picture's memory,
// and blurs, strokes and cut-outs stay in the alpha domain until the colour is put on once.
struct AlphaPlane {
    QRect rect;
    std::vector<uint8_t> a;

    AlphaPlane() = default;
    explicit AlphaPlane(QRect r) : rect(r), a(size_t(std::max(0, r.width())) * size_t(std::max(0, r.height())), 0) {}
    bool isEmpty() const { return a.empty(); }
    int width() const { return rect.width(); }
    int height() const { return rect.height(); }
    uint8_t* row(int y) { return a.data() + size_t(y - rect.top()) * size_t(rect.width()); }
    const uint8_t* row(int y) const { return a.data() + size_t(y - rect.top()) * size_t(rect.width()); }
    uint8_t at(int x, int y) const { return rect.contains(x, y) ? row(y)[x - rect.left()] : 0; }
    // Bilinear reading at a fractional point (pixel centres at whole coordinates), 0..255.
    double sample(double x, double y) const;
    size_t bytes() const { return a.size(); }
};

// Bounding box of the pixels with alpha above 0 (empty when there are none).
QRect inkBounds(const Surface& image);

// The alpha of `image` over `rect` (image coordinates; 0 outside the image).
AlphaPlane alphaPlaneOf(const Surface& image, QRect rect);

// The canvas "blur(Npx)" filter on coverage: the three boxes of the Gaussian of standard
// deviation `sigma`, horizontally then vertically, nothing beyond the plane's rectangle.
void blurPlane(AlphaPlane& plane, double sigma);

// The 24 copies of a silhouette drawn at (cos t, sin t) * `radius` for t = 0, 15, ..., 345
// degrees, each offset rounded to whole pixels: `Union` lays them over each other (source-over),
// `Intersection` keeps the least of them (the shape worn away by `radius`).
enum class RingCombine { Union, Intersection };
AlphaPlane ringOf(const AlphaPlane& plane, double radius, RingCombine combine);

} // namespace tc
