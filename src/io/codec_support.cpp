#include "io/codec_support.h"

#include "core/parallel.h"


namespace tc::codec {

Result<QImage> allocatePixels(long long w, long long h)
{
    if (auto error = checkDimensions(w, h))
        return *error;
    QImage image = allocatePixelBuffer(int(w), int(h));
    if (image.isNull())
        return Error{kOutOfMemory};
    return image;
}

void premultiplyInPlace(QImage& image)
{
    const int w = image.width();
    // Detach once here: QImage::scanLine() is not safe to call from several threads.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    parallelFor(0, image.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
            for (int x = 0; x < w; ++x) {
                const uint32_t p = row[x];
                const uint32_t a = alphaOf(p);
                if (a != 255)
                    row[x] = premultiply(uint8_t(redOf(p)), uint8_t(greenOf(p)), uint8_t(blueOf(p)), uint8_t(a));
            }
        }
    }, 64);
}

} // namespace tc::codec
