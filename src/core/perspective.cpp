/*
 * Projects a layer's corners through skew, three rotations and a perspective divide, then applies
 * the resulting warp to the active layer on a background task. projectCorners gives the quad.
 * perspectiveWarp places the quad around the layer's centre, checks the pixel budget and picks the
 * mesh density. apply3DTransform hands copies to the worker, and its finish step writes the result
 * back, composites and records history.
 */
#include "core/perspective.h"

#include "core/background_task.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/memory_budget.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace tc {
namespace {

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

} // namespace

ProjectedQuad projectCorners(double w, double h, const PerspectiveParams& p)
{
    const double rx = radians(p.rotateX), ry = radians(p.rotateY), rz = radians(p.rotateZ);
    const double tx = std::tan(radians(p.skewX)), ty = std::tan(radians(p.skewY));
    const QPointF plain[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    ProjectedQuad out;
    for (int i = 0; i < 4; ++i) {
        const double x = plain[i].x(), y = plain[i].y(), z = 0;
        // Skew comes first: each coordinate shifts by the other times the tangent, so skewX 45
        // moves the corner (w/2, h/2) to x = w/2 + h/2.
        const double xs = x + y * tx, ys = y + x * ty;
        const double y1 = ys * std::cos(rx) - z * std::sin(rx), z1 = ys * std::sin(rx) + z * std::cos(rx);
        const double x2 = xs * std::cos(ry) + z1 * std::sin(ry), z2 = -xs * std::sin(ry) + z1 * std::cos(ry);
        const double x3 = x2 * std::cos(rz) - y1 * std::sin(rz), y3 = x2 * std::sin(rz) + y1 * std::cos(rz);
        // With perspective 800, a corner is flagged once z2 <= -720. The division below still
        // runs; the flag is what makes callers refuse.
        if (p.perspective + z2 <= 0.1 * p.perspective)
            out.behindViewer = true;
        // A corner at z2 = 0 keeps its size (k = 1), while z2 = 800 at perspective 800 halves its
        // distance from the centre.
        const double k = p.perspective / (p.perspective + z2);
        out.corners[size_t(i)] = QPointF(x3 * k, y3 * k);
    }
    return out;
}

Result<LayerWarp> perspectiveWarp(const Layer& layer, const PerspectiveParams& params)
{
    const double w = layer.width(), h = layer.height();
    const ProjectedQuad quad = projectCorners(w, h, params);
    if (quad.behindViewer)
        return Error{"Transform too extreme \u2014 increase Perspective"};
    const QPointF centre(layer.x + w / 2, layer.y + h / 2);
    LayerWarp warp;
    for (size_t i = 0; i < 4; ++i)
        warp.mesh.corners[i] = quad.corners[i] + centre;
    const QRectF b = warp.mesh.bounds();
    // Rounding noise in the trigonometry must not widen the output by a pixel.
    const auto down = [](double v) { return std::floor(v + 1e-6); };
    const auto up = [](double v) { return std::ceil(v - 1e-6); };
    const double x0 = down(b.left()), y0 = down(b.top());
    const double bw = std::max(10.0, up(b.right()) - x0), bh = std::max(10.0, up(b.bottom()) - y0);
    // The last argument is 2 when the mask must be warped along with the canvas.
    if (const auto refusal = pixelBudgetRefusal(bw, bh, layer.mask ? 2 : 1))
        return Error{refusal->toStdString()};
    warp.box = QRect(int(x0), int(y0), int(bw), int(bh));
    // A 1200 x 600 output gets lround(1200 / 30) = 40 cells, and a 450-pixel output gets the
    // minimum of 20.
    warp.mesh.cells = std::max(20, int(std::lround(std::max(bw, bh) / 30)));
    return warp;
}

void apply3DTransform(EditorState& state, const PerspectiveParams& params)
{
    Layer* layer = getActiveLayer(state);
    if (!layer || !layer->isPixelLayer())
        return;
    Result<LayerWarp> warp = perspectiveWarp(*layer, params);
    if (!warp) {
        toast(state, QString::fromStdString(warp.error().message));
        return;
    }
    // The worker resamples copies; the result lands on the layer if it is still there.
    struct Job {
        LayerId id;
        Surface canvas;
        std::optional<Surface> mask;
        LayerWarp warp;
        Layer result;
    };
    // The job holds its own canvas and mask, so the worker's input does not depend on the layer
    // while the task runs.
    auto job = std::make_shared<Job>(Job{layer->id, layer->canvas, layer->mask, *warp, Layer()});
    BackgroundTask task;
    task.label = "Applying 3D transform\u2026";
    task.cancellable = false;
    task.work = [job](TaskProgress&) { applyLayerWarp(job->result, job->canvas, job->mask, job->warp); };
    task.finish = [&state, job] {
        // The layer is found again by id because it may have been removed or reordered while the
        // worker ran; if it is gone, nothing is applied or recorded.
        const int i = layerIndexOf(state, job->id);
        if (i < 0)
            return;
        Layer& l = state.layers[size_t(i)];
        l.canvas = job->result.canvas;
        // The mask is taken from the result only when the job started with one.
        if (job->mask)
            l.mask = job->result.mask;
        l.x = job->result.x;
        l.y = job->result.y;
        composite(state);
        pushHistory(state, "3D Transform");
        toast(state, "3D transform applied");
    };
    runTask(state, std::move(task));
}

} // namespace tc
