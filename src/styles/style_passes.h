#pragma once

#include "core/surface.h"
#include "styles/alpha_plane.h"
#include "styles/layer_styles.h"

#include <QPoint>

#include <map>
#include <string>
#include <vector>

namespace tc {

// The coverage planes of the passes, each remembered with the parameters it was made from, so
// a change of one style recomputes only its own plane. Belongs to one source picture.
struct StylePlaneCache {
    struct Entry {
        std::vector<double> params;
        AlphaPlane plane;
    };
    QRect region; // the planes' rectangle; planes of another rectangle are dropped
    std::map<std::string, Entry> planes;
    size_t bytes() const;
};

// What a styled layer draws besides its own pixels, in the source picture's coordinates,
// premultiplied and with every style's opacity already in:
// - `under`: outer glow, then drop shadow, then an outside stroke (at the layer's opacity),
//   to be drawn source-over before the layer;
// - `gradient`: the gradient overlay when its blend is not Normal, drawn after the layer with
//   alpha `gradientAlpha` and operator `gradientOp`;
// - `over`: a Normal gradient overlay, the pattern overlay, the inner shadow, the inner glow,
//   the bevel and a centred or inside stroke, drawn source-over last.
// Each is null when nothing of it is enabled; `at` is its top-left.
struct StylePasses {
    Surface under, gradient, over;
    QPoint underAt, gradientAt, overAt;
    double gradientAlpha = 1;
    CompositeOp gradientOp = CompositeOp::SourceOver;
    size_t bytes() const;
};

// Computes the passes of `styles` for `source`; `layerOpacity` (0..1) is the stroke's alpha.
// `cache` keeps the planes for the next call with the same source.
StylePasses buildStylePasses(const Surface& source, const LayerStyles& styles, double layerOpacity, StylePlaneCache& cache);

// The pattern overlay's coverage at pixel (x, y) of a w x h source picture for cell size
// `scale` (at least 2), 0..1. Noise is a grey level per position, hashed with a fixed seed so
// that every redraw and every export draws the same: it is returned through `grey`.
double patternCoverage(PatternType type, double scale, int x, int y, int w, int h, int* grey);

} // namespace tc
