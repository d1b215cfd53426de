/*
 * Builds and caches averaged reductions of the composited document, one surface per level, each
 * made from the level below by 2 x 2 averaging. level() adds missing levels on demand and keeps a
 * stale region per level in document pixels. It refreshes the level below only over the part the
 * caller asks for, recursing down to the full composite. A change of document size drops every
 * level, and invalidate marks a rectangle stale on all built levels.
 */
#include "ui/composite_pyramid.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/parallel.h"
#include "core/simd.h"

#include <cmath>

namespace tc {

int pyramidLevelFor(double devicePerDoc)
{
    // At half a device pixel per document pixel or more, the full composite is used. For example,
    // 0.2 gives log2(5) ≈ 2.32, floored to level 2, one pixel per 4 x 4.
    if (devicePerDoc >= 0.5)
        return 0;
    return std::max(0, int(std::floor(std::log2(1.0 / devicePerDoc))));
}

void CompositePyramid::reset()
{
    m_levels.clear();
    m_stale.clear();
    m_docSize = QSize();
}

void CompositePyramid::invalidate(QRect docRect)
{
    // Levels not built yet need nothing here, because each starts fully stale when it is created.
    for (QRegion& r : m_stale)
        r |= docRect;
}

namespace {

// Level pixel rectangle covering a document rectangle.
QRect levelRect(QRect doc, int k)
{
    const int s = 1 << k;
    const int x0 = doc.left() / s, y0 = doc.top() / s;
    // Right and bottom edges round up. For example, document x 5..9 at k = 1 gives x0 = 2 and x1 =
    // (9 + 2) / 2 = 5, so level pixels 2..4.
    const int x1 = (doc.right() + s) / s, y1 = (doc.bottom() + s) / s;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// Averages 2 x 2 blocks of `from` into `to` over the rectangle `r` of `to`.
void reduce(const Surface& from, Surface& to, QRect r)
{
    r &= to.rect();
    if (r.isEmpty())
        return;
    uint32_t* base = to.bits(r);
    const int stride = to.stride();
    const int fw = from.width(), fh = from.height();
    parallelFor(r.top(), r.bottom() + 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // Clamping to the last source row, and likewise the last column, handles odd source
            // sizes: the final level pixel then averages a repeated edge pixel.
            const int sy0 = 2 * y, sy1 = std::min(2 * y + 1, fh - 1);
            const uint32_t* a = from.row(sy0);
            const uint32_t* b = from.row(sy1);
            uint32_t* out = base + size_t(y) * stride;
            for (int x = r.left(); x <= r.right(); ++x) {
                const int sx0 = 2 * x, sx1 = std::min(2 * x + 1, fw - 1);
                const uint32_t p[4] = {a[sx0], a[sx1], b[sx0], b[sx1]};
                uint32_t v = 0;
                for (int c = 0; c < 32; c += 8) {
                    const uint32_t sum = ((p[0] >> c) & 0xff) + ((p[1] >> c) & 0xff) + ((p[2] >> c) & 0xff) + ((p[3] >> c) & 0xff);
                    // Adding 2 before the shift by 2 rounds each 8-bit channel's average of four
                    // to the nearest value.
                    v |= ((sum + 2) >> 2) << c;
                }
                out[x] = v;
            }
        }
    }, 16);
}

} // namespace

const Surface& CompositePyramid::level(EditorState& state, int k, QRect docRect)
{
    const QRect doc(0, 0, state.docW, state.docH);
    docRect &= doc;
    if (k <= 0)
        return mainComposite(state, docRect);
    if (m_docSize != doc.size()) {
        reset();
        m_docSize = doc.size();
    }
    while (int(m_levels.size()) < k) {
        const int lk = int(m_levels.size()) + 1;
        const int s = 1 << lk;
        // Sizes round up, so a 5-pixel-wide document gives 3 pixels at level 1 and 2 at level 2.
        m_levels.emplace_back((state.docW + s - 1) / s, (state.docH + s - 1) / s);
        m_stale.emplace_back(doc);
    }
    // Align to this level's blocks so the level below is asked for whole blocks.
    const int s = 1 << k;
    const QRect lr = levelRect(docRect, k);
    const QRect aligned = QRect(lr.left() * s, lr.top() * s, lr.width() * s, lr.height() * s) & doc;
    QRegion& stale = m_stale[k - 1];
    const QRegion todo = stale & aligned;
    if (todo.isEmpty())
        return m_levels[k - 1];
    // The level below is refreshed only over the bounding box of this level's stale part, not over
    // all of docRect.
    const Surface& below = level(state, k - 1, todo.boundingRect());
    for (const QRect& r : todo)
        reduce(below, m_levels[k - 1], levelRect(r, k));
    stale -= todo;
    return m_levels[k - 1];
}

} // namespace tc
