#pragma once

#include "core/surface.h"

#include <QByteArrayView>

namespace tc {

// The orientation tag (0x0112) of an APP1 payload that starts with "Exif\0\0", in either byte
// order: 1..8, or 1 when the payload holds none or cannot be read.
int exifOrientation(QByteArrayView app1Payload);

// Pixels stored in EXIF orientation `orientation` (1..8), turned upright: 5..8 swap width
// and height. Orientation 1 or an unknown value returns the surface itself.
Surface orientUpright(const Surface& stored, int orientation);

} // namespace tc
