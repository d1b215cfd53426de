#pragma once

// Shared by the decoders and encoders of io/; not part of the public interface.

#include "core/result.h"
#include "core/surface.h"

#include <QImage>
#include <QtGlobal>

#include <optional>

namespace tc::codec {

// The decoders write BGRA bytes straight into ARGB32 words.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "io/ codecs assume a little-endian ARGB32 layout");

inline constexpr const char* kCorrupt = "Unsupported or corrupt image";
inline constexpr const char* kTooLarge = "Image too large (max 16000 × 16000)";
inline constexpr const char* kOutOfMemory = "Not enough memory to open this image";
inline constexpr const char* kCannotEncode = "Could not encode the image";

inline Error corrupt() { return Error{kCorrupt}; }

// Checks declared dimensions before anything is allocated for them.
inline std::optional<Error> checkDimensions(long long w, long long h)
{
    if (w < 1 || h < 1)
        return corrupt();
    if (!isValidSurfaceSize(w, h))
        return Error{kTooLarge};
    return std::nullopt;
}

// Uninitialised premultiplied ARGB32 pixels of a checked size, for a decoder to fill.
Result<QImage> allocatePixels(long long w, long long h);

// Allocates a decoder's pixels into `d.image`, or records why not in `d.error`. Kept out of the
// decoders' own frames so that no object with a destructor lives where a longjmp skips.
template <class Decode>
bool allocateInto(Decode& d, long long w, long long h)
{
    auto pixels = allocatePixels(w, h);
    if (!pixels) {
        d.error = pixels.error();
        return false;
    }
    d.image = std::move(*pixels);
    return true;
}

// Premultiplies, in place, straight-alpha BGRA bytes held in an ARGB32 image.
void premultiplyInPlace(QImage& image);

} // namespace tc::codec
