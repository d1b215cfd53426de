#include "io/codec_support.h"
#include "io/exif_orientation.h"
#include "io/format_codecs.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace tc::codec {
namespace {

// A hostile progressive file can hold thousands of tiny scans and take minutes to decode;
// real encoders write a dozen or so.
constexpr int kMaxScans = 500;
constexpr int kRowsPerCall = 16;

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so that cinfo->err points at the whole struct
    std::jmp_buf jump;
    bool ranOutOfData = false;
    bool missingData = false;
};

ErrorManager& errorsOf(j_common_ptr cinfo)
{
    return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

[[noreturn]] void onError(j_common_ptr cinfo)
{
    std::longjmp(errorsOf(cinfo).jump, 1);
}

// Warnings are silent; the two that mean the data stopped before the pixels did are noted.
void onMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF)
        errorsOf(cinfo).ranOutOfData = true;
    else if (cinfo->err->msg_code == JWRN_HIT_MARKER)
        errorsOf(cinfo).missingData = true;
}

void onProgress(j_common_ptr cinfo)
{
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (cinfo->is_decompressor && d->input_scan_number > kMaxScans)
        onError(cinfo);
}

void installErrorManager(ErrorManager& errors)
{
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.emit_message = onMessage;
    errors.pub.output_message = [](j_common_ptr) {};
}

// Objects with destructors live here, outside the frames that call setjmp.
struct JpegDecode {
    QImage image;
    std::vector<JSAMPLE> cmykRows;
    std::vector<JSAMPROW> rows;
    jpeg_progress_mgr progress{};
    int orientation = 1;
    std::optional<Error> error;
    // For a reader that follows the decoder: told the size once it is known (returning false
    // stops the decode), then after every batch of rows with the count decoded so far. With
    // rowFor, rows go where it says instead of into a whole image.
    std::function<bool(QSize size, bool cmyk, int orientation)> onStart;
    std::function<void(int rows)> onRows;
    std::function<uchar*(int y)> rowFor;
};

void readOrientation(jpeg_decompress_struct& cinfo, JpegDecode& d)
{
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) {
            d.orientation = exifOrientation(QByteArrayView(m->data, qsizetype(m->data_length)));
            if (d.orientation != 1)
                return;
        }
    }
}

// Photoshop, which writes nearly every CMYK JPEG, stores the inks inverted and says so with
// an Adobe marker.
void cmykToArgb(const JSAMPLE* cmyk, int w, bool inverted, uint32_t* out)
{
    for (int x = 0; x < w; ++x, cmyk += 4) {
        const auto ink = [&](int i) { return uint32_t(inverted ? cmyk[i] : 255 - cmyk[i]); };
        const uint32_t k = ink(3);
        out[x] = packArgb(255, div255(ink(0) * k), div255(ink(1) * k), div255(ink(2) * k));
    }
}

bool readJpeg(jpeg_decompress_struct& cinfo, ErrorManager& errors, QByteArrayView bytes, JpegDecode& d)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    d.progress.progress_monitor = onProgress;
    cinfo.progress = &d.progress;  // after creation, which clears it
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&cinfo, TRUE);
    if (auto error = checkDimensions(cinfo.image_width, cinfo.image_height)) {
        d.error = error;
        return false;
    }
    readOrientation(cinfo, d);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);

    const JDIMENSION w = cinfo.output_width, h = cinfo.output_height;
    if (d.onStart && !d.onStart(QSize(int(w), int(h)), cmyk, d.orientation))
        return false;
    // Rows handed out by rowFor are plain BGRA; CMYK needs a conversion into a whole image.
    const bool external = d.rowFor && !cmyk;
    if (!external && !allocateInto(d, w, h))
        return false;
    d.rows.resize(kRowsPerCall);
    if (cmyk)
        d.cmykRows.resize(size_t(w) * 4 * kRowsPerCall);
    while (cinfo.output_scanline < h) {
        const JDIMENSION y = cinfo.output_scanline;
        for (int i = 0; i < kRowsPerCall; ++i) {
            const int row = int(std::min<JDIMENSION>(y + i, h - 1));
            d.rows[i] = cmyk ? d.cmykRows.data() + size_t(w) * 4 * i : external ? d.rowFor(row) : d.image.scanLine(row);
        }
        const JDIMENSION read = jpeg_read_scanlines(&cinfo, d.rows.data(), kRowsPerCall);
        for (JDIMENSION i = 0; cmyk && i < read; ++i)
            cmykToArgb(d.rows[i], int(w), cinfo.saw_Adobe_marker, reinterpret_cast<uint32_t*>(d.image.scanLine(int(y + i))));
        if (d.onRows)
            d.onRows(int(cinfo.output_scanline));
    }
    // Running dry is harmless when only the end marker is missing; it is not when the
    // entropy decoder then had to make up coefficients.
    return !(errors.ranOutOfData && errors.missingData);
}

// Appends the compressed stream to a QByteArray. jpeg_mem_dest is avoided: after an error it
// leaves the caller's pointer at a buffer it may already have freed.
struct Sink {
    jpeg_destination_mgr pub;  // first, so that cinfo->dest points at the whole struct
    QByteArray* out;
    JOCTET buffer[64 * 1024];

    static Sink& of(j_compress_ptr cinfo) { return *reinterpret_cast<Sink*>(cinfo->dest); }
    static void init(j_compress_ptr cinfo)
    {
        Sink& s = of(cinfo);
        s.pub.next_output_byte = s.buffer;
        s.pub.free_in_buffer = sizeof(s.buffer);
    }
    static boolean empty(j_compress_ptr cinfo)
    {
        Sink& s = of(cinfo);
        s.out->append(reinterpret_cast<const char*>(s.buffer), sizeof(s.buffer));
        init(cinfo);
        return TRUE;
    }
    static void term(j_compress_ptr cinfo)
    {
        Sink& s = of(cinfo);
        s.out->append(reinterpret_cast<const char*>(s.buffer), qsizetype(sizeof(s.buffer) - s.pub.free_in_buffer));
    }
};

// Gives row y as BGRX words, or null to abandon the encode.
using RowSource = std::function<const JSAMPLE*(int y)>;

// Told after each batch the rows below which the encoder no longer reads.
using RowsConsumed = std::function<void(int below)>;

bool writeJpeg(jpeg_compress_struct& cinfo, ErrorManager& errors, QSize size, const RowSource& rowAt,
               const RowsConsumed& consumed, int quality, Sink& sink)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&cinfo);
    sink.pub.init_destination = Sink::init;
    sink.pub.empty_output_buffer = Sink::empty;
    sink.pub.term_destination = Sink::term;
    cinfo.dest = &sink.pub;
    cinfo.image_width = JDIMENSION(size.width());
    cinfo.image_height = JDIMENSION(size.height());
    // Premultiplied colour is the colour over black, which is what a JPEG of a transparent
    // canvas shows; the alpha byte is skipped.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.comp_info[0].h_samp_factor = 2;  // 4:2:0
    cinfo.comp_info[0].v_samp_factor = 2;
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        const int n = std::min(kRowsPerCall, size.height() - y);
        for (int i = 0; i < n; ++i) {
            rows[i] = const_cast<JSAMPROW>(rowAt(y + i));
            if (!rows[i])
                return false;
        }
        jpeg_write_scanlines(&cinfo, rows, JDIMENSION(n));
        if (consumed)
            consumed(int(cinfo.next_scanline));
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// Runs a whole decode into d; the error when it failed.
std::optional<Error> decodeInto(QByteArrayView bytes, JpegDecode& d)
{
    jpeg_decompress_struct cinfo{};
    ErrorManager errors;
    installErrorManager(errors);
    cinfo.err = &errors.pub;
    const bool ok = readJpeg(cinfo, errors, bytes, d);
    jpeg_destroy_decompress(&cinfo);
    if (ok)
        return std::nullopt;
    if (errors.pub.msg_code == JERR_IMAGE_TOO_BIG)
        return Error{kTooLarge};
    return d.error.value_or(corrupt());
}

Result<QByteArray> encodeRows(QSize size, const RowSource& rowAt, double quality, const RowsConsumed& consumed = {})
{
    QByteArray out;
    auto sink = std::make_unique<Sink>();
    sink->out = &out;
    jpeg_compress_struct cinfo{};
    ErrorManager errors;
    installErrorManager(errors);
    cinfo.err = &errors.pub;
    const int q = std::clamp(int(std::lround(quality * 100)), 1, 100);
    const bool ok = writeJpeg(cinfo, errors, size, rowAt, consumed, q, *sink);
    jpeg_destroy_compress(&cinfo);
    if (!ok)
        return Error{kCannotEncode};
    return out;
}

} // namespace

Result<Surface> decodeJpeg(QByteArrayView bytes)
{
    JpegDecode d;
    if (auto error = decodeInto(bytes, d))
        return *error;
    return orientUpright(Surface::fromImage(d.image), d.orientation);
}

Result<QByteArray> encodeJpeg(const Surface& surface, double quality)
{
    if (surface.isNull())
        return Error{kCannotEncode};
    return encodeRows(surface.size(), [&](int y) { return reinterpret_cast<const JSAMPLE*>(surface.row(y)); }, quality);
}

std::optional<Result<QByteArray>> transcodeJpeg(QByteArrayView bytes, double quality, int ringRows)
{
    // Rows pass through a ring, not a whole image: the encoder releases them as it goes.
    ringRows = std::max(ringRows, 4 * kRowsPerCall);
    JpegDecode d;
    QByteArray out;
    const auto done = transcodeStreaming(
        [&](RowStream& stream) {
            d.onStart = [&](QSize size, bool cmyk, int orientation) {
                const bool straight = !cmyk && orientation == 1;
                if (straight)
                    stream.startRing(size, qsizetype(size.width()) * 4, ringRows);
                else
                    stream.decline();
                return straight;
            };
            d.rowFor = [&](int y) { return stream.rowForWriting(y); };
            d.onRows = [&](int rows) { stream.rowsDone(rows); };
            return decodeInto(bytes, d);
        },
        [&](RowStream& stream) -> Result<void> {
            auto encoded = encodeRows(
                stream.size(), [&](int y) { return reinterpret_cast<const JSAMPLE*>(stream.row(y)); }, quality,
                [&](int below) { stream.releaseBelow(below); });
            if (!encoded)
                return encoded.error();
            out = std::move(*encoded);
            return {};
        });
    if (!done)
        return std::nullopt;
    if (!*done)
        return Result<QByteArray>(done->error());
    return Result<QByteArray>(std::move(out));
}

} // namespace tc::codec
