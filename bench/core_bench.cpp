// Whole-surface kernels on 6000 x 4000 surfaces, measured against a 96 MB copy in the same run
// so the figures can be read as ratios on any machine. The kernels spread over the thread pool,
// so the copy is measured both on one thread and spread the same way; every figure carries the
// number of threads it ran on ("threads").
#include "bench_support.h"
#include "core/blur.h"
#include "core/canvas2d.h"
#include "core/parallel.h"
#include "core/surface.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace tc;

const Surface& layerA()
{
    static const Surface s = bench::photoLike(bench::kBigW, bench::kBigH, 1, 200);
    return s;
}

void threads(benchmark::State& state, int n)
{
    state.counters["threads"] = n;
}

// The copy on one thread (std::memcpy), and in row bands over the pool as the kernels run.
void copy96MB(benchmark::State& state, bool spread)
{
    layerA(); // built once, outside every timed loop
    const size_t bytes = size_t(bench::kBigW) * bench::kBigH * 4;
    const size_t row = size_t(bench::kBigW) * 4;
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        if (spread)
            parallelFor(0, bench::kBigH, [&](int y0, int y1) {
                std::memcpy(to.data() + size_t(y0) * row, from.data() + size_t(y0) * row, size_t(y1 - y0) * row);
            }, 64);
        else
            std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    threads(state, spread ? parallelism() : 1);
}
void BM_Memcpy96MBOneThread(benchmark::State& state) { copy96MB(state, false); }
void BM_Memcpy96MBAllThreads(benchmark::State& state) { copy96MB(state, true); }
BENCHMARK(BM_Memcpy96MBOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy96MBAllThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void drawLayer(benchmark::State& state, const char* op)
{
    layerA();
    Surface target = bench::photoLike(bench::kBigW, bench::kBigH, 2);
    target.bits(); // own the pixels before timing
    for (auto _ : state) {
        Canvas2D c(target);
        c.setGlobalAlpha(0.5);
        c.setGlobalCompositeOperation(op);
        c.drawImage(layerA(), 0, 0);
        benchmark::ClobberMemory();
    }
    threads(state, parallelism());
}

void BM_SourceOverHalfAlpha(benchmark::State& state) { drawLayer(state, "source-over"); }
void BM_MultiplyHalfAlpha(benchmark::State& state) { drawLayer(state, "multiply"); }
void BM_ScreenHalfAlpha(benchmark::State& state) { drawLayer(state, "screen"); }
void BM_HueHalfAlpha(benchmark::State& state) { drawLayer(state, "hue"); }
void BM_SoftLightHalfAlpha(benchmark::State& state) { drawLayer(state, "soft-light"); }
void BM_DarkenHalfAlpha(benchmark::State& state) { drawLayer(state, "darken"); }
void BM_OverlayHalfAlpha(benchmark::State& state) { drawLayer(state, "overlay"); }
BENCHMARK(BM_SourceOverHalfAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MultiplyHalfAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScreenHalfAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HueHalfAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoftLightHalfAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DarkenHalfAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OverlayHalfAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Blur10px(benchmark::State& state)
{
    const Surface source = layerA();
    for (auto _ : state) {
        state.PauseTiming();
        Surface target = source;
        target.bits();
        state.ResumeTiming();
        Canvas2D c(target);
        c.setFilter("blur(10px)");
        c.setGlobalCompositeOperation("source-over");
        // A filter draw renders into a temporary, blurs it and composites it back.
        c.drawImage(source, 0, 0);
        benchmark::ClobberMemory();
    }
    threads(state, parallelism());
}
void BM_GaussianBlurKernelOnly(benchmark::State& state)
{
    const Surface source = layerA();
    for (auto _ : state) {
        state.PauseTiming();
        Surface target = source;
        target.bits();
        state.ResumeTiming();
        gaussianBlur(target, 10);
        benchmark::ClobberMemory();
    }
    threads(state, parallelism());
}
BENCHMARK(BM_GaussianBlurKernelOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_Blur10px)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
