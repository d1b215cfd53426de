#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace tc {

inline constexpr int kMaxSurfaceSide = 16000;

inline bool isValidSurfaceSize(long long w, long long h)
{
    return w >= 1 && h >= 1 && w <= kMaxSurfaceSide && h <= kMaxSurfaceSide;
}

// 8-bit RGBA, not premultiplied, row-major, 4 bytes per pixel: what per-pixel code reads and
// writes. Values stored into it are already whole bytes.
struct PixelBlock {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data;

    PixelBlock() = default;
    PixelBlock(int w, int h) : width(w), height(h), data(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* at(int x, int y) { return data.data() + (size_t(y) * width + x) * 4; }
    const uint8_t* at(int x, int y) const { return data.data() + (size_t(y) * width + x) * 4; }
};

// A raster surface: premultiplied ARGB32 pixels in an implicitly shared buffer. Copying a
// Surface is O(1); the pixels are copied only when one of the copies is written, so history
// snapshots and tab records cost nothing until the live layer changes.
//
// Sizes outside 1..kMaxSurfaceSide (or an allocation the system refuses) give a null surface,
// which draws nothing and reads as transparent.
class Surface {
public:
    Surface() = default;
    Surface(int width, int height);
    // Adopts an image of any format, converting to premultiplied ARGB32 when needed.
    static Surface fromImage(const QImage& image);

    bool isNull() const { return m_image.isNull(); }
    // Every pixel at alpha 255 (true for a null surface).
    bool isOpaque() const;
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QSize size() const { return m_image.size(); }
    QRect rect() const { return m_image.rect(); }
    size_t byteCount() const { return size_t(m_image.sizeInBytes()); }

    // Resizing clears, as a canvas does.
    void resize(int width, int height);
    void clear();
    void fill(uint32_t premultipliedArgb);

    const QImage& image() const { return m_image; }
    // Writable access: detaches from every other copy first and records `willWrite` (the whole
    // surface when not given) as written. Not thread safe; take it on the interface thread
    // before handing rows to workers.
    QImage& image() { return image(rect()); }
    QImage& image(const QRect& willWrite)
    {
        prepareWrite(willWrite);
        return m_image;
    }
    // Makes the pixels this surface's own (copying them if another copy shares them).
    void detach();

    int stride() const { return int(m_image.bytesPerLine() / 4); }
    const uint32_t* constBits() const { return reinterpret_cast<const uint32_t*>(m_image.constBits()); }
    uint32_t* bits() { return bits(rect()); }
    uint32_t* bits(const QRect& willWrite)
    {
        prepareWrite(willWrite);
        return reinterpret_cast<uint32_t*>(m_image.bits());
    }
    const uint32_t* row(int y) const { return constBits() + size_t(y) * stride(); }
    // Detaches like bits(); in loops, take bits() once instead.
    uint32_t* row(int y) { return bits(QRect(0, y, width(), 1)) + size_t(y) * stride(); }

    // Identity of the pixel buffer; copies that share pixels share it.
    uint64_t bufferId() const { return uint64_t(m_image.cacheKey()) >> 32; }
    // The buffer this surface's pixels were copied from when it last detached, and the bounding
    // box of what has been written since then. History uses them to keep only what an edit
    // changed instead of a whole copy.
    uint64_t detachedFrom() const { return m_detachedFrom; }
    QRect changedSinceDetach() const { return m_dirty; }
    // Identifies the pixels' content for the run: it changes whenever the pixels may have been
    // written (every writable access counts), so work derived from pixels (encoded files,
    // thumbnails) can be cached against it.
    struct ContentKey {
        uint64_t buffer = 0, writes = 0;
        bool operator==(const ContentKey&) const = default;
        auto operator<=>(const ContentKey&) const = default;
    };
    ContentKey contentKey() const { return {bufferId(), m_writes}; }

    // Premultiplied ARGB at (x, y); 0 outside.
    uint32_t pixel(int x, int y) const;

    bool sharesPixelsWith(const Surface& other) const;

    // Canvas pixel-block rules: reading unpremultiplies with round-to-nearest-even, pixels
    // outside the surface read as transparent black; writing premultiplies as
    // round(c * a / 255), replaces pixels without compositing and skips what falls outside.
    PixelBlock readPixels(int x, int y, int w, int h) const;
    PixelBlock readPixels() const { return readPixels(0, 0, width(), height()); }
    void writePixels(const PixelBlock& block, int x, int y);

private:
    void prepareWrite(const QRect& r)
    {
        detach();
        m_dirty |= r & rect();
        ++m_writes;
    }

    QImage m_image;
    uint64_t m_detachedFrom = 0;
    QRect m_dirty;
    uint64_t m_writes = 0;
};

// Channel access for premultiplied ARGB32 words.
inline constexpr uint32_t alphaOf(uint32_t p) { return p >> 24; }
inline constexpr uint32_t redOf(uint32_t p) { return (p >> 16) & 0xff; }
inline constexpr uint32_t greenOf(uint32_t p) { return (p >> 8) & 0xff; }
inline constexpr uint32_t blueOf(uint32_t p) { return p & 0xff; }
inline constexpr uint32_t packArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255 + 127.
inline constexpr uint32_t div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Uninitialised premultiplied ARGB32 pixels for a surface of a valid size (null otherwise or when
// memory is refused), allocated so that large buffers fault in as huge pages.
QImage allocatePixelBuffer(int width, int height);

// round(c * a / 255) per channel, as the canvas stores a colour.
uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Unpremultiplies with round-to-nearest, ties to even, into r, g, b, a bytes.
void unpremultiply(uint32_t p, uint8_t out[4]);

} // namespace tc
