/*
 * Keeps an 8-bit coverage mask and the rectangle that holds its ink, and composes masks (add, keep
 * inside, cut out) with byte arithmetic limited to that rectangle. Blur is a three-box Gaussian
 * built on SSE2 running column sums. It copies the region, blurs down the columns, transposes so
 * the rows become columns, runs the same pass again and transposes back into the image. Finished
 * masks are painted onto a premultiplied ARGB surface, either in one colour through a per-coverage
 * alpha curve or as an image kept only where the mask covers. The heavy loops are split into row
 * or column bands with parallelFor.
 */
#include "text/ink_mask.h"

#include "core/blur.h"
#include "core/parallel.h"
#include "core/surface.h"

#include <QPainter>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tc {
namespace {

// One box of the three-box Gaussian: the average over [i - left, i + right], zero outside. Sums
// of bytes over a box up to 257 wide fit 16 bits; the rounded average is
// ((sum + d/2) * mul >> 16) >> shift with mul as large as 16 bits allow, eight sums per register.
struct Box {
    int left, right;
    uint16_t half, mul;
    int shift = 0;
    Box(int l, int r) : left(l), right(r)
    {
        const uint32_t d = uint32_t(l + r + 1);
        // Raises shift until one more step would push mul past 16 bits. For d = 3 the loop stops
        // at shift 1 with mul = ceil(2^17 / 3) = 43691, so a sum of 765 gives ((766 × 43691) >>
        // 16) >> 1 = 510 >> 1 = 255.
        while ((((1u << (17 + shift)) + d - 1) / d) <= 65535)
            ++shift;
        half = uint16_t(d / 2);
        mul = uint16_t(((1u << (16 + shift)) + d - 1) / d);
    }
    // Scalar twin of the vector path in boxColumns, where mulhi supplies the >> 16.
    uint8_t average(uint32_t sum) const { return uint8_t((((sum + half) * mul) >> 16) >> shift); }
};
// The widest box size: an even size's third box is one wider, 257.
inline constexpr int kMaxBoxSize = 256;

// The boxes of the Filter Effects approximation, as the surface blur uses them.
std::array<Box, 3> boxesFor(int d)
{
    // Odd sizes use three centred boxes. Even sizes lean the first two boxes in opposite
    // directions so the result stays centred, and the third box is one wider: d = 4 gives [i-2,
    // i+1], [i-1, i+2], [i-2, i+2].
    if (d % 2 == 1)
        return {Box(d / 2, d / 2), Box(d / 2, d / 2), Box(d / 2, d / 2)};
    return {Box(d / 2, d / 2 - 1), Box(d / 2 - 1, d / 2), Box(d / 2, d / 2)};
}

// Box down the columns [c0, c1) of a w-wide buffer of h rows, with one running sum per column.
void boxColumns(const Box& box, const uint8_t* in, uint8_t* out, int w, int h, int c0, int c1)
{
    // Columns are summed eight at a time in 16-bit lanes; the last n mod 8 columns fall to the
    // scalar loop.
    const int n = c1 - c0, vectors = n / 8 * 8;
    std::vector<uint16_t> sums(size_t(n), 0);
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(short(box.half)),
                  mul = _mm_set1_epi16(short(box.mul)), shift = _mm_cvtsi32_si128(box.shift);
    auto bytes = [&](const uint8_t* p) { return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero); };
    auto sumAt = [&](int i) { return reinterpret_cast<__m128i*>(sums.data() + i); };
    // Primes each column's sum with rows 0..right. That is the window for row 0, whose part above
    // the buffer counts as zero.
    for (int y = 0; y <= std::min(box.right, h - 1); ++y) {
        const uint8_t* r = in + size_t(y) * w + c0;
        for (int i = 0; i < n; ++i)
            sums[size_t(i)] = uint16_t(sums[size_t(i)] + r[i]);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* o = out + size_t(y) * w + c0;
        // After a row's average is written, its sum gains row y + right + 1 and loses row y -
        // left. Rows outside the buffer are zero, so those steps are skipped.
        const uint8_t* enter = y + box.right + 1 < h ? in + size_t(y + box.right + 1) * w + c0 : nullptr;
        const uint8_t* leave = y - box.left >= 0 ? in + size_t(y - box.left) * w + c0 : nullptr;
        for (int i = 0; i < vectors; i += 8) {
            __m128i s = _mm_loadu_si128(sumAt(i));
            // mulhi_epu16 keeps the high 16 bits of the product, the same as Box::average's >> 16.
            const __m128i avg = _mm_srl_epi16(_mm_mulhi_epu16(_mm_add_epi16(s, half), mul), shift);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(avg, avg));
            if (enter)
                s = _mm_add_epi16(s, bytes(enter + i));
            if (leave)
                s = _mm_sub_epi16(s, bytes(leave + i));
            _mm_storeu_si128(sumAt(i), s);
        }
        for (int i = vectors; i < n; ++i) {
            uint16_t& s = sums[size_t(i)];
            o[i] = box.average(s);
            if (enter)
                s = uint16_t(s + enter[i]);
            if (leave)
                s = uint16_t(s - leave[i]);
        }
    }
}

// The three boxes down every column of a w x h buffer, from `a` back into `b`.
void threeBoxesDown(const std::array<Box, 3>& boxes, uint8_t* a, uint8_t* b, int w, int h)
{
    // Column bands are independent, so each task runs all three boxes over its own band, a to b, b
    // to a, then a to b, which leaves the result in b.
    parallelFor(0, w, [&](int c0, int c1) {
        boxColumns(boxes[0], a, b, w, h, c0, c1);
        boxColumns(boxes[1], b, a, w, h, c0, c1);
        boxColumns(boxes[2], a, b, w, h, c0, c1);
    }, 64);
}

// A 16 x 16 block of bytes transposed in registers: four rounds of interleaving.
void transposeBlock(const uint8_t* in, size_t inStride, uint8_t* out, size_t outStride)
{
    __m128i a[16], b[16];
    for (int i = 0; i < 16; ++i)
        a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * inStride));
    // The rounds interleave bytes, then words, dwords and qwords, so that output row r ends up
    // holding byte r of each of the 16 input rows.
    for (int i = 0; i < 8; ++i) {
        b[2 * i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
        b[2 * i + 1] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
    }
    for (int j = 0; j < 4; ++j) {
        a[4 * j] = _mm_unpacklo_epi16(b[4 * j], b[4 * j + 2]);
        a[4 * j + 1] = _mm_unpackhi_epi16(b[4 * j], b[4 * j + 2]);
        a[4 * j + 2] = _mm_unpacklo_epi16(b[4 * j + 1], b[4 * j + 3]);
        a[4 * j + 3] = _mm_unpackhi_epi16(b[4 * j + 1], b[4 * j + 3]);
    }
    for (int k = 0; k < 4; ++k) {
        b[2 * k] = _mm_unpacklo_epi32(a[k], a[k + 4]);
        b[2 * k + 1] = _mm_unpackhi_epi32(a[k], a[k + 4]);
        b[8 + 2 * k] = _mm_unpacklo_epi32(a[8 + k], a[12 + k]);
        b[8 + 2 * k + 1] = _mm_unpackhi_epi32(a[8 + k], a[12 + k]);
    }
    for (int k = 0; k < 4; ++k) {
        auto store = [&](int row, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + row * outStride), v); };
        store(4 * k, _mm_unpacklo_epi64(b[2 * k], b[8 + 2 * k]));
        store(4 * k + 1, _mm_unpackhi_epi64(b[2 * k], b[8 + 2 * k]));
        store(4 * k + 2, _mm_unpacklo_epi64(b[2 * k + 1], b[8 + 2 * k + 1]));
        store(4 * k + 3, _mm_unpackhi_epi64(b[2 * k + 1], b[8 + 2 * k + 1]));
    }
}

// out (h x w) = in (w x h) transposed: whole 16 x 16 blocks in registers, the ragged edges byte
// by byte.
void transpose(const uint8_t* in, size_t inStride, uint8_t* out, size_t outStride, int w, int h)
{
    constexpr int kBlock = 16;
    const int fullW = w / kBlock * kBlock, fullH = h / kBlock * kBlock;
    // Each task takes bands of 16 input rows. A band writes its own 16-column strip of the output,
    // so tasks never write the same bytes.
    parallelFor(0, (h + kBlock - 1) / kBlock, [&](int t0, int t1) {
        for (int by = t0 * kBlock; by < std::min(h, t1 * kBlock); by += kBlock) {
            if (by < fullH) {
                for (int bx = 0; bx < fullW; bx += kBlock)
                    transposeBlock(in + size_t(by) * inStride + bx, inStride, out + size_t(bx) * outStride + by, outStride);
            }
            // Full bands transpose whole blocks, then do the columns past fullW byte by byte; a
            // partial last band goes byte by byte from column 0. For w = 40 and h = 20, band 0
            // does blocks at x = 0 and 16 and then columns 32..39, and band 16 does rows 16..19
            // entirely.
            const int x0 = by < fullH ? fullW : 0;
            for (int y = by; y < std::min(h, by + kBlock); ++y)
                for (int x = x0; x < w; ++x)
                    out[size_t(x) * outStride + y] = in[size_t(y) * inStride + x];
        }
    }, 1);
}

QRect alignedOut(const QRectF& r)
{
    // Rounds outward and adds one pixel on every side, a margin around the path's box for
    // antialiased edge pixels.
    return QRect(QPoint(int(std::floor(r.left())) - 1, int(std::floor(r.top())) - 1),
                 QPoint(int(std::ceil(r.right())) + 1, int(std::ceil(r.bottom())) + 1));
}

} // namespace

// Sides are at least 1, so the Alpha8 image always has pixels; it starts clear with an empty ink
// box.
InkMask::InkMask(int width, int height) : m_image(std::max(1, width), std::max(1, height), QImage::Format_Alpha8)
{
    m_image.fill(0);
}

void InkMask::clear()
{
    // Only the ink box is zeroed, which relies on coverage outside it being zero already.
    for (int y = m_ink.top(); y <= m_ink.bottom(); ++y)
        std::memset(writableRow(y) + m_ink.left(), 0, size_t(m_ink.width()));
    m_ink = QRect();
}

void InkMask::grow(const QRectF& area)
{
    m_ink |= alignedOut(area) & bounds();
}

void InkMask::fill(const QPainterPath& path, QPointF offset)
{
    if (path.isEmpty())
        return;
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(offset);
    p.fillPath(path, QColor(0, 0, 0, 255));
    // controlPointRect contains the whole path, curve control points included, so it is a cheap
    // outer bound.
    grow(path.controlPointRect().translated(offset));
}

void InkMask::stroke(const QPainterPath& path, double width, QPointF offset)
{
    if (path.isEmpty() || !(width > 0))
        return;
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(offset);
    QPen pen(QColor(0, 0, 0, 255), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    pen.setMiterLimit(2);
    p.strokePath(path, pen);
    // The box widens by half the pen width on each side, the reach of the stroke.
    grow(path.controlPointRect().adjusted(-width / 2, -width / 2, width / 2, width / 2).translated(offset));
}

void InkMask::copyFrom(const InkMask& other, QPoint shift)
{
    // After clear the mask is empty, so add's source-over reduces to a plain copy (o + 0 - 0).
    clear();
    add(other, shift);
}

void InkMask::add(const InkMask& other, QPoint shift)
{
    // The other's ink box moved into this mask's space; pixel (x, y) here reads the other's (x -
    // shift.x, y - shift.y).
    const QRect to = other.m_ink.translated(shift) & bounds();
    for (int y = to.top(); y <= to.bottom(); ++y) {
        uint8_t* r = writableRow(y);
        const uint8_t* o = other.row(y - shift.y()) - shift.x();
        for (int x = to.left(); x <= to.right(); ++x)
            r[x] = uint8_t(o[x] + r[x] - div255(uint32_t(o[x]) * r[x]));
    }
    m_ink |= to;
}

void InkMask::fillRect(const QRect& area)
{
    const QRect r = area & bounds();
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memset(writableRow(y) + r.left(), 255, size_t(r.width()));
    m_ink |= r;
}

void InkMask::blur(double sigma)
{
    // Wider boxes than 16-bit sums allow are far beyond any blur the effects ask for.
    const int d = std::min(boxBlurSize(sigma), kMaxBoxSize);
    // A size of 0 or 1, or an empty ink box, leaves the mask as it is.
    if (d <= 1 || m_ink.isEmpty())
        return;
    const int reach = blurExtent(sigma);
    // The working region is the ink box grown by the blur's reach and clipped to the mask.
    const QRect area = m_ink.adjusted(-reach, -reach, reach, reach) & bounds();
    const int w = area.width(), h = area.height();
    const auto boxes = boxesFor(d);

    // Down the columns, then down the columns of the transposed picture (its rows), so that
    // every pass runs over many running sums at once.
    m_scratch.resize(size_t(w) * h * 2);
    uint8_t* a = m_scratch.data();
    uint8_t* b = a + size_t(w) * h;
    uint8_t* origin = writableRow(area.top()) + area.left();
    const size_t stride = size_t(m_image.bytesPerLine());
    for (int y = 0; y < h; ++y)
        std::memcpy(a + size_t(y) * w, origin + y * stride, size_t(w));
    threeBoxesDown(boxes, a, b, w, h);
    // After the transpose a is h wide and w tall, so the next threeBoxesDown runs along the
    // original rows and blurs horizontally. Its result in b is transposed straight back into the
    // image.
    transpose(b, size_t(w), a, size_t(h), w, h);
    threeBoxesDown(boxes, a, b, h, w);
    transpose(b, size_t(h), origin, stride, h, w);
    // The ink box becomes the whole blurred region, since coverage has spread up to reach pixels.
    m_ink = area;
}

void InkMask::keepInside(const InkMask& other, QPoint shift)
{
    // Outside the overlap the other's coverage counts as zero, so those pixels are cleared: whole
    // rows above and below it, and the left and right margins of the rows within it.
    const QRect keep = m_ink & other.m_ink.translated(-shift);
    for (int y = m_ink.top(); y <= m_ink.bottom(); ++y) {
        uint8_t* r = writableRow(y);
        if (y < keep.top() || y > keep.bottom()) {
            std::memset(r + m_ink.left(), 0, size_t(m_ink.width()));
            continue;
        }
        std::memset(r + m_ink.left(), 0, size_t(keep.left() - m_ink.left()));
        std::memset(r + keep.right() + 1, 0, size_t(m_ink.right() - keep.right()));
        const uint8_t* o = other.row(y + shift.y()) + shift.x();
        for (int x = keep.left(); x <= keep.right(); ++x)
            r[x] = uint8_t(div255(uint32_t(r[x]) * o[x]));
    }
    m_ink = keep;
}

void InkMask::cutOut(const InkMask& other, QPoint shift)
{
    // Only the overlap changes, since elsewhere the complement is 255. The ink box stays, because
    // cutting can only lower coverage.
    const QRect cut = m_ink & other.m_ink.translated(-shift);
    for (int y = cut.top(); y <= cut.bottom(); ++y) {
        uint8_t* r = writableRow(y);
        const uint8_t* o = other.row(y + shift.y()) + shift.x();
        for (int x = cut.left(); x <= cut.right(); ++x)
            r[x] = uint8_t(div255(uint32_t(r[x]) * (255u - o[x])));
    }
}

namespace {

// x's four channels times a / 255, two channels per multiply.
inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    // Red and blue (bits 0–7 and 16–23) are multiplied together, then alpha and green; (t + (t >>
    // 8) + 0x80) >> 8 divides each lane by 255 with rounding. 255 × 255 = 65025 gives (65025 + 254
    // + 128) >> 8 = 255.
    uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

} // namespace

AlphaCurve alphaCurve(double alpha)
{
    AlphaCurve c;
    const double a = std::clamp(alpha, 0.0, 1.0);
    for (int m = 0; m < 256; ++m)
        c[m] = uint8_t(std::lround(m * a));
    return c;
}

AlphaCurve alphaCurveTwice(double alpha)
{
    AlphaCurve c;
    const double a = std::clamp(alpha, 0.0, 1.0);
    for (int m = 0; m < 256; ++m) {
        const double once = m / 255.0 * a;
        // With alpha 0.5 at full coverage: once = 0.5, and 255 × (1 - 0.25) = 191.25 rounds to
        // 191.
        c[m] = uint8_t(std::lround(255 * (1 - (1 - once) * (1 - once))));
    }
    return c;
}

void paintInk(Surface& target, const InkMask& mask, QPoint at, QRgb rgb, const AlphaCurve& curve)
{
    const QRect dst = mask.ink().translated(at) & target.rect();
    // A curve that gives zero even at full coverage is taken to draw nothing.
    if (dst.isEmpty() || curve[255] == 0)
        return;
    // The colour premultiplied at every alpha, so a pixel costs one look-up and one blend.
    std::array<uint32_t, 256> source;
    for (uint32_t a = 0; a < 256; ++a)
        source[a] = packArgb(a, div255(uint32_t(qRed(rgb)) * a), div255(uint32_t(qGreen(rgb)) * a),
                             div255(uint32_t(qBlue(rgb)) * a));
    uint32_t* bits = target.bits(dst);
    const int stride = target.stride();
    // Rows are split among tasks, and each task writes only its own rows.
    parallelFor(dst.top(), dst.bottom() + 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* out = bits + size_t(y) * stride;
            const uint8_t* m = mask.row(y - at.y()) - at.x();
            for (int x = dst.left(); x <= dst.right(); ++x) {
                const uint32_t a = curve[m[x]];
                if (a == 0)
                    continue;
                // Premultiplied source-over: the colour at alpha a plus the destination scaled by
                // (255 - a) / 255; full coverage just replaces the pixel.
                out[x] = a == 255 ? source[255] : source[a] + byteMul(out[x], 255 - a);
            }
        }
    }, 32);
}

void paintInkImage(Surface& target, const InkMask& mask, const QImage& source, QPoint origin, double alpha)
{
    // The mask is read at surface coordinates with no offset, unlike paintInk's `at`.
    const QRect dst = mask.ink() & target.rect() & QRect(origin, source.size());
    const AlphaCurve curve = alphaCurve(alpha);
    if (dst.isEmpty() || curve[255] == 0)
        return;
    uint32_t* bits = target.bits(dst);
    const int stride = target.stride();
    parallelFor(dst.top(), dst.bottom() + 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* out = bits + size_t(y) * stride;
            const uint8_t* m = mask.row(y);
            const auto* s = reinterpret_cast<const uint32_t*>(source.constScanLine(y - origin.y())) - origin.x();
            for (int x = dst.left(); x <= dst.right(); ++x) {
                const uint32_t cover = curve[m[x]];
                if (cover == 0)
                    continue;
                // The image pixel is scaled by the curve and then laid over with its own resulting
                // alpha. Source alpha 200 at cover 128 gives alpha 100, and the destination keeps
                // 155/255 of itself.
                const uint32_t p = cover == 255 ? s[x] : byteMul(s[x], cover);
                out[x] = p + byteMul(out[x], 255 - alphaOf(p));
            }
        }
    }, 32);
}

} // namespace tc
