#include "text/ink_mask.h"

#include "core/blur.h"
#include "core/parallel.h"
#include "core/surface.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tc {
namespace {

// One box of the three-box Gaussian: the average over [i - left, i + right], zero outside.
struct Box {
    int left, right;
    uint64_t mul, half;
    Box(int l, int r) : left(l), right(r)
    {
        const uint64_t d = uint64_t(l + r + 1);
        mul = ((uint64_t(1) << 32) + d - 1) / d;
        half = d / 2;
    }
    uint8_t average(uint32_t sum) const { return uint8_t(((sum + half) * mul) >> 32); }
};

// The boxes of the Filter Effects approximation, as the surface blur uses them.
std::array<Box, 3> boxesFor(int d)
{
    if (d % 2 == 1)
        return {Box(d / 2, d / 2), Box(d / 2, d / 2), Box(d / 2, d / 2)};
    return {Box(d / 2, d / 2 - 1), Box(d / 2 - 1, d / 2), Box(d / 2, d / 2)};
}

void boxRow(const Box& box, const uint8_t* in, uint8_t* out, int n)
{
    uint32_t sum = 0;
    for (int i = 0; i <= std::min(box.right, n - 1); ++i)
        sum += in[i];
    for (int x = 0; x < n; ++x) {
        out[x] = box.average(sum);
        if (x + box.right + 1 < n)
            sum += in[x + box.right + 1];
        if (x - box.left >= 0)
            sum -= in[x - box.left];
    }
}

// Box down the columns [c0, c1) of a w-wide buffer of h rows, with one running sum per column.
void boxColumns(const Box& box, const uint8_t* in, uint8_t* out, int w, int h, int c0, int c1)
{
    const int n = c1 - c0;
    std::vector<uint32_t> sums(n, 0);
    for (int y = 0; y <= std::min(box.right, h - 1); ++y) {
        const uint8_t* r = in + size_t(y) * w + c0;
        for (int i = 0; i < n; ++i)
            sums[i] += r[i];
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* o = out + size_t(y) * w + c0;
        for (int i = 0; i < n; ++i)
            o[i] = box.average(sums[i]);
        if (y + box.right + 1 < h) {
            const uint8_t* r = in + size_t(y + box.right + 1) * w + c0;
            for (int i = 0; i < n; ++i)
                sums[i] += r[i];
        }
        if (y - box.left >= 0) {
            const uint8_t* r = in + size_t(y - box.left) * w + c0;
            for (int i = 0; i < n; ++i)
                sums[i] -= r[i];
        }
    }
}

QRect alignedOut(const QRectF& r)
{
    return QRect(QPoint(int(std::floor(r.left())) - 1, int(std::floor(r.top())) - 1),
                 QPoint(int(std::ceil(r.right())) + 1, int(std::ceil(r.bottom())) + 1));
}

} // namespace

InkMask::InkMask(int width, int height) : m_image(std::max(1, width), std::max(1, height), QImage::Format_Alpha8)
{
    m_image.fill(0);
}

void InkMask::clear()
{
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
    grow(path.controlPointRect().adjusted(-width / 2, -width / 2, width / 2, width / 2).translated(offset));
}

void InkMask::copyFrom(const InkMask& other)
{
    clear();
    for (int y = other.m_ink.top(); y <= other.m_ink.bottom(); ++y)
        std::memcpy(writableRow(y) + other.m_ink.left(), other.row(y) + other.m_ink.left(), size_t(other.m_ink.width()));
    m_ink = other.m_ink;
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
    const int d = boxBlurSize(sigma);
    if (d <= 1 || m_ink.isEmpty())
        return;
    const int reach = blurExtent(sigma);
    const QRect area = m_ink.adjusted(-reach, -reach, reach, reach) & bounds();
    const int w = area.width(), h = area.height();
    const auto boxes = boxesFor(d);

    // Rows in place through two row buffers, into the scratch copy of the area.
    m_scratch.resize(size_t(w) * h * 2);
    uint8_t* a = m_scratch.data();
    uint8_t* b = a + size_t(w) * h;
    parallelFor(0, h, [&](int y0, int y1) {
        std::vector<uint8_t> t1(w), t2(w);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* src = row(area.top() + y) + area.left();
            boxRow(boxes[0], src, t1.data(), w);
            boxRow(boxes[1], t1.data(), t2.data(), w);
            boxRow(boxes[2], t2.data(), a + size_t(y) * w, w);
        }
    }, 16);
    // Columns, a band of them per task, back and forth between the two buffers.
    parallelFor(0, w, [&](int c0, int c1) {
        boxColumns(boxes[0], a, b, w, h, c0, c1);
        boxColumns(boxes[1], b, a, w, h, c0, c1);
        boxColumns(boxes[2], a, b, w, h, c0, c1);
    }, 64);
    for (int y = 0; y < h; ++y)
        std::memcpy(writableRow(area.top() + y) + area.left(), b + size_t(y) * w, size_t(w));
    m_ink = area;
}

void InkMask::keepInside(const InkMask& other, QPoint shift)
{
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
    const QRect cut = m_ink & other.m_ink.translated(-shift);
    for (int y = cut.top(); y <= cut.bottom(); ++y) {
        uint8_t* r = writableRow(y);
        const uint8_t* o = other.row(y + shift.y()) + shift.x();
        for (int x = cut.left(); x <= cut.right(); ++x)
            r[x] = uint8_t(div255(uint32_t(r[x]) * (255u - o[x])));
    }
}

void paintInk(Surface& target, const InkMask& mask, QPoint at, QRgb rgb, double alpha)
{
    const QRect dst = mask.ink().translated(at) & target.rect();
    const uint32_t ga = uint32_t(std::clamp(std::lround(alpha * 255), 0L, 255L));
    if (dst.isEmpty() || ga == 0)
        return;
    const uint32_t r = uint32_t(qRed(rgb)), g = uint32_t(qGreen(rgb)), b = uint32_t(qBlue(rgb));
    uint32_t* bits = target.bits(dst);
    const int stride = target.stride();
    parallelFor(dst.top(), dst.bottom() + 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* out = bits + size_t(y) * stride;
            const uint8_t* m = mask.row(y - at.y()) - at.x();
            for (int x = dst.left(); x <= dst.right(); ++x) {
                const uint32_t a = div255(m[x] * ga);
                if (a == 0)
                    continue;
                const uint32_t d = out[x], k = 255 - a;
                out[x] = packArgb(a + div255(alphaOf(d) * k), div255(r * a) + div255(redOf(d) * k),
                                  div255(g * a) + div255(greenOf(d) * k), div255(b * a) + div255(blueOf(d) * k));
            }
        }
    }, 32);
}

void paintInkImage(Surface& target, const InkMask& mask, const QImage& source, QPoint origin, double alpha)
{
    const QRect dst = mask.ink() & target.rect() & QRect(origin, source.size());
    const uint32_t ga = uint32_t(std::clamp(std::lround(alpha * 255), 0L, 255L));
    if (dst.isEmpty() || ga == 0)
        return;
    uint32_t* bits = target.bits(dst);
    const int stride = target.stride();
    parallelFor(dst.top(), dst.bottom() + 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* out = bits + size_t(y) * stride;
            const uint8_t* m = mask.row(y);
            const auto* s = reinterpret_cast<const uint32_t*>(source.constScanLine(y - origin.y())) - origin.x();
            for (int x = dst.left(); x <= dst.right(); ++x) {
                const uint32_t cover = div255(m[x] * ga);
                if (cover == 0)
                    continue;
                const uint32_t p = s[x];
                const uint32_t a = div255(alphaOf(p) * cover);
                const uint32_t d = out[x], k = 255 - a;
                out[x] = packArgb(a + div255(alphaOf(d) * k), div255(redOf(p) * cover) + div255(redOf(d) * k),
                                  div255(greenOf(p) * cover) + div255(greenOf(d) * k),
                                  div255(blueOf(p) * cover) + div255(blueOf(d) * k));
            }
        }
    }, 32);
}

} // namespace tc
