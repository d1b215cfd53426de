/*
 * Keeps one assembled surface of a reduced level between paints. invalidate marks the changed
 * parts stale, and paint copies again only the stale parts that are on show. reset drops the
 * surface, so the next scaled paint rebuilds it.
 */
#include "ui/picture_painter.h"

#include "core/compositing.h"

#include <QPainter>

#include <cmath>

namespace tc {
namespace {

// Levels up to this many pixels are kept assembled: a little more than a large screen's worth.
constexpr long long kAssembledPixels = 8'000'000;

// Treats values within 1e-9 of an integer as whole, so float noise still allows the 1:1 path.
bool whole(double v)
{
    return std::abs(v - std::round(v)) < 1e-9;
}

} // namespace

void PicturePainter::invalidate(QRect docRect)
{
    // Only matters once a level is assembled; the rectangle is converted into that level's pixels.
    if (m_level >= 0)
        m_stale |= CompositeCache::levelRect(docRect, m_level);
}

void PicturePainter::reset()
{
    m_assembled = Surface();
    m_level = -1;
    m_stale = QRegion();
}

void PicturePainter::paint(QPainter& p, EditorState& state, int k, QRect needed, const QRectF& target, bool smooth)
{
    const TiledPicture& level = mainComposite(state, needed, k);
    const QRect shown = CompositeCache::levelRect(needed, k) & level.rect();
    if (shown.isEmpty())
        return;
    // Level k has 1/2^k of the document's pixels per side: with k = 2, a needed width of 400
    // becomes 100 level pixels.
    const double s = 1.0 / (1 << k);
    const QRectF source(needed.left() * s, needed.top() * s, needed.width() * s, needed.height() * s);
    const double scale = target.width() / source.width();
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);

    // One view pixel per picture pixel: tiles meet without interpolation, so they go straight on.
    if (std::abs(scale - 1) < 1e-9 && whole(target.left() - source.left()) && whole(target.top() - source.top())) {
        const QPointF offset = target.topLeft() - source.topLeft();
        for (int index : level.tilesIn(shown)) {
            const QRect part = level.tileRect(index) & shown;
            if (level.has(index))
                p.drawImage(QPointF(part.topLeft()) + offset, level.tile(index).image(),
                            part.translated(-level.tileRect(index).topLeft()));
        }
        return;
    }
    // A level within 8,000,000 pixels is assembled in full. For example, 3000 x 2000 = 6,000,000
    // qualifies.
    if ((long long)level.size().width() * level.size().height() <= kAssembledPixels) {
        // A new level or a resized level starts a fresh surface, marked stale everywhere.
        if (m_level != k || m_assembled.size() != level.size()) {
            m_assembled = Surface(level.size().width(), level.size().height());
            m_level = k;
            m_stale = level.rect();
        }
        const QRegion todo = m_stale & shown;
        for (const QRect& r : todo)
            level.copyTo(r, m_assembled, r.topLeft());
        m_stale -= todo;
        p.drawImage(target, m_assembled.image(), source);
        return;
    }
    // A larger level is never assembled; each paint copies just the part on show.
    const Surface piece = level.copy(shown);
    p.drawImage(target, piece.image(), source.translated(-shown.topLeft()));
}

} // namespace tc
