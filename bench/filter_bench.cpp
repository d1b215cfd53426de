// Filters and adjustments on a 6000 x 4000 layer, measured against a 96 MB memcpy in the same
// run so the figures read as ratios on any machine; and what a slider drag costs the interface
// thread when the live preview computes on its worker.
#include "bench_support.h"
#include "core/editor_state.h"
#include "imaging/filter_engine.h"
#include "imaging/live_preview.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <sys/resource.h>
#include <time.h>
#include <vector>

namespace {

using namespace tc;
using bench::CpuMeter;

const Surface& photo()
{
    static const Surface s = bench::photoLike(bench::kBigW, bench::kBigH, 3);
    return s;
}

void BM_Memcpy96MB(benchmark::State& state)
{
    photo(); // built once, outside every timed loop
    const size_t bytes = size_t(bench::kBigW) * bench::kBigH * 4;
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    CpuMeter cpu(state);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy96MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs of a filter over the whole layer as the live preview repeats them: the result goes into
// the memory of the previous one (fresh memory costs more than any kernel here). The first run,
// untimed, makes that memory.
void runOnPhoto(benchmark::State& state, const char* type, Params values)
{
    FilterRun run;
    run.info = findFilter(type);
    run.settings = defaultSettings(*run.info);
    for (const auto& [k, v] : values)
        run.settings.values[k] = v;
    run.source = photo();
    run.region = photo().rect();
    FilterScratch scratch;
    {
        Work work;
        scratch.spare = runFilter(run, work, &scratch).pixels;
    }
    CpuMeter cpu(state);
    for (auto _ : state) {
        Work work;
        FilterOutcome out = runFilter(run, work, &scratch);
        benchmark::DoNotOptimize(out.pixels.constBits());
        scratch.spare = std::move(out.pixels);
    }
}
BENCHMARK_CAPTURE(runOnPhoto, levels, "levels", Params{{"inputblack", 20}, {"midtone", 1.3}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(runOnPhoto, curves, "curves", Params{})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(runOnPhoto, huesat, "huesat", Params{{"hue", 30}, {"saturation", 20}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(runOnPhoto, blur_radius_10, "blur", Params{{"radius", 10}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(runOnPhoto, sharpen, "sharpen", Params{{"amount", 50}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(runOnPhoto, motionblur_50, "motionblur", Params{{"distance", 50}, {"angle", 30}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(runOnPhoto, motionblur_50_level, "motionblur", Params{{"distance", 50}, {"angle", 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(runOnPhoto, radialblur_30, "radialblur", Params{{"amount", 30}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(runOnPhoto, gradientmap, "gradientmap", Params{})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(runOnPhoto, emboss, "emboss", Params{})->Unit(benchmark::kMillisecond)->UseRealTime();

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A drag of the Hue slider over a 6000 x 4000 layer: an event every 16 ms, as a display frame
// delivers them, the event loop running in between. Counters, in the interface thread's own
// processor time (other load on the machine does not count): request_ms, the mean cost of one
// slider event; longest_ms, the longest the preview held the interface thread at once (a
// request, or taking a finished result in). Time: the whole drag until its last value shows.
void BM_SliderDragInterfaceThread(benchmark::State& state)
{
    EditorState editor;
    Layer layer("Photo", 0, 0);
    layer.canvas = photo();
    editor.layers.push_back(layer);
    editor.docW = bench::kBigW;
    editor.docH = bench::kBigH;
    double requestTotal = 0, longest = 0;
    int events = 0;
    const auto runEvents = [&] {
        const double before = threadCpuMs();
        QCoreApplication::processEvents();
        longest = std::max(longest, threadCpuMs() - before);
    };
    for (auto _ : state) {
        auto preview = LivePreview::open(editor, "huesat");
        FilterSettings s = defaultSettings(*preview->filter());
        QElapsedTimer frame;
        for (int i = 0; i < 30; ++i) {
            s.values["hue"] = i * 6 - 90;
            const double before = threadCpuMs();
            preview->preview(s);
            const double request = threadCpuMs() - before;
            requestTotal += request;
            longest = std::max(longest, request);
            ++events;
            frame.start();
            while (frame.elapsed() < 16)
                runEvents();
        }
        while (preview->busy())
            runEvents();
        preview->cancel();
    }
    state.counters["request_ms"] = requestTotal / std::max(1, events);
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_SliderDragInterfaceThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QCoreApplication>(argc, argv);
}
