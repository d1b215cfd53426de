// The document view of a ten-layer 6000 x 4000 document in a 1400 x 900 view, each figure one
// display frame (the composite the frame needs plus the repaint):
// - a pan, at fit and at 400 %, with the picture composited beforehand;
// - a zoom step, at fit and at 400 %, right after the picture changed (an edit, then a zoom):
//   the step draws what its level and area need, not a level built beforehand;
// - zooming past 200 % and back, with the render-scale changes that follow;
// - undo of a brush stroke.
// And the layers panel of a hundred 6000 x 4000 layers: a rebuild and repaint with thumbnails
// cached, and one after a layer's pixels changed.
#include "bench_support.h"
#include "view_support.h"
#include "core/document.h"
#include "core/history.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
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
    bench::ViewHooks hooks{view};
    Fixture()
    {
        setHooks(state, &hooks);
        const CompositeOp modes[] = {CompositeOp::SourceOver, CompositeOp::Multiply, CompositeOp::Screen,
                                     CompositeOp::Overlay,    CompositeOp::SourceOver, CompositeOp::SoftLight,
                                     CompositeOp::Darken,     CompositeOp::SourceOver, CompositeOp::Lighten,
                                     CompositeOp::SourceOver};
        std::vector<Layer> layers;
        for (int i = 0; i < 10; ++i) {
            Layer l(i == 0 ? "Paint" : "Layer", 0, 0);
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
    double fitZoom() const { return std::min((1400.0 - 40) / state.docW, (900.0 - 40) / state.docH); }
    void setView(double zoom)
    {
        state.zoom = zoom;
        state.panX = state.panY = 0;
        updateTransform(state);
    }
    void paint() { bench::paintFrame(state, *view); }
    // The whole picture changed, as after an edit of every layer or a change of the stack.
    void pictureChanged()
    {
        composite(state);
        _doComposite(state);
    }
};

void panAndPaint(benchmark::State& st, double zoom)
{
    Fixture& f = Fixture::get();
    f.setView(zoom == 0 ? f.fitZoom() : zoom);
    f.paint(); // the picture up to date once
    int i = 0;
    for (auto _ : st) {
        f.state.panX += (i++ % 2) ? 40 : -40;
        updateTransform(f.state);
        f.paint();
    }
}

void zoomAfterAChange(benchmark::State& st, double zoom)
{
    Fixture& f = Fixture::get();
    const double base = zoom == 0 ? f.fitZoom() : zoom;
    for (auto _ : st) {
        st.PauseTiming();
        f.pictureChanged();
        f.setView(base);
        f.paint();
        st.ResumeTiming();
        f.setView(base * 1.25);
        f.paint();
    }
}

void BM_PanRepaintAtFit(benchmark::State& st) { panAndPaint(st, 0); }
void BM_PanRepaintAt400(benchmark::State& st) { panAndPaint(st, 4); }
void BM_ZoomStepAfterAChangeAtFit(benchmark::State& st) { zoomAfterAChange(st, 0); }
void BM_ZoomStepAfterAChangeAt400(benchmark::State& st) { zoomAfterAChange(st, 4); }
BENCHMARK(BM_PanRepaintAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PanRepaintAt400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomStepAfterAChangeAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomStepAfterAChangeAt400)->Unit(benchmark::kMillisecond)->UseRealTime();

// From fit to 250 % and back, each view painted, each render-scale timer run when due.
void BM_ZoomPast200AndBack(benchmark::State& st)
{
    Fixture& f = Fixture::get();
    f.setView(f.fitZoom());
    f.paint();
    for (auto _ : st) {
        for (double zoom : {2.5, f.fitZoom()}) {
            f.setView(zoom);
            f.paint();
            onRenderScaleTimer(f.state);
            f.paint();
        }
    }
}
BENCHMARK(BM_ZoomPast200AndBack)->Unit(benchmark::kMillisecond)->UseRealTime();

PointerEvent at(double x, double y)
{
    PointerEvent e;
    e.docX = x;
    e.docY = y;
    return e;
}

// Undo of a short brush stroke on the top layer, at fit, with its frame.
void BM_UndoABrushStroke(benchmark::State& st)
{
    Fixture& f = Fixture::get();
    f.setView(f.fitZoom());
    f.paint();
    ToolController tools(f.state);
    tools.setTool("brush");
    setBrushPreset(f.state, 60, 100, 100);
    f.state.activeLayerIdx = 0;
    int i = 0;
    for (auto _ : st) {
        st.PauseTiming();
        const double x = 500 + (i * 397) % 5000, y = 500 + (i * 211) % 3000;
        ++i;
        tools.press(at(x, y));
        for (int k = 1; k <= 10; ++k)
            tools.move(at(x + 10 * k, y + 4 * k));
        tools.release(at(x + 100, y + 40));
        f.paint();
        st.ResumeTiming();
        undo(f.state);
        f.paint();
    }
}
BENCHMARK(BM_UndoABrushStroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// A hundred layers of 6000 x 4000 pixels, all sharing one buffer so that they fit in memory;
// thumbnails are drawn per layer all the same.
struct PanelFixture {
    EditorState state;
    CommandRegistry commands;
    LayersPanel* panel = nullptr;
    PanelFixture()
    {
        const Surface pixels = bench::photoLike(bench::kBigW, bench::kBigH, 3, 255);
        std::vector<Layer> layers;
        for (int i = 0; i < 100; ++i) {
            Layer l(QString("Layer %1").arg(i), 0, 0);
            l.canvas = pixels;
            layers.push_back(std::move(l));
        }
        replaceDocument(state, DocumentReplacement{bench::kBigW, bench::kBigH, std::move(layers), 0, true, "New Document"});
        state.layers[0].canvas.detach(); // its own pixels, written in the loop below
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
        f.state.layers[0].canvas.row(i % 100)[0] = 0xff000000u | uint32_t(i); // a new content
        ++i;
        f.panel->rebuild();
        f.render();
    }
}
BENCHMARK(BM_LayersPanelRebuild100OneChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QApplication>(argc, argv);
}
