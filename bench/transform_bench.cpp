// Rotating a 6000 x 4000 layer with the move tool, shown in a 1400 x 900 view at fit: the
// interface thread's work for one pointer move (the tool's step, the coalesced redraw and the
// view's repaint of what it shows). And the two resamplings a release or Apply makes on the same
// layer: a free rotation of 30 degrees and a 3D transform (CPU time there is the whole process's,
// every thread's share of the resampling).
#include "bench_support.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/perspective.h"
#include "tools/tool_controller.h"
#include "ui/canvas_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include <cmath>

namespace {

using namespace tc;

Surface& bigLayer()
{
    static Surface s = bench::photoLike(bench::kBigW, bench::kBigH, 3, 255);
    return s;
}

void BM_RotateDragPointerMove(benchmark::State& st)
{
    EditorState state;
    std::vector<Layer> layers;
    Layer top("Photo", 0, 0), back("Paper", 0, 0);
    top.canvas = bigLayer();
    back.canvas = bench::photoLike(bench::kBigW, bench::kBigH, 7, 255);
    layers.push_back(std::move(top));
    layers.push_back(std::move(back));
    replaceDocument(state, DocumentReplacement{bench::kBigW, bench::kBigH, std::move(layers), 0, true, "New Document"});
    CanvasView view(state);
    view.resize(1400, 900);
    state.zoom = std::min((1400.0 - 40) / state.docW, (900.0 - 40) / state.docH);
    QPixmap frame(1400, 900);
    view.render(&frame);
    ToolController tools(state);
    // The rotation zone just outside the top-left handle.
    const double r = 14 / state.zoom;
    PointerEvent e;
    e.docX = 2 + r, e.docY = 2 + r;
    tools.press(e);
    const QPointF c(bench::kBigW / 2.0, bench::kBigH / 2.0);
    const double a0 = std::atan2(e.docY - c.y(), e.docX - c.x()), radius = std::hypot(e.docX - c.x(), e.docY - c.y());
    int i = 0;
    for (auto _ : st) {
        const double a = a0 + 0.01 * (++i % 60);
        e.docX = c.x() + radius * std::cos(a);
        e.docY = c.y() + radius * std::sin(a);
        tools.move(e);
        _doComposite(state);
        view.render(&frame);
    }
    tools.release(e);
}
BENCHMARK(BM_RotateDragPointerMove)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyFreeRotation(benchmark::State& st)
{
    const double w = bench::kBigW, h = bench::kBigH, a = 30 * M_PI / 180;
    const int nw = int(std::ceil(w * std::cos(a) + h * std::sin(a))), nh = int(std::ceil(w * std::sin(a) + h * std::cos(a)));
    LayerWarp warp;
    warp.box = QRect(0, 0, nw, nh);
    warp.affine = QTransform::fromTranslate(-w / 2, -h / 2) * QTransform().rotate(30) * QTransform::fromTranslate(nw / 2.0, nh / 2.0);
    const Surface& source = bigLayer();
    for (auto _ : st)
        benchmark::DoNotOptimize(warp.render(source));
}
BENCHMARK(BM_ApplyFreeRotation)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_Apply3DTransform(benchmark::State& st)
{
    Layer layer("Photo", 0, 0);
    layer.canvas = bigLayer();
    PerspectiveParams p;
    p.rotateX = 20;
    p.rotateY = -25;
    p.rotateZ = 10;
    p.perspective = 8000;
    const Result<LayerWarp> warp = perspectiveWarp(layer, p);
    if (!warp) {
        st.SkipWithError(warp.error().message.c_str());
        return;
    }
    for (auto _ : st)
        benchmark::DoNotOptimize(warp->render(layer.canvas));
}
BENCHMARK(BM_Apply3DTransform)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QApplication>(argc, argv);
}
