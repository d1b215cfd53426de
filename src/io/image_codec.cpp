/*
 * Turns image bytes, files and data URLs into Surfaces, and Surfaces back into encoded bytes. The
 * format comes from sniffing the content, from the caller, or, for SVG only, from the file
 * extension. File reading is split from decoding so that the size cap and worded file errors come
 * before any decode, and a PSD file skips the whole-file read in favour of piecewise input. The
 * transcode functions handle only JPEG to JPEG and PNG to PNG and give nullopt for every other
 * pair, so callers fall back to a decode and an encode. The PNG file path streams input through a
 * ByteReader and output through the atomic-save callback.
 */
#include "io/image_codec.h"

#include "io/codec_support.h"
#include "io/data_url.h"
#include "io/format_codecs.h"
#include "io/save_file.h"

#include <QFile>
#include <QFileInfo>

namespace tc {
namespace {

// Larger files cannot hold an image of at most 16000 × 16000 that we could open.
constexpr qint64 kMaxFileBytes = qint64(3) << 30;

double checkedQuality(double quality)
{
    // NaN fails both comparisons, so it falls back to the default like any out-of-range value: 1.5
    // gives 0.92, while 0.5 stays 0.5.
    return quality >= 0 && quality <= 1 ? quality : kDefaultImageQuality;
}

} // namespace

Result<Surface> decodeImage(const QByteArray& bytes, ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png: return codec::decodePng(bytes);
    case ImageFormat::Jpeg: return codec::decodeJpeg(bytes);
    case ImageFormat::WebP: return codec::decodeWebP(bytes);
    case ImageFormat::Gif: return codec::decodeGif(bytes);
    case ImageFormat::Bmp: return codec::decodeBmp(bytes);
    case ImageFormat::Tiff: return codec::decodeTiff(bytes);
    case ImageFormat::Svg: return codec::decodeSvg(bytes, QSize());
    case ImageFormat::Psd: return codec::decodePsd(bytes);
    }
    // Reached only by an ImageFormat value that no case names, which is then reported as a corrupt
    // image.
    return codec::corrupt();
}

Result<Surface> decodeImage(const QByteArray& bytes)
{
    // An empty optional means no known signature matched, so nothing is attempted.
    const auto format = sniffImageFormat(bytes);
    if (!format)
        return codec::corrupt();
    return decodeImage(bytes, *format);
}

Result<QByteArray> readImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Tells a directory or other non-file that exists ("Not a file") from a missing path; any
        // other open failure, such as a permission error, keeps the OS's own wording.
        if (!QFileInfo(path).isFile())
            return Error{QFileInfo::exists(path) ? "Not a file" : "File not found"};
        return Error{file.errorString().toStdString()};
    }
    // Checked before readAll so an oversized file is refused without ever being loaded.
    if (file.size() > kMaxFileBytes)
        return Error{codec::kTooLarge};
    QByteArray bytes = file.readAll();
    // readAll reports no failure itself, so a partial read is caught through the device's error
    // state.
    if (file.error() != QFileDevice::NoError)
        return Error{"Cannot read the file"};
    return bytes;
}

Result<Surface> decodeImageFileData(const QByteArray& bytes, const QString& path)
{
    // The content wins: a PNG saved with a .svg suffix still decodes as PNG.
    if (const auto format = sniffImageFormat(bytes))
        return decodeImage(bytes, *format);
    // Every other format starts with its signature; only SVG text may open with anything (a
    // comment, a doctype) and compressed SVG with gzip's.
    if (imageFormatFromExtension(QFileInfo(path).suffix()) == ImageFormat::Svg)
        return decodeImage(bytes, ImageFormat::Svg);
    // Content without a signature and without an .svg suffix gets the "not an image" wording, not
    // the corrupt-image one.
    return Error{codec::kNotAnImage};
}

Result<Surface> decodeImageFile(const QString& path)
{
    // A PSD is read in pieces from where its merged image lies, never whole.
    if (QFile file(path); file.open(QIODevice::ReadOnly) && file.peek(4) == "8BPS")
        return codec::decodePsd(codec::psdInputOf(file));
    const auto bytes = readImageFile(path);
    if (!bytes)
        return bytes.error();
    return decodeImageFileData(*bytes, path);
}

std::optional<Result<QByteArray>> transcodeImage(const QByteArray& bytes, ImageFormat to, double quality)
{
    const auto from = sniffImageFormat(bytes);
    // A missing `from` compares unequal to every format, so unrecognised bytes take neither branch
    // and give nullopt.
    if (from == ImageFormat::Jpeg && to == ImageFormat::Jpeg)
        return codec::transcodeJpeg(bytes, checkedQuality(quality));
    if (from == ImageFormat::Png && to == ImageFormat::Png) {
        QByteArray out;
        // The sink appends each encoded piece and returns true to ask for more. An empty outer
        // optional from transcodePng means the PNG cannot be streamed.
        const auto done = codec::transcodePng(codec::byteReaderOf(bytes), [&](QByteArrayView piece) {
            out.append(piece);
            return true;
        });
        if (!done)
            return std::nullopt;
        if (!*done)
            return Result<QByteArray>(done->error());
        return Result<QByteArray>(std::move(out));
    }
    return std::nullopt;
}

std::optional<Result<void>> transcodeImageFile(const QString& input, const QString& output, ImageFormat to, double quality)
{
    auto inputError = [&](const Error& e) { return Result<void>(Error{(input + ": ").toStdString() + e.message}); };
    auto outputError = [&](const Error& e) { return Result<void>(Error{(output + ": ").toStdString() + e.message}); };
    QFile file(input);
    // Unbuffered, so the streaming reader below goes straight to the file; peek still works for
    // the 16 signature bytes sniffed next.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return inputError(Error{"Cannot open the file"});
    const auto from = sniffImageFormat(file.peek(16));
    if (from == ImageFormat::Jpeg && to == ImageFormat::Jpeg) {
        // The JPEG path reads the whole file anyway, so the handle is closed and readImageFile
        // does the read with its own size cap and errors.
        file.close();
        const auto bytes = readImageFile(input);
        if (!bytes)
            return inputError(bytes.error());
        auto direct = transcodeImage(*bytes, to, quality);
        if (!direct)
            return std::nullopt;
        if (!*direct)
            return inputError(direct->error());
        if (auto saved = saveFileAtomically(output, **direct); !saved)
            return outputError(saved.error());
        return Result<void>();
    }
    if (from != ImageFormat::Png || to != ImageFormat::Png)
        return std::nullopt;
    // Neither the file read nor the file written is ever whole in memory.
    bool readFailed = false;
    // Loops because QFile::read may return fewer bytes than asked. 0 is end of file and negative
    // is an error; only the latter sets readFailed, and a short count goes back to the decoder
    // either way.
    const codec::ByteReader read = [&](char* out, qsizetype count) {
        qsizetype done = 0;
        while (done < count) {
            const qint64 n = file.read(out + done, count - done);
            if (n <= 0) {
                readFailed = n < 0;
                break;
            }
            done += n;
        }
        return done;
    };
    bool writeFailed = false, opened = false;
    std::optional<Result<void>> transcoded;
    const auto saved = saveFileAtomically(output, [&](QIODevice& out) {
        // Records that the output was opened at all, so a failure before this point is blamed on
        // the output file.
        opened = true;
        transcoded = codec::transcodePng(read, [&](QByteArrayView piece) {
            writeFailed = out.write(piece.data(), piece.size()) != piece.size();
            return !writeFailed;
        });
        // The callback reports failure both when the PNG cannot stream and when it failed, so the
        // save is not treated as successful in either case.
        return transcoded && *transcoded;
    });
    if (!opened)
        return outputError(saved.error());
    if (!transcoded)
        return std::nullopt;
    // A read error reaches the decoder only as a short read, so it is checked before the decoder's
    // own error to name the real cause.
    if (readFailed)
        return inputError(Error{"Cannot read the file"});
    // A failed save after a write error, or after a transcode that succeeded, lies with the output
    // file.
    if (!saved && (writeFailed || *transcoded))
        return outputError(saved.error());
    if (!*transcoded)
        return inputError(transcoded->error());
    return Result<void>();
}

Result<void> writeImage(const Surface& surface, ImageFormat format, double quality, QIODevice& out)
{
    if (format == ImageFormat::Png)
        return codec::writePng(surface, [&](QByteArrayView piece) { return out.write(piece.data(), piece.size()) == piece.size(); });
    const auto bytes = encodeImage(surface, format, quality);
    if (!bytes)
        return bytes.error();
    // A short write of the whole encoded buffer is reported with the encoder's error text.
    if (out.write(*bytes) != bytes->size())
        return Error{codec::kCannotEncode};
    return {};
}

Result<Surface> decodeSvg(const QByteArray& bytes, QSize target)
{
    // An empty or negative target is refused here as corrupt input; decodeImage passes QSize() to
    // the codec itself.
    if (target.isEmpty())
        return codec::corrupt();
    return codec::decodeSvg(bytes, target);
}

Result<QByteArray> encodeImage(const Surface& surface, ImageFormat format, double quality)
{
    quality = checkedQuality(quality);
    switch (format) {
    case ImageFormat::Png: return codec::encodePng(surface);
    case ImageFormat::Jpeg: return codec::encodeJpeg(surface, quality);
    case ImageFormat::WebP: return codec::encodeWebP(surface, quality);
    // Only PNG, JPEG and WebP have encoders; every other format is refused.
    default: return Error{"Cannot save in this format"};
    }
}

QString encodeDataUrl(const Surface& surface, ImageFormat format, double quality)
{
    // Asking for a format that cannot be encoded silently gives PNG, and the MIME type below
    // follows the substituted format.
    if (!imageFormatInfo(format).encodable)
        format = ImageFormat::Png;
    const auto bytes = encodeImage(surface, format, quality);
    if (!bytes)
        return QStringLiteral("data:,");
    return toDataUrl(QString::fromLatin1(imageFormatInfo(format).mimeType), *bytes);
}

Result<Surface> decodeDataUrl(const QString& url)
{
    const auto parsed = parseDataUrl(url);
    if (!parsed)
        return Error{"Not a valid data URL"};
    // Only the payload bytes are used; the format is sniffed from them, so a declared MIME type
    // does not decide the decoder.
    return decodeImage(parsed->bytes);
}

} // namespace tc
