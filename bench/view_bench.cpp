// Repainting the document view of a ten-layer 6000 x 4000 document in a 1400 x 900 view after a
// pan and after a zoom step, at fit and at 400 %. The pictures are composited once beforehand,
// as they are after the document is opened; the figures are what one display frame costs.
// Also the layers panel of a hundred-layer document: a rebuild and repaint with thumbnails
// cached, and one after a layer's pixels changed.
#include "bench_support.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "ui/canvas_view.h"
#include "ui/command_registry.h"
#include "ui/layers_panel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

namespace {

using namespace tc;

struct Fixture {
    EditorState state;
    CanvasView* view = nullptr;
    Fixture()
    {
        const CompositeOp modes[] = {CompositeOp::SourceOver, CompositeOp::Multiply, CompositeOp::Screen,
                                     CompositeOp::Overlay,    CompositeOp::SourceOver, CompositeOp::SoftLight,
                                     CompositeOp::Darken,     CompositeOp::SourceOver, CompositeOp::Lighten,
                                     CompositeOp::SourceOver};
        std::vector<Layer> layers;
        for (int i = 0; i < 10; ++i) {
            Layer l("Layer", 0, 0);
            l.canvas = bench::photoLike(bench::kBigW, bench::kBigH, uint32_t(i + 1), 230);
            l.blendMode = modes[i];
            l.opacity = i % 3 == 0 ? 1.0 : 0.7;
            layers.push_back(std::move(l));
        }
        replaceDocument(state, DocumentReplacement{bench::kBigW, bench::kBigH, std::move(layers), 0, true, "New Document"});
        view = new CanvasView(state);
        view->resize(1400, 900);
    }
    static Fixture& get()
    {
        static Fixture f;
        return f;
    }
    void fit()
    {
        state.zoom = std::min((1400.0 - 40) / state.docW, (900.0 - 40) / state.docH);
        state.panX = state.panY = 0;
    }
};

void paintOnce(Fixture& f)
{
    static QPixmap frame(1400, 900);
    f.view->render(&frame);
}

void panAndPaint(benchmark::State& st, double zoom)
{
    Fixture& f = Fixture::get();
    if (zoom == 0)
        f.fit();
    else
        f.state.zoom = zoom;
    f.view->viewChanged();
    paintOnce(f); // brings the reduced pictures up to date once
    int i = 0;
    for (auto _ : st) {
        f.state.panX += (i++ % 2) ? 40 : -40;
        f.view->viewChanged();
        paintOnce(f);
    }
}

void zoomAndPaint(benchmark::State& st, double zoom)
{
    Fixture& f = Fixture::get();
    const double base = zoom == 0 ? std::min((1400.0 - 40) / f.state.docW, (900.0 - 40) / f.state.docH) : zoom;
    f.state.zoom = base;
    f.state.panX = f.state.panY = 0;
    f.view->viewChanged();
    paintOnce(f);
    f.state.zoom = base * 1.25;
    f.view->viewChanged();
    paintOnce(f);
    int i = 0;
    for (auto _ : st) {
        f.state.zoom = (i++ % 2) ? base * 1.25 : base;
        f.view->viewChanged();
        paintOnce(f);
    }
}

void BM_PanRepaintAtFit(benchmark::State& st) { panAndPaint(st, 0); }
void BM_PanRepaintAt400(benchmark::State& st) { panAndPaint(st, 4); }
void BM_ZoomStepRepaintAtFit(benchmark::State& st) { zoomAndPaint(st, 0); }
void BM_ZoomStepRepaintAt400(benchmark::State& st) { zoomAndPaint(st, 4); }
BENCHMARK(BM_PanRepaintAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PanRepaintAt400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomStepRepaintAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomStepRepaintAt400)->Unit(benchmark::kMillisecond)->UseRealTime();

struct PanelFixture {
    EditorState state;
    CommandRegistry commands;
    LayersPanel* panel = nullptr;
    PanelFixture()
    {
        std::vector<Layer> layers;
        for (int i = 0; i < 100; ++i) {
            Layer l(QString("Layer %1").arg(i), 0, 0);
            l.canvas = bench::photoLike(1500, 1000, uint32_t(i + 1), 255);
            layers.push_back(std::move(l));
        }
        replaceDocument(state, DocumentReplacement{1500, 1000, std::move(layers), 0, true, "New Document"});
        panel = new LayersPanel(state, commands);
        panel->resize(280, 600);
        panel->rebuild();
        render();
    }
    void render()
    {
        static QPixmap frame(280, 600);
        panel->render(&frame);
    }
};

void BM_LayersPanelRebuild100(benchmark::State& st)
{
    static PanelFixture f;
    for (auto _ : st) {
        f.panel->rebuild();
        f.render();
    }
}
BENCHMARK(BM_LayersPanelRebuild100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayersPanelRebuild100OneChanged(benchmark::State& st)
{
    static PanelFixture f;
    int i = 0;
    for (auto _ : st) {
        f.state.layers[0].canvas.fill(0xff000000u | uint32_t(i++));
        f.panel->rebuild();
        f.render();
    }
}
BENCHMARK(BM_LayersPanelRebuild100OneChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QApplication>(argc, argv);
}
