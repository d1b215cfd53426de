// Painting speed with the redraw each step causes: a drag step of a size-100 brush (the dab, the
// merge into the layer, the composite of what changed and the repaint of that part of a 1400 x
// 900 view at 100 %) should cost the same on a 6000 x 4000 layer as on a 600 x 400 one. And the
// press of a stroke, with its redraw: the first stroke after a recorded edit shares the layer
// with history.
#include "bench_support.h"
#include "view_support.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "ui/canvas_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

namespace {

using namespace tc;

// A document of one photograph-like paint layer (named so brushes paint on it directly), shown
// at 100 % centred on (300, 200), where the strokes go.
struct Painting {
    EditorState state;
    CanvasView* shown = nullptr;
    bench::ViewHooks hooks{shown};
    CanvasView view{state};
    ToolController tools{state};
    QPixmap frame{1400, 900};

    Painting(int w, int h)
    {
        shown = &view;
        setHooks(state, &hooks);
        Layer layer("Paint 1", 0, 0);
        layer.canvas = bench::photoLike(w, h, 7);
        replaceDocument(state, DocumentReplacement{w, h, {std::move(layer)}, 0, true, "New Document"});
        view.resize(1400, 900);
        state.zoom = 1;
        state.panX = w / 2.0 - 300;
        state.panY = h / 2.0 - 200;
        updateTransform(state);
        bench::paintFrame(state, view);
        tools.setTool("brush");
    }

    ~Painting() { setHooks(state, nullptr); }

    static PointerEvent at(double x, double y)
    {
        PointerEvent e;
        e.docX = x;
        e.docY = y;
        return e;
    }

    // The display frame after an event: the composite, then the repaint of the changed area.
    void redraw()
    {
        const QRect doc = state._pendingDirty.boundingRect();
        _doComposite(state);
        if (doc.isEmpty())
            return;
        const ViewGeometry v = view.view();
        const QRect screen = QRectF(v.docToScreen(doc.topLeft()), v.docToScreen(QPointF(doc.right() + 1, doc.bottom() + 1)))
                                 .toAlignedRect()
                                 .adjusted(-2, -2, 2, 2);
        view.render(&frame, screen.topLeft(), QRegion(screen));
    }
};

// One drag event per iteration, 8 document pixels apart (the soft brush's dab spacing at size
// 100), zigzagging over the same 500 x 300 area whatever the document size.
void BM_BrushDragStepAndRedraw(benchmark::State& st)
{
    const int w = int(st.range(0)), h = int(st.range(1)), hardness = int(st.range(2));
    Painting p(w, h);
    setBrushPreset(p.state, 100, 100, hardness);
    double x = 50, y = 50, dir = 8;
    p.tools.press(Painting::at(x, y));
    p.redraw();
    for (auto _ : st) {
        x += dir;
        if (x > 550 || x < 50) {
            dir = -dir;
            y = y >= 350 ? 50 : y + 25;
        }
        p.tools.move(Painting::at(x, y));
        p.redraw();
    }
    p.tools.release(Painting::at(x, y));
}
BENCHMARK(BM_BrushDragStepAndRedraw)
    ->ArgNames({"w", "h", "hardness"})
    ->Args({600, 400, 20})
    ->Args({bench::kBigW, bench::kBigH, 20})
    ->Args({600, 400, 100})
    ->Args({bench::kBigW, bench::kBigH, 100})
    ->Unit(benchmark::kMicrosecond);

// The press of a stroke and its redraw; the release (the history entry) is left out of the
// time, so each press finds the layer shared with the entry the previous stroke recorded.
void BM_BrushPressAndRedraw(benchmark::State& st)
{
    const int w = int(st.range(0)), h = int(st.range(1));
    Painting p(w, h);
    setBrushPreset(p.state, 100, 100, 100);
    int i = 0;
    for (auto _ : st) {
        const double x = 100 + (i % 5) * 100, y = 100 + (i / 5 % 3) * 100;
        ++i;
        p.tools.press(Painting::at(x, y));
        p.redraw();
        st.PauseTiming();
        p.tools.release(Painting::at(x, y));
        p.redraw();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_BrushPressAndRedraw)
    ->ArgNames({"w", "h"})
    ->Args({600, 400})
    ->Args({bench::kBigW, bench::kBigH})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QApplication>(argc, argv);
}
