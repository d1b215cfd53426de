#pragma once

#include "core/surface.h"

#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSize>

#include <array>
#include <cstdint>

namespace tc {

struct EditorState;

// The reduction of the composited document that the navigator, histogram and channel
// thumbnails read: the level of the composite cache whose sides are both at most kMaxSide.
class InfoPicture {
public:
    static constexpr int kMaxSide = 1024;
    static int levelFor(int docW, int docH);

    // Document pixels that changed (everything when empty).
    void invalidate(QRect docDirty = {});
    // Copies what went stale from the composite cache (which draws only its stale tiles);
    // false when nothing had changed.
    bool refresh(EditorState& state);
    const Surface& picture() const { return m_picture; }

private:
    Surface m_picture;
    QSize m_doc;
    int m_level = 0;
    QRegion m_stale; // document pixels
};

// Red, green, blue and luminance counts of 256 bins, and the largest count (at least 1).
struct Histograms {
    std::array<std::array<uint32_t, 256>, 4> bins{};
    uint32_t peak = 1;
};
// The working size the histogram samples: min(docW, 400) by min(docH, 300).
QSize histogramSampleSize(int docW, int docH);
// Every fourth pixel, in reading order, of `picture` resampled (nearest pixel) to `sample`;
// transparent pixels count as black, luminance is round(0.299 R + 0.587 G + 0.114 B).
Histograms countHistograms(const Surface& picture, QSize sample);

enum class Channel { Red, Green, Blue, Alpha };
// `size` pixels, each the nearest picture pixel's channel value as an opaque grey.
QImage channelThumbnail(const Surface& picture, Channel channel, QSize size);

// How the document fits the navigator's box: scale and offsets of the centred thumbnail.
struct NavigatorFit {
    double s = 1, dx = 0, dy = 0;
    static NavigatorFit of(int docW, int docH, QSize box);
    QPointF toDoc(QPointF boxPos) const { return {(boxPos.x() - dx) / s, (boxPos.y() - dy) / s}; }
};
// The part of the document visible in a canvas area of `area`, in box pixels; left and top at 0
// or more, width and height at most the box's.
QRectF navigatorFrame(const EditorState& state, QSizeF area, const NavigatorFit& fit, QSize box);
// Pans so that the document point comes to the canvas area's centre.
void panToDocPoint(EditorState& state, QPointF doc);

} // namespace tc
