/*
 * Exports the document flattened on white as a TIFF, or as an SVG wrapping a PNG. The menu entries
 * hand exportInBackground a function that writes through writeFlattenedExport into an in-memory
 * buffer and returns the bytes or the error, along with the text to show on success.
 * writeFlattenedExport renders once at the given scale, then streams the result to the device.
 */
#include "io/exchange_export.h"

#include "io/format_codecs.h"
#include "io/image_commands.h"

#include <QBuffer>

namespace tc {
namespace {

void exportFlattened(EditorState& state, const QString& path, ImageFormat format, const QString& done)
{
    exportInBackground(state, path, [format](EditorState& snapshot) -> Result<QByteArray> {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (auto written = writeFlattenedExport(snapshot, format, buffer); !written)
            return written.error();
        return bytes;
    }, done);
}

} // namespace

Result<void> writeFlattenedExport(EditorState& state, ImageFormat format, QIODevice& out, double scale)
{
    // The format is checked before anything is rendered.
    if (format != ImageFormat::Tiff && format != ImageFormat::Svg)
        return Error{"Cannot save in this format"};
    const auto render = renderExport(state, scale, ExportBackground::White);
    if (!render)
        return render.error();
    // A write that reports fewer bytes than the piece, or -1, makes the sink return false, which
    // stops the encoder.
    const auto sink = [&out](QByteArrayView piece) { return out.write(piece.data(), piece.size()) == piece.size(); };
    if (format == ImageFormat::Svg)
        return codec::writeSvgWithPng(*render, sink);
    const Surface& pixels = *render;
    // The row source reads the rendered surface directly, so no second copy of the pixels is made.
    return codec::writeTiffRgb(pixels.size(), [&pixels](int y) { return pixels.row(y); }, sink);
}

void exportAsTiff(EditorState& state, const QString& path)
{
    exportFlattened(state, path, ImageFormat::Tiff, "Exported as TIFF");
}

void exportAsSvg(EditorState& state, const QString& path)
{
    exportFlattened(state, path, ImageFormat::Svg, "Exported as SVG (rasterized PNG embedded)");
}

} // namespace tc
