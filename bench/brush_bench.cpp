// Painting speed: a drag step of a size-100 brush should cost the same on a 6000 x 4000 layer as
// on a 600 x 400 one, since only the rectangle a dab touches is merged and redrawn.
#include "bench_support.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

using namespace tc;

// A document of one photograph-like paint layer (named so brushes paint on it directly).
void makeDocument(EditorState& state, int w, int h)
{
    Layer layer("Paint 1", 0, 0);
    layer.canvas = bench::photoLike(w, h, 7);
    replaceDocument(state, DocumentReplacement{w, h, {std::move(layer)}, 0, true, "New Document"});
}

PointerEvent at(double x, double y)
{
    PointerEvent e;
    e.docX = x;
    e.docY = y;
    return e;
}

// One drag event per iteration, 8 document pixels apart (the soft brush's dab spacing at size
// 100), zigzagging over the same 500 x 300 area whatever the document size.
void BM_BrushDragStep(benchmark::State& st)
{
    const int w = int(st.range(0)), h = int(st.range(1)), hardness = int(st.range(2));
    EditorState state;
    makeDocument(state, w, h);
    ToolController tools(state);
    tools.setTool("brush");
    setBrushPreset(state, 100, 100, hardness);
    double x = 50, y = 50, dir = 8;
    tools.press(at(x, y));
    for (auto _ : st) {
        x += dir;
        if (x > 550 || x < 50) {
            dir = -dir;
            y = y >= 350 ? 50 : y + 25;
        }
        tools.move(at(x, y));
    }
    tools.release(at(x, y));
}
BENCHMARK(BM_BrushDragStep)
    ->ArgNames({"w", "h", "hardness"})
    ->Args({600, 400, 20})
    ->Args({bench::kBigW, bench::kBigH, 20})
    ->Args({600, 400, 100})
    ->Args({bench::kBigW, bench::kBigH, 100})
    ->Unit(benchmark::kMicrosecond);

// The press of a stroke: the first dab, plus the one copy of the layer's pixels a stroke pays
// when the layer shares them with the history entry recorded by the previous stroke.
void BM_BrushPress(benchmark::State& st)
{
    const int w = int(st.range(0)), h = int(st.range(1));
    EditorState state;
    makeDocument(state, w, h);
    ToolController tools(state);
    tools.setTool("brush");
    setBrushPreset(state, 100, 100, 100);
    for (auto _ : st) {
        tools.press(at(300, 200));
        st.PauseTiming();
        tools.release(at(300, 200));
        st.ResumeTiming();
    }
}
BENCHMARK(BM_BrushPress)
    ->ArgNames({"w", "h"})
    ->Args({600, 400})
    ->Args({bench::kBigW, bench::kBigH})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QGuiApplication>(argc, argv);
}
