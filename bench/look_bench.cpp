// Looks and effect presets on a 6000 x 4000 layer, measured against a 96 MB memcpy in the same
// run so the figures read as ratios on any machine (goal for a 33-point look: at most 20 times
// the copy). Each run writes into the memory of the previous result, as the previews do.
#include "bench_support.h"
#include "imaging/effect_presets.h"
#include "imaging/look_file.h"
#include "imaging/look_table.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace tc;
using bench::CpuMeter;

const Surface& photo()
{
    static const Surface s = bench::photoLike(bench::kBigW, bench::kBigH, 5);
    return s;
}

void BM_Memcpy96MB(benchmark::State& state)
{
    photo();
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

// A look of 33 points a side that is not a simple curve, as an imported film look is.
LookTable look33()
{
    return buildLookFromFn(findBuiltinLook("orn")->fn, kBakedLookSize);
}

void BM_Look33(benchmark::State& state)
{
    const LookTable look = look33();
    Surface into(bench::kBigW, bench::kBigH);
    applyLook(photo(), into, look, float(state.range(0)) / 100);
    CpuMeter cpu(state);
    for (auto _ : state) {
        applyLook(photo(), into, look, float(state.range(0)) / 100);
        benchmark::DoNotOptimize(into.constBits());
    }
}
BENCHMARK(BM_Look33)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Preset(benchmark::State& state, const char* id)
{
    const EffectPreset& preset = *findEffectPreset(id);
    Surface into(bench::kBigW, bench::kBigH);
    applyEffectPreset(photo(), into, into.rect(), preset, 80);
    CpuMeter cpu(state);
    for (auto _ : state) {
        applyEffectPreset(photo(), into, into.rect(), preset, 80);
        benchmark::DoNotOptimize(into.constBits());
    }
}
BENCHMARK_CAPTURE(BM_Preset, warm, "warm")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Preset, vivid, "vivid")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Preset, noir, "noir")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
