/*
 * Decodes WebP into premultiplied surfaces and encodes surfaces back. decodeWebP reads the
 * declared size first and allocates the image from it. Stills decode straight into the image's
 * buffer; animations go through the animation decoder, whose canvas must report the same size.
 * Encoding undoes premultiplication per pixel and collects libwebp's output in a memory writer,
 * which is copied out and then cleared.
 */
#include "io/codec_support.h"
#include "io/format_codecs.h"

#include "core/parallel.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <cstring>
#include <memory>

namespace tc::codec {
namespace {

struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// The first frame composed on the animation's canvas, as a viewer shows it before playing.
Result<Surface> decodeFirstFrame(QByteArrayView bytes, QImage image)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return corrupt();
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())};
    std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info;
    uint8_t* frame = nullptr;
    int timestamp = 0;
    // The canvas check keeps the row copies below inside the image allocated from the bitstream's
    // size.
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != uint32_t(image.width())
        || info.canvas_height != uint32_t(image.height()) || !WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
        return corrupt();
    // The decoder's canvas rows are packed at width × 4 bytes, while the image's lines may be
    // padded, so rows are copied one by one.
    const size_t rowBytes = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), frame + rowBytes * y, rowBytes);
    premultiplyInPlace(image);
    return Surface::fromImage(image);
}

} // namespace

Result<Surface> decodeWebP(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size_t(bytes.size()), &features) != VP8_STATUS_OK)
        return corrupt();
    auto pixels = allocatePixels(features.width, features.height);
    if (!pixels)
        return pixels.error();
    QImage& image = *pixels;
    if (features.has_animation)
        return decodeFirstFrame(bytes, std::move(image));
    // The image's own stride and byte size bound the decode, so padded lines are honoured.
    if (!WebPDecodeBGRAInto(data, size_t(bytes.size()), image.bits(), size_t(image.sizeInBytes()), int(image.bytesPerLine())))
        return corrupt();
    // Without alpha, every pixel is opaque and therefore already premultiplied.
    if (features.has_alpha)
        premultiplyInPlace(image);
    return Surface::fromImage(image);
}

Result<QByteArray> encodeWebP(const Surface& surface, double quality)
{
    WebPConfig config;
    WebPPicture picture;
    if (surface.isNull() || !WebPConfigInit(&config) || !WebPPictureInit(&picture))
        return Error{kCannotEncode};
    // Quality arrives as a fraction: 0.8 becomes libwebp's 80.
    config.quality = float(quality * 100);
    picture.use_argb = 1;
    picture.width = surface.width();
    picture.height = surface.height();
    if (!WebPPictureAlloc(&picture))
        return Error{kCannotEncode};
    uint32_t* const argb = picture.argb;
    const int stride = picture.argb_stride;
    parallelFor(0, surface.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* in = surface.row(y);
            uint32_t* out = argb + size_t(y) * stride;
            for (int x = 0; x < surface.width(); ++x) {
                uint8_t rgba[4];
                // Each pixel is unpremultiplied and repacked as A, R, G, B for the picture's ARGB
                // buffer.
                unpremultiply(in[x], rgba);
                out[x] = packArgb(rgba[3], rgba[0], rgba[1], rgba[2]);
            }
        }
    }, 32);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool ok = WebPEncode(&config, &picture);
    // The picture is freed whether or not encoding worked. The output must be copied out before
    // the writer is cleared, since the writer owns that memory.
    WebPPictureFree(&picture);
    QByteArray out;
    if (ok)
        out = QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    if (!ok)
        return Error{kCannotEncode};
    return out;
}

} // namespace tc::codec
