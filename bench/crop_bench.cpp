// Straighten by 10° of a 3-layer 6000 × 4000 document (goal < 1.5 s).
#include "bench_support.h"
#include "core/crop.h"
#include "core/editor_state.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using namespace tc;

// The three layers are generated once, outside the loop; each iteration copies them into a fresh
// state with timing paused.
void BM_Straighten10Degrees3Layers(benchmark::State& st)
{
    std::vector<Layer> layers;
    for (int i = 0; i < 3; ++i) {
        Layer l(QString("Layer %1").arg(i), 0, 0);
        l.canvas = bench::photoLike(bench::kBigW, bench::kBigH, uint32_t(i + 1));
        layers.push_back(std::move(l));
    }
    // 10 degrees in radians, about 0.1745.
    const double rad = 10 * std::numbers::pi / 180;
    for (auto _ : st) {
        st.PauseTiming();
        EditorState state;
        state.docW = bench::kBigW;
        state.docH = bench::kBigH;
        state.layers = layers;
        st.ResumeTiming();
        // The line from (0, 0) to about (984.8, 173.6) rises at 10 degrees; a false return marks
        // the run as failed with "refused".
        if (!applyStraighten(state, 0, 0, 1000 * std::cos(rad), 1000 * std::sin(rad)))
            st.SkipWithError("refused");
        // The straightened layers are freed with timing paused.
        st.PauseTiming();
        state.layers.clear();
        st.ResumeTiming();
    }
}

} // namespace

// Records the processor time of every thread of the process next to wall time.
BENCHMARK(BM_Straighten10Degrees3Layers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
