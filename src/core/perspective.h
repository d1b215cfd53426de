#pragma once

#include "core/layer_warp.h"
#include "core/result.h"

#include <QPointF>

#include <array>

namespace tc {

struct EditorState;

// The perspective / 3D transform's six controls: angles in degrees, distances in pixels.
struct PerspectiveParams {
    double rotateX = 0;       // tilt, -60..60
    double rotateY = 0;       // turn, -60..60
    double rotateZ = 0;       // spin, -180..180
    double perspective = 800; // 100..2000
    double skewX = 0;         // -45..45
    double skewY = 0;         // -45..45

    bool operator==(const PerspectiveParams&) const = default;
};

// A w x h surface's corners TL, TR, BR, BL skewed, turned about X, Y and Z and projected, with
// the projection's origin at the surface's centre. A corner at perspective + z <= 0.1 x
// perspective is at or behind the viewer, where the projection runs away or flips; the result
// then marks it.
struct ProjectedQuad {
    std::array<QPointF, 4> corners;
    bool behindViewer = false;
};
ProjectedQuad projectCorners(double w, double h, const PerspectiveParams& params);

// The warp that applying `params` to `layer` makes: the projection's origin stays at the
// layer's centre, the output spans the projected corners (at least 10 x 10) and the mesh has one
// cell per 30 output pixels, at least 20 a side. Refused, with the words to show, when a
// corner is behind the viewer or the output passes the surface limit or the memory budget.
Result<LayerWarp> perspectiveWarp(const Layer& layer, const PerspectiveParams& params);

// Applies `params` to the active layer (its mask follows) off the interface thread, records
// "3D Transform" and shows "3D transform applied"; a refusal is shown instead and changes nothing.
void apply3DTransform(EditorState& state, const PerspectiveParams& params);

} // namespace tc
