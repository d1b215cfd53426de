#include "core/surface.h"

#include "core/parallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include <sys/mman.h>

namespace tc {
namespace {

// Our read-back rule: the exact quotient c * 255 / a rounded to nearest, exact ties to even
// (c <= a as stored). A browser divides in single precision instead and now and then reads one
// level apart on translucent pixels; every read-back here, and every test, follows this rule.
struct UnpremultiplyTable {
    std::array<uint8_t, 256 * 256> v{};
    UnpremultiplyTable()
    {
        for (int a = 1; a < 256; ++a) {
            for (int c = 0; c <= 255; ++c) {
                const int n = c * 255;
                int q = n / a;
                const int r2 = 2 * (n % a);
                if (r2 > a || (r2 == a && (q & 1)))
                    ++q;
                v[size_t(a) * 256 + c] = uint8_t(std::min(q, 255));
            }
        }
    }
};

const UnpremultiplyTable& unpremultiplyTable()
{
    static const UnpremultiplyTable t;
    return t;
}

} // namespace

namespace {

constexpr size_t kMappedFrom = size_t(1) << 20;

void unmapPixels(void* info)
{
    auto* mapping = static_cast<std::pair<void*, size_t>*>(info);
    munmap(mapping->first, mapping->second);
    delete mapping;
}

} // namespace

// Large buffers are mapped straight from the system: they come zero-filled (clearing a new
// surface costs nothing until a page is first touched). They do not ask for transparent huge
// pages: where the kernel compacts memory for them on the first touch (its default for
// regions that ask), touching 512 MB took 14 s against 0.7 s with ordinary pages.
QImage allocatePixelBuffer(int w, int h)
{
    if (!isValidSurfaceSize(w, h))
        return {};
    const size_t bytes = size_t(w) * size_t(h) * 4;
    if (bytes < kMappedFrom)
        return QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return {};
    auto* mapping = new std::pair<void*, size_t>(p, bytes);
    QImage img(static_cast<uchar*>(p), w, h, qsizetype(w) * 4, QImage::Format_ARGB32_Premultiplied, unmapPixels, mapping);
    if (img.isNull())
        unmapPixels(mapping);
    return img;
}

namespace {

void fillRows(QImage& img, uint32_t value)
{
    const int w = img.width();
    uchar* base = img.bits();
    const qsizetype bpl = img.bytesPerLine();
    parallelFor(0, img.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(base + y * bpl), w, value);
    }, 64);
}

QImage allocate(int w, int h)
{
    QImage img = allocatePixelBuffer(w, h);
    // Mapped buffers are already zero.
    if (!img.isNull() && size_t(img.sizeInBytes()) < kMappedFrom)
        fillRows(img, 0);
    return img;
}

} // namespace

uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return packArgb(a, div255(uint32_t(r) * a), div255(uint32_t(g) * a), div255(uint32_t(b) * a));
}

void unpremultiply(uint32_t p, uint8_t out[4])
{
    const uint32_t a = alphaOf(p);
    out[3] = uint8_t(a);
    if (a == 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const uint8_t* t = unpremultiplyTable().v.data() + size_t(a) * 256;
    out[0] = t[redOf(p)];
    out[1] = t[greenOf(p)];
    out[2] = t[blueOf(p)];
}

Surface::Surface(int width, int height) : m_image(allocate(width, height)) {}

Surface Surface::fromImage(const QImage& image)
{
    Surface s;
    if (image.isNull() || !isValidSurfaceSize(image.width(), image.height()))
        return s;
    if (image.format() == QImage::Format_ARGB32_Premultiplied)
        s.m_image = image;
    else
        s.m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return s;
}

void Surface::resize(int width, int height)
{
    if (width == this->width() && height == this->height() && !isNull()) {
        clear();
        return;
    }
    m_image = allocate(width, height);
    m_detachedFrom = 0;
    m_dirty = rect();
    ++m_writes;
}

void Surface::clear()
{
    fill(0);
}

void Surface::fill(uint32_t premultipliedArgb)
{
    if (isNull())
        return;
    if (!m_image.isDetached()) {
        m_detachedFrom = bufferId();
        m_image = allocatePixelBuffer(width(), height()); // no need to copy what is overwritten
    }
    if (!m_image.isNull())
        fillRows(m_image, premultipliedArgb);
    m_dirty = rect();
    ++m_writes;
}

bool Surface::isOpaque() const
{
    std::atomic<bool> opaque{true};
    parallelFor(0, height(), [&](int y0, int y1) {
        for (int y = y0; y < y1 && opaque.load(std::memory_order_relaxed); ++y) {
            const uint32_t* px = row(y);
            if (!std::all_of(px, px + width(), [](uint32_t p) { return alphaOf(p) == 255; }))
                opaque = false;
        }
    }, 64);
    return opaque;
}

void Surface::detach()
{
    if (m_image.isNull() || m_image.isDetached())
        return;
    m_detachedFrom = bufferId();
    m_dirty = QRect();
    QImage copy = allocatePixelBuffer(width(), height());
    if (copy.isNull()) {
        m_image.detach(); // let Qt try; on failure the surface becomes null
        return;
    }
    const uchar* from = m_image.constBits();
    uchar* to = copy.bits();
    const qsizetype bpl = m_image.bytesPerLine();
    parallelFor(0, height(), [&](int y0, int y1) {
        std::memcpy(to + y0 * bpl, from + y0 * bpl, size_t(y1 - y0) * size_t(bpl));
    }, 64);
    m_image = std::move(copy);
}

uint32_t Surface::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    return row(y)[x];
}

bool Surface::sharesPixelsWith(const Surface& other) const
{
    return !isNull() && m_image.constBits() == other.m_image.constBits();
}

PixelBlock Surface::readPixels(int x, int y, int w, int h) const
{
    // A negative size reaches left or up from (x, y), as a canvas reads it.
    if (w < 0)
        x += w, w = -w;
    if (h < 0)
        y += h, h = -h;
    PixelBlock block(w, h);
    if (block.data.empty())
        return block;
    const QRect src = QRect(x, y, w, h).intersected(rect());
    if (src.isEmpty())
        return block;
    parallelFor(src.top(), src.bottom() + 1, [&](int y0, int y1) {
        for (int yy = y0; yy < y1; ++yy) {
            const uint32_t* in = row(yy);
            uint8_t* out = block.at(src.left() - x, yy - y);
            for (int xx = src.left(); xx <= src.right(); ++xx, out += 4)
                unpremultiply(in[xx], out);
        }
    }, 32);
    return block;
}

void Surface::writePixels(const PixelBlock& block, int x, int y)
{
    if (isNull())
        return;
    const QRect dst = QRect(x, y, block.width, block.height).intersected(rect());
    if (dst.isEmpty())
        return;
    uint32_t* base = bits(dst);
    const int s = stride();
    parallelFor(dst.top(), dst.bottom() + 1, [&](int y0, int y1) {
        for (int yy = y0; yy < y1; ++yy) {
            uint32_t* out = base + size_t(yy) * s;
            const uint8_t* in = block.at(dst.left() - x, yy - y);
            for (int xx = dst.left(); xx <= dst.right(); ++xx, in += 4)
                out[xx] = premultiply(in[0], in[1], in[2], in[3]);
        }
    }, 32);
}

} // namespace tc
