#pragma once

#include "core/surface.h"

#include <QRect>
#include <QTransform>

namespace tc {

// Image smoothing "low" under a scale and translation: each device pixel centre is mapped back
// into the source and sampled bilinearly from the premultiplied pixels of `clampTo` (beyond it
// the border repeats), with weights in sixteenths, rounded down, as a browser's low-quality
// filter does; a 2x enlargement is thus exact bilinear rounded down. `sourceToDevice` maps
// source pixels to device pixels and must have no rotation or shear. Writes the device pixels
// of `covered` that fall inside `target`, whose top-left is device point `origin`.
void sampleBilinearLow(const Surface& source, QRect clampTo, const QTransform& sourceToDevice, QRect covered,
                       Surface& target, QPoint origin);

// Device pixels a scaled image covers when drawn without anti-aliasing: those whose centre
// lies inside `deviceRect` (edges at half pixels belong to the pixel after them).
QRect pixelsCovered(const QRectF& deviceRect);

} // namespace tc
