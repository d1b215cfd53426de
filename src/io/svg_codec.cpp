#include "io/codec_support.h"
#include "io/format_codecs.h"

#include <QSizeF>

#include <optional>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tc::codec {
namespace {

// What a browser gives an SVG that states neither a size nor a viewBox.
constexpr QSizeF kDefaultSize{300, 150};
constexpr double kCssDpi = 96;

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using HandlePtr = std::unique_ptr<RsvgHandle, Deleter<void, g_object_unref>>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;

// Built from bytes with no base file: librsvg then resolves no reference outside the document
// (no file, no URL), so opening an SVG never reads or fetches anything else.
HandlePtr load(QByteArrayView bytes)
{
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), gssize(bytes.size()), nullptr);
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    g_object_unref(stream);
    if (error)
        g_error_free(error);
    if (handle)
        rsvg_handle_set_dpi(handle, kCssDpi);
    return HandlePtr(handle);
}

// A length in CSS pixels, when it is absolute.
std::optional<double> absolutePixels(gboolean given, const RsvgLength& length)
{
    if (!given)
        return std::nullopt;
    switch (length.unit) {
    case RSVG_UNIT_PX: return length.length;
    case RSVG_UNIT_IN: return length.length * kCssDpi;
    case RSVG_UNIT_CM: return length.length * kCssDpi / 2.54;
    case RSVG_UNIT_MM: return length.length * kCssDpi / 25.4;
    case RSVG_UNIT_PT: return length.length * kCssDpi / 72;
    case RSVG_UNIT_PC: return length.length * kCssDpi / 6;
    default: return std::nullopt;
    }
}

// Size in pixels when width and height are absolute; one absolute side with the viewBox's
// aspect ratio; else the viewBox's size; else the default.
QSizeF naturalSize(RsvgHandle* handle)
{
    double w = 0, h = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h))
        return {w, h};
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength width, height;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
    if (!hasViewBox || !(viewBox.width > 0) || !(viewBox.height > 0))
        return kDefaultSize;
    if (const auto side = absolutePixels(hasWidth, width))
        return {*side, *side * viewBox.height / viewBox.width};
    if (const auto side = absolutePixels(hasHeight, height))
        return {*side * viewBox.width / viewBox.height, *side};
    return {viewBox.width, viewBox.height};
}

long long toPixels(double v)
{
    if (!(v > 0))
        return 0;
    return v > kMaxSurfaceSide + 1 ? kMaxSurfaceSide + 1 : std::max(1LL, std::llround(v));
}

} // namespace

std::optional<QSize> svgImportSize(QByteArrayView bytes)
{
    HandlePtr handle = load(bytes);
    if (!handle)
        return std::nullopt;
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h))
        w = h = 0;
    // Capped well inside int: a huge size is only ever scaled down from.
    const auto side = [](double v) { return v > 0 ? int(std::clamp<double>(std::round(v), 1, 1 << 24)) : 400; };
    return QSize(side(w), side(h));
}

Result<Surface> decodeSvg(QByteArrayView bytes, QSize target)
{
    HandlePtr handle = load(bytes);
    if (!handle)
        return corrupt();
    const QSizeF natural = naturalSize(handle.get());
    const long long w = target.isEmpty() ? toPixels(natural.width()) : target.width();
    const long long h = target.isEmpty() ? toPixels(natural.height()) : target.height();
    if (toPixels(natural.width()) < 1 || toPixels(natural.height()) < 1)
        return corrupt();
    auto pixels = allocatePixels(w, h);
    if (!pixels)
        return pixels.error();
    QImage& image = *pixels;
    image.fill(Qt::transparent);
    // Cairo's ARGB32 is premultiplied native-endian words, the same layout as QImage's.
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, int(w)) != image.bytesPerLine())
        return corrupt();
    CairoSurfacePtr surface(
        cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, int(w), int(h), int(image.bytesPerLine())));
    CairoPtr cr(cairo_create(surface.get()));
    // Laid out at its natural size and stretched to the target, as drawing an image into a
    // rectangle does.
    cairo_scale(cr.get(), double(w) / natural.width(), double(h) / natural.height());
    const RsvgRectangle viewport{0, 0, natural.width(), natural.height()};
    GError* error = nullptr;
    const bool ok = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error);
    if (error)
        g_error_free(error);
    cr.reset();
    cairo_surface_flush(surface.get());
    surface.reset();
    if (!ok)
        return corrupt();
    return Surface::fromImage(image);
}

} // namespace tc::codec
