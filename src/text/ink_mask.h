#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QRgb>

#include <array>
#include <cstdint>
#include <vector>

namespace tc {

class Surface;

// 8-bit coverage over a layer's surface (an alpha-only silhouette), with the box that holds its
// ink. Every operation touches only the ink box (plus a blur's reach), so a pass costs what its
// shape covers, not what the surface measures. Reused between passes: clear() empties only the
// ink.
class InkMask {
public:
    InkMask(int width, int height);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QRect bounds() const { return m_image.rect(); }
    QRect ink() const { return m_ink; }
    uint8_t at(int x, int y) const { return m_image.constScanLine(y)[x]; }
    const uint8_t* row(int y) const { return m_image.constScanLine(y); }

    void clear();
    // Adds coverage (source-over): the path filled, or stroked `width` wide with round joins.
    void fill(const QPainterPath& path, QPointF offset = {});
    void stroke(const QPainterPath& path, double width, QPointF offset = {});
    // The other's coverage moved by `shift`, replacing this one's.
    void copyFrom(const InkMask& other, QPoint shift = {});
    // Adds the other's coverage moved by `shift` (source-over).
    void add(const InkMask& other, QPoint shift = {});
    // Gaussian blur of standard deviation sigma (three boxes), spreading the ink box.
    void blur(double sigma);
    // Coverage times the other's coverage at (p + shift): destination-in.
    void keepInside(const InkMask& other, QPoint shift = {});
    // Coverage times the complement of the other's at (p + shift): destination-out.
    void cutOut(const InkMask& other, QPoint shift);
    // Full coverage over `area`.
    void fillRect(const QRect& area);

private:
    void grow(const QRectF& area);
    uint8_t* writableRow(int y) { return m_image.scanLine(y); }

    QImage m_image; // Format_Alpha8
    QRect m_ink;
    std::vector<uint8_t> m_scratch;
};

// The alpha a colour is drawn with for each coverage value.
using AlphaCurve = std::array<uint8_t, 256>;
// Coverage times `alpha` (0..1).
AlphaCurve alphaCurve(double alpha);
// What drawing twice at `alpha` gives: 1 - (1 - coverage x alpha)^2.
AlphaCurve alphaCurveTwice(double alpha);

// Draws `rgb` through the mask source-over onto the surface, the mask's top-left placed at `at`.
void paintInk(Surface& target, const InkMask& mask, QPoint at, QRgb rgb, const AlphaCurve& curve);
inline void paintInk(Surface& target, const InkMask& mask, QPoint at, QRgb rgb, double alpha)
{
    paintInk(target, mask, at, rgb, alphaCurve(alpha));
}
// Draws premultiplied ARGB32 `source` (its top-left at `origin` in the surface) kept only where
// the mask covers, source-over at `alpha`.
void paintInkImage(Surface& target, const InkMask& mask, const QImage& source, QPoint origin, double alpha);

} // namespace tc
