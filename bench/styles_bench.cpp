// A 6000 x 4000 layer with a drop shadow, an outer glow and a stroke: the first draw (every pass
// made), a redraw with the passes cached, and the same layer without styles; and feathering a
// 24 MP cut-out's edges by 15 pixels.
#include "bench_support.h"
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "imaging/compositing_tools.h"
#include "styles/layer_styles.h"
#include "styles/style_render.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tc;

// An opaque photograph in an ellipse: the layer is a cut-out, as styled layers usually are.
Surface cutOut()
{
    Surface s = bench::photoLike(bench::kBigW, bench::kBigH, 5);
    uint32_t* base = s.bits();
    const double cx = bench::kBigW / 2.0, cy = bench::kBigH / 2.0;
    for (int y = 0; y < bench::kBigH; ++y)
        for (int x = 0; x < bench::kBigW; ++x) {
            const double dx = (x + 0.5 - cx) / (cx - 20), dy = (y + 0.5 - cy) / (cy - 20);
            if (dx * dx + dy * dy > 1)
                base[size_t(y) * s.stride() + x] = 0;
        }
    return s;
}

struct Scene {
    EditorState state;
    Surface target;
    explicit Scene(bool styled)
    {
        registerLayerStyles();
        state.docW = bench::kBigW + 400;
        state.docH = bench::kBigH + 400;
        Layer l("Cut-out", 0, 0);
        l.canvas = cutOut();
        l.x = l.y = 200;
        if (styled) {
            LayerStyles s;
            s.outerGlow.enabled = true;
            s.stroke.enabled = true;
            l.styles = std::make_shared<const LayerStyles>(s);
        }
        state.layers = {l};
        target = Surface(state.docW, state.docH);
    }
    void draw()
    {
        target.fill(0);
        Canvas2D c(target);
        _drawLayers(state, c, false);
        benchmark::DoNotOptimize(target.constBits());
    }
};

void BM_UnstyledRedraw(benchmark::State& st)
{
    Scene scene(false);
    for (auto _ : st)
        scene.draw();
}
BENCHMARK(BM_UnstyledRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StyledFirstDraw(benchmark::State& st)
{
    Scene scene(true);
    for (auto _ : st) {
        scene.state._styleCache.reset();
        scene.draw();
    }
}
BENCHMARK(BM_StyledFirstDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StyledWarmRedraw(benchmark::State& st)
{
    Scene scene(true);
    scene.draw();
    for (auto _ : st)
        scene.draw();
}
BENCHMARK(BM_StyledWarmRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FeatherEdges15(benchmark::State& st)
{
    const Surface source = cutOut();
    for (auto _ : st) {
        Surface s = source;
        featherEdges(s, 15);
        benchmark::DoNotOptimize(s.constBits());
    }
}
BENCHMARK(BM_FeatherEdges15)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
