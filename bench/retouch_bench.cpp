// Retouching and colour-selection speed: clone and heal dabs (size 100) should cost the same on a
// 6000 x 4000 photo as on a 600 x 400 one, since each reads one block of the cached composite;
// the magic wand's scanline fill over a 24 MP photo; one quick-selection step; a Content-Aware
// patch and Refine Edge's Edge Detection on large selections.
#include "bench_support.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "selection/color_select.h"
#include "selection/selection_refine.h"
#include "tools/color_select_tools.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

using namespace tc;

void makeDocument(EditorState& state, int w, int h)
{
    Layer layer("Background", 0, 0);
    layer.canvas = bench::photoLike(w, h, 7);
    replaceDocument(state, DocumentReplacement{w, h, {std::move(layer)}, 0, true, "New Document"});
}

PointerEvent at(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    PointerEvent e;
    e.docX = x;
    e.docY = y;
    e.modifiers = mods;
    return e;
}

// One drag event per iteration, 15 pixels apart (one dab at size 100), over the same area
// whatever the document size.
void BM_SourceDabStep(benchmark::State& st, const char* tool)
{
    const int w = int(st.range(0)), h = int(st.range(1));
    EditorState state;
    makeDocument(state, w, h);
    mainComposite(state); // the cache is warm in a running editor
    ToolController tools(state);
    tools.setTool(tool);
    setOptionValue(state, "opt-clone-size", 100);
    tools.press(at(100, 100, Qt::AltModifier));
    double x = 300, y = 150, dir = 15;
    tools.press(at(x, y));
    for (auto _ : st) {
        x += dir;
        if (x > 550 || x < 250) {
            dir = -dir;
            y = y >= 350 ? 150 : y + 20;
        }
        tools.move(at(x, y));
    }
    tools.release(at(x, y));
}
BENCHMARK_CAPTURE(BM_SourceDabStep, clone, "clone-stamp")
    ->ArgNames({"w", "h"})->Args({600, 400})->Args({bench::kBigW, bench::kBigH})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SourceDabStep, heal, "heal")
    ->ArgNames({"w", "h"})->Args({600, 400})->Args({bench::kBigW, bench::kBigH})->Unit(benchmark::kMicrosecond);

void BM_MagicWand(benchmark::State& st)
{
    EditorState state;
    makeDocument(state, bench::kBigW, bench::kBigH);
    for (auto _ : st)
        benchmark::DoNotOptimize(magicWandSelect(state, 3000, 2000));
    st.counters["selected_w"] = state.selection ? state.selection->w : 0;
}
BENCHMARK(BM_MagicWand)->Unit(benchmark::kMillisecond);

// One step of a quick-selection drag at Size 100 (the largest), moving along the photo.
void BM_QuickSelectStep(benchmark::State& st)
{
    EditorState state;
    makeDocument(state, bench::kBigW, bench::kBigH);
    mainComposite(state);
    double x = 1000;
    for (auto _ : st) {
        x = x > 5000 ? 1000 : x + 10;
        _quickSelectAt(state, x, 2000, 100, 10, QuickSelectMode::Add);
    }
}
BENCHMARK(BM_QuickSelectStep)->Unit(benchmark::kMicrosecond);

// A Content-Aware patch of a side x side selection dragged 1200 pixels across a 24 MP photo,
// undone after each run.
void BM_ContentAwarePatch(benchmark::State& st)
{
    const int side = int(st.range(0));
    EditorState state;
    makeDocument(state, bench::kBigW, bench::kBigH);
    ToolController tools(state);
    tools.setTool("patch");
    setOptionValue(state, "opt-patch-mode", 1);
    for (auto _ : st) {
        state.selection = Selection::of(Selection::Type::Ellipse, 2000, 1500, side, side);
        tools.press(at(2000, 1500));
        tools.release(at(3200, 1500));
        st.PauseTiming();
        undo(state);
        st.ResumeTiming();
    }
}
BENCHMARK(BM_ContentAwarePatch)->ArgName("side")->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// Edge Detection at its largest radius around an ellipse covering most of a 24 MP photo.
void BM_RefineEdgeDetection(benchmark::State& st)
{
    EditorState state;
    makeDocument(state, bench::kBigW, bench::kBigH);
    mainComposite(state);
    RefineEdgeSettings settings{0, 0, 0, RefineOutput::Selection};
    settings.edge = int(st.range(0));
    for (auto _ : st) {
        state.selection = Selection::of(Selection::Type::Ellipse, 500, 500, 5000, 3000);
        applyRefineEdge(state, settings);
    }
}
BENCHMARK(BM_RefineEdgeDetection)->ArgName("edge")->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QGuiApplication>(argc, argv);
}
