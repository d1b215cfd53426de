// Selections on a 6000 x 4000 document: adding one ellipse to another (a mask is made), feathering
// the result by 10 pixels, and tracing the mask's outline for the marching ants.
#include "bench_support.h"
#include "core/editor_state.h"
#include "selection/coverage_mask.h"
#include "selection/selection_ops.h"
#include "selection/selection_outline.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tc;

Selection ellipse(double x, double y, double w, double h)
{
    return Selection::of(Selection::Type::Ellipse, x, y, w, h);
}

const Selection& first()
{
    static const Selection s = ellipse(400.5, 300.25, 3200, 2600);
    return s;
}

const Selection& second()
{
    static const Selection s = ellipse(2400.75, 1100.5, 3200, 2600);
    return s;
}

const Selection& unionOfBoth()
{
    static const Selection s =
        *combineSelection(first(), second(), SelectionMode::Add, bench::kBigW, bench::kBigH);
    return s;
}

void BM_AddTwoEllipses(benchmark::State& st)
{
    for (auto _ : st) {
        auto s = combineSelection(first(), second(), SelectionMode::Add, bench::kBigW, bench::kBigH);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_AddTwoEllipses)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SubtractEllipse(benchmark::State& st)
{
    for (auto _ : st) {
        auto s = combineSelection(unionOfBoth(), ellipse(1500, 1200, 2000, 1500), SelectionMode::Subtract,
                                  bench::kBigW, bench::kBigH);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_SubtractEllipse)->Unit(benchmark::kMillisecond)->UseRealTime();

// doFeather as the dialog's OK runs it: the mask copied, blurred and measured.
void BM_Feather10(benchmark::State& st)
{
    EditorState state;
    state.docW = bench::kBigW;
    state.docH = bench::kBigH;
    for (auto _ : st) {
        state.selection = unionOfBoth();
        doFeather(state, 10);
        benchmark::DoNotOptimize(state.selection);
    }
}
BENCHMARK(BM_Feather10)->Unit(benchmark::kMillisecond)->UseRealTime();

// From a plain ellipse: rasterising it is part of the work.
void BM_Feather10FromEllipse(benchmark::State& st)
{
    EditorState state;
    state.docW = bench::kBigW;
    state.docH = bench::kBigH;
    for (auto _ : st) {
        state.selection = first();
        doFeather(state, 10);
        benchmark::DoNotOptimize(state.selection);
    }
}
BENCHMARK(BM_Feather10FromEllipse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Feather100(benchmark::State& st)
{
    EditorState state;
    state.docW = bench::kBigW;
    state.docH = bench::kBigH;
    for (auto _ : st) {
        state.selection = unionOfBoth();
        doFeather(state, 100);
        benchmark::DoNotOptimize(state.selection);
    }
}
BENCHMARK(BM_Feather100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InvertUnion(benchmark::State& st)
{
    EditorState state;
    state.docW = bench::kBigW;
    state.docH = bench::kBigH;
    for (auto _ : st) {
        state.selection = unionOfBoth();
        invertSelection(state);
        benchmark::DoNotOptimize(state.selection);
    }
}
BENCHMARK(BM_InvertUnion)->Unit(benchmark::kMillisecond)->UseRealTime();

// Uncached: what the first ants frame after a change costs.
void BM_OutlineOfUnion(benchmark::State& st)
{
    for (auto _ : st) {
        auto path = coverageOutline(*unionOfBoth().coverage);
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_OutlineOfUnion)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
