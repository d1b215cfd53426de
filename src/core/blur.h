#pragma once

#include <QRect>

namespace tc {

class Surface;

// Box size of the three-box approximation of a Gaussian of standard deviation sigma:
// floor(sigma * 3 * sqrt(2 pi) / 4 + 0.5).
int boxBlurSize(double sigma);
// How far the blur spreads beyond the blurred pixels, in pixels.
int blurExtent(double sigma);

// Gaussian blur of the premultiplied pixels inside `area` (the whole surface when empty), in
// place, as three successive box blurs horizontally and then vertically; pixels outside the
// area count as transparent black. Costs the same for every sigma.
void gaussianBlur(Surface& surface, double sigma, QRect area = {});

} // namespace tc
