#pragma once

#include "core/surface.h"

#include <QRegion>

class QPainter;

namespace tc {

struct EditorState;

// Paints the composited picture into the view from the tiles of the cached picture: at 100 %
// tile by tile, else from one piece (tiles drawn one by one with smoothing would show their
// seams). A reduced level small enough is kept assembled, so panning over it copies nothing.
class PicturePainter {
public:
    // The picture changed inside this document rectangle.
    void invalidate(QRect docRect);
    void reset();
    // Paints the document rectangle `needed` from level k of the picture into `target` (view
    // coordinates).
    void paint(QPainter& p, EditorState& state, int k, QRect needed, const QRectF& target, bool smooth);

private:
    Surface m_assembled; // the whole of level m_level
    int m_level = -1;
    QRegion m_stale; // level pixels of m_assembled to be copied again
};

} // namespace tc
