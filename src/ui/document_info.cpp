/*
 * Keeps a reduced copy of the composited document for the info panels, and derives histograms,
 * channel thumbnails and navigator geometry from it. InfoPicture uses the finest cache level whose
 * sides both fit kMaxSide. It tracks stale document pixels, and refresh copies only those from the
 * main composite. The histogram and thumbnail functions sample that picture by nearest pixel. The
 * navigator helpers convert between the navigator box, document points and the canvas pan.
 */
#include "ui/document_info.h"

#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "tools/viewport.h"

#include <algorithm>
#include <cmath>

namespace tc {

int InfoPicture::levelFor(int docW, int docH)
{
    int k = 0;
    // This finds the smallest level whose rounded-up sides both fit. For example, a 3000 x 2000
    // document gives 1500 x 1000 at k = 1, still too wide, then 750 x 500 at k = 2.
    while (((docW + (1 << k) - 1) >> k) > kMaxSide || ((docH + (1 << k) - 1) >> k) > kMaxSide)
        ++k;
    return k;
}

void InfoPicture::invalidate(QRect docDirty)
{
    // An empty rectangle means the whole document at the size seen by the last refresh.
    m_stale += docDirty.isEmpty() ? QRect(QPoint(0, 0), m_doc) : docDirty;
}

bool InfoPicture::refresh(EditorState& state)
{
    const QSize doc(state.docW, state.docH);
    // A size change rebuilds the picture at a new level and marks the whole document stale.
    if (doc != m_doc || m_picture.isNull()) {
        m_doc = doc;
        m_level = levelFor(doc.width(), doc.height());
        const QRect all = CompositeCache::levelRect(QRect(QPoint(0, 0), doc), m_level);
        m_picture = Surface(all.width(), all.height());
        m_stale = QRect(QPoint(0, 0), doc);
    }
    // Drops dirty parts reported outside the document.
    m_stale &= QRect(QPoint(0, 0), doc);
    // With no layers, the stale region is kept for a later refresh.
    if (m_stale.isEmpty() || m_picture.isNull() || state.layers.empty())
        return false;
    // The stale region is taken and cleared before copying.
    const QRegion stale = std::exchange(m_stale, QRegion());
    // A few rectangles at most: a stroke's dabs merge into their bounds.
    const std::vector<QRect> parts = stale.rectCount() > 8 ? std::vector<QRect>{stale.boundingRect()}
                                                           : std::vector<QRect>(stale.begin(), stale.end());
    for (const QRect& r : parts) {
        // Each part is clipped to the picture's bounds before it is copied.
        const QRect level = CompositeCache::levelRect(r, m_level) & QRect(QPoint(0, 0), m_picture.size());
        if (!level.isEmpty())
            mainComposite(state, r, m_level).copyTo(level, m_picture, level.topLeft());
    }
    return true;
}

QSize histogramSampleSize(int docW, int docH)
{
    return {std::min(docW, 400), std::min(docH, 300)};
}

Histograms countHistograms(const Surface& picture, QSize sample)
{
    Histograms h;
    if (picture.isNull() || sample.isEmpty())
        return h;
    const int w = sample.width(), n = sample.width() * sample.height();
    const double sx = double(picture.width()) / sample.width(), sy = double(picture.height()) / sample.height();
    // Steps by 4 through sample indices, so a 400 x 300 sample counts 30000 pixels.
    for (int i = 0; i < n; i += 4) {
        // Sample centres map back to picture pixels. For example, with sx = 2.5, sample column 1
        // reads picture column int(1.5 × 2.5) = 3.
        const int x = std::min(picture.width() - 1, int((i % w + 0.5) * sx));
        const int y = std::min(picture.height() - 1, int((i / w + 0.5) * sy));
        uint8_t rgba[4];
        unpremultiply(picture.row(y)[x], rgba);
        if (rgba[3] == 0)
            rgba[0] = rgba[1] = rgba[2] = 0;
        ++h.bins[0][rgba[0]];
        ++h.bins[1][rgba[1]];
        ++h.bins[2][rgba[2]];
        // The weights sum to 1 and each channel is at most 255, so the rounded luminance stays
        // within 0..255.
        ++h.bins[3][int(std::lround(0.299 * rgba[0] + 0.587 * rgba[1] + 0.114 * rgba[2]))];
    }
    // peak starts at 1, so it stays non-zero even when nothing was counted.
    for (const auto& bins : h.bins)
        h.peak = std::max(h.peak, *std::max_element(bins.begin(), bins.end()));
    return h;
}

QImage channelThumbnail(const Surface& picture, Channel channel, QSize size)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    if (picture.isNull())
        return out;
    for (int y = 0; y < size.height(); ++y) {
        // Integer scaling picks the pixel at or before the scaled position. For example, with
        // picture height 100 and size height 50, row y reads picture row 2y.
        const uint32_t* row = picture.row(std::min(picture.height() - 1, y * picture.height() / size.height()));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            uint8_t rgba[4];
            unpremultiply(row[std::min(picture.width() - 1, x * picture.width() / size.width())], rgba);
            const int v = rgba[int(channel)];
            dst[x] = qRgb(v, v, v);
        }
    }
    return out;
}

NavigatorFit NavigatorFit::of(int docW, int docH, QSize box)
{
    NavigatorFit f;
    if (docW <= 0 || docH <= 0)
        return f;
    // The smaller scale fits the whole document, and the leftover space is split evenly to centre
    // it.
    f.s = std::min(double(box.width()) / docW, double(box.height()) / docH);
    f.dx = (box.width() - docW * f.s) / 2;
    f.dy = (box.height() - docH * f.s) / 2;
    return f;
}

QRectF navigatorFrame(const EditorState& state, QSizeF area, const NavigatorFit& fit, QSize box)
{
    const QPointF topLeft = screenToDoc(state, area, QPointF(0, 0));
    const double left = std::max(0.0, fit.dx + fit.s * topLeft.x());
    const double top = std::max(0.0, fit.dy + fit.s * topLeft.y());
    // The visible width in document pixels is the area width divided by zoom, then scaled into the
    // box and capped at the box width.
    const double w = std::min(double(box.width()), fit.s * area.width() / state.zoom);
    const double h = std::min(double(box.height()), fit.s * area.height() / state.zoom);
    return {left, top, w, h};
}

void panToDocPoint(EditorState& state, QPointF doc)
{
    // The pan is zero when the document centre sits at the view centre. Offsetting by the point's
    // distance from that centre, times zoom, brings the point there.
    state.panX = state.zoom * (state.docW / 2.0 - doc.x());
    state.panY = state.zoom * (state.docH / 2.0 - doc.y());
    updateTransform(state);
}

} // namespace tc
