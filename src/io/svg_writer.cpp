/*
 * Writes the surface as an SVG whose single image element, sized to the surface, holds the
 * surface's PNG encoding as a base64 data address. The header, the encoded body and the closing
 * tags go to `out` in that order, and a refused write returns kCannotEncode.
 */
#include "io/codec_support.h"
#include "io/format_codecs.h"

namespace tc::codec {

Result<void> writeSvgWithPng(const Surface& surface, const ByteSink& out)
{
    const QByteArray w = QByteArray::number(surface.width()), h = QByteArray::number(surface.height());
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
                            w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n<image width=\"" + w +
                            "\" height=\"" + h + "\" xlink:href=\"data:image/png;base64,";
    if (!out(head))
        return Error{kCannotEncode};
    // Base64 goes out in whole 3-byte groups as the PNG is encoded, so neither is held whole.
    QByteArray pending;
    bool written = true;
    const auto sink = [&](QByteArrayView piece) {
        pending.append(piece);
        // Whole 3-byte groups encode without padding, so the chunks join into one valid string.
        // For example, with 3100 bytes pending, 3099 go out as 4132 characters and 1 byte waits.
        // Only the tail written at the end may carry padding.
        const qsizetype whole = pending.size() - pending.size() % 3;
        if (whole >= 3 * 1024) {
            written = out(pending.first(whole).toBase64());
            pending.remove(0, whole);
        }
        return written;
    };
    if (auto png = writePng(surface, sink); !png)
        return png.error();
    if (!out(pending.toBase64() + "\"/>\n</svg>\n"))
        return Error{kCannotEncode};
    return {};
}

} // namespace tc::codec
