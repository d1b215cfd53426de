#pragma once

#include "core/surface.h"

#include <QRegion>

#include <vector>

namespace tc {

struct EditorState;

// Reduced-resolution copies of the composited document for zoomed-out views: level k holds one
// pixel per 2^k x 2^k document pixels, each the average of the four below it. Levels are
// refreshed lazily, only where they went stale and only where the view looks.
class CompositePyramid {
public:
    // Everything stale after a size change; otherwise the given document rectangle.
    void invalidate(QRect docRect);
    void reset();
    // Level k (0 is the document-resolution composite), fresh within the document rectangle.
    const Surface& level(EditorState& state, int k, QRect docRect);

private:
    std::vector<Surface> m_levels; // m_levels[k - 1] is level k
    std::vector<QRegion> m_stale;  // per level, in document pixels
    QSize m_docSize;
};

// The level whose resolution is the least that still covers `devicePerDoc` device pixels per
// document pixel.
int pyramidLevelFor(double devicePerDoc);

} // namespace tc
