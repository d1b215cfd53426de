// Adjustment layers in the document view: ten 6000 x 4000 layers under two adjustment layers
// (brightness/contrast and hue/saturation) in a 1400 x 900 view. Each figure is one display
// frame after a pan of 40 view pixels (the composite of the newly shown area, adjustments
// included, plus the repaint), at fit and at 100 %. Goal: under 16 ms.
// And one smart-filter stack render (blur, then hue/saturation) of one 6000 x 4000 layer, which
// runs on a worker.
#include "bench_support.h"
#include "view_support.h"
#include "core/document.h"
#include "imaging/adjustment_layers.h"
#include "imaging/smart_filters.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

using namespace tc;

struct Fixture {
    EditorState state;
    CanvasView* view = nullptr;
    bench::ViewHooks hooks{view};
    Fixture()
    {
        registerAdjustmentLayers();
        setHooks(state, &hooks);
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
        view = new CanvasView(state);
        view->resize(1400, 900);
    }
    static Fixture& get()
    {
        static Fixture f;
        return f;
    }
    void paint() { bench::paintFrame(state, *view); }
};

void panAndPaint(benchmark::State& st, double zoom)
{
    Fixture& f = Fixture::get();
    f.state.zoom = zoom > 0 ? zoom : std::min((1400.0 - 40) / f.state.docW, (900.0 - 40) / f.state.docH);
    f.state.panX = f.state.panY = 0;
    updateTransform(f.state);
    f.paint();
    // Each pan shows a strip never drawn before (at 100 %), or one drawn at fit.
    int i = 0;
    for (auto _ : st) {
        f.state.panX += zoom > 0 ? -40 : (i++ % 2 ? 40 : -40);
        updateTransform(f.state);
        f.paint();
    }
}

void BM_PanWithTwoAdjustmentsAtFit(benchmark::State& st) { panAndPaint(st, 0); }
void BM_PanWithTwoAdjustmentsAt100(benchmark::State& st) { panAndPaint(st, 1); }
BENCHMARK(BM_PanWithTwoAdjustmentsAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PanWithTwoAdjustmentsAt100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

void BM_SmartFilterStackRender(benchmark::State& st)
{
    const Surface original = bench::photoLike(bench::kBigW, bench::kBigH, 7, 255);
    const std::vector<NDFilter> filters = {NDFilter{1, "blur", "Gaussian Blur", {{"radius", 5}}, true},
                                           NDFilter{2, "huesat", "Hue/Saturation", {{"hue", 30}, {"saturation", 0}, {"lightness", 0}}, true}};
    for (auto _ : st)
        benchmark::DoNotOptimize(renderNDFilters(original, filters));
}
BENCHMARK(BM_SmartFilterStackRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QApplication>(argc, argv);
}
