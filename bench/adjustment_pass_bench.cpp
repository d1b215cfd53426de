// The adjustment pass without the window: ten 6000 x 4000 layers under two adjustment layers
// (brightness/contrast and hue/saturation). Each figure is what a pan of 40 view pixels asks of
// the document's picture for a 1400 x 900 view (the newly shown area composited, adjustments
// included), at fit and at 100 %; and the pass alone over a 1400 x 900 region, against a copy of
// the same pixels. adjustment_bench measures the same pans with the view's repaint.
#include "bench_support.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "imaging/adjustment_layers.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstring>

namespace {

using namespace tc;

struct Fixture {
    EditorState state;
    Fixture()
    {
        registerAdjustmentLayers();
        std::vector<Layer> layers;
        for (int i = 0; i < 10; ++i) {
            Layer l("Layer", 0, 0);
            l.canvas = bench::photoLike(bench::kBigW, bench::kBigH, uint32_t(i + 1), 230);
            l.blendMode = i % 3 == 1 ? CompositeOp::Multiply : CompositeOp::SourceOver;
            l.opacity = i % 3 == 0 ? 1.0 : 0.7;
            layers.push_back(std::move(l));
        }
        replaceDocument(state, DocumentReplacement{bench::kBigW, bench::kBigH, std::move(layers), 0, true, "New Document"});
        addAdjLayer(state, "brightness");
        state.layers[0].adjParams = {{"brightness", 10}, {"contrast", 15}};
        addAdjLayer(state, "huesat");
        state.layers[0].adjParams = {{"hue", 20}, {"saturation", -30}, {"lightness", 5}};
    }
    static Fixture& get()
    {
        static Fixture f;
        return f;
    }
};

// The document rectangle a 1400 x 900 view shows at `zoom`, panned by `x` view pixels.
QRect shown(double zoom, int x)
{
    return QRectF(x / zoom, 0, 1400 / zoom, 900 / zoom).toAlignedRect() & QRect(0, 0, bench::kBigW, bench::kBigH);
}

void pan(benchmark::State& st, double zoom)
{
    Fixture& f = Fixture::get();
    const int level = CompositeCache::levelFor(zoom);
    f.state._mainCache.invalidate(QRegion(0, 0, bench::kBigW, bench::kBigH));
    int x = 0;
    mainComposite(f.state, shown(zoom, x), level);
    for (auto _ : st) {
        x += 40;
        if (shown(zoom, x).right() >= bench::kBigW - 1) {
            st.PauseTiming();
            x = 0;
            f.state._mainCache.invalidate(QRegion(0, 0, bench::kBigW, bench::kBigH));
            mainComposite(f.state, shown(zoom, x), level);
            st.ResumeTiming();
        }
        benchmark::DoNotOptimize(&mainComposite(f.state, shown(zoom, x), level));
    }
}

void BM_PanCompositeWithTwoAdjustmentsAtFit(benchmark::State& st) { pan(st, (1400.0 - 40) / bench::kBigW); }
void BM_PanCompositeWithTwoAdjustmentsAt100(benchmark::State& st) { pan(st, 1); }
BENCHMARK(BM_PanCompositeWithTwoAdjustmentsAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PanCompositeWithTwoAdjustmentsAt100)->Unit(benchmark::kMillisecond)->UseRealTime();

Surface region()
{
    return bench::photoLike(1400, 900, 5, 255);
}

void BM_AdjustmentPass1400x900(benchmark::State& st)
{
    registerAdjustmentLayers();
    Layer brightness, huesat;
    brightness.isAdjustment = huesat.isAdjustment = true;
    brightness.adjType = "brightness";
    brightness.adjParams = {{"brightness", 10}, {"contrast", 15}};
    huesat.adjType = "huesat";
    huesat.adjParams = {{"hue", 20}, {"saturation", -30}, {"lightness", 5}};
    Surface target = region();
    for (auto _ : st) {
        _applyAdjustment(target, brightness, target.rect());
        _applyAdjustment(target, huesat, target.rect());
    }
}
BENCHMARK(BM_AdjustmentPass1400x900)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memcpy1400x900(benchmark::State& st)
{
    const Surface from = region();
    Surface to(1400, 900);
    for (auto _ : st)
        std::memcpy(to.bits(), from.constBits(), from.byteCount());
}
BENCHMARK(BM_Memcpy1400x900)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QGuiApplication>(argc, argv);
}
