// Fill bucket speed: one press flooding a whole 6000 x 4000 layer. Flat: every pixel is the
// seed's own colour; grain: each pixel differs a little, within the tolerance. As the editor
// runs it, the history holds the layer, so the press first keeps a copy of the old pixels for
// undo; the "fill only" rows leave the history out to show the fill's own cost.
#include "bench_support.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "tools/fill_tools.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tc;

Surface grainy(int w, int h)
{
    Surface s(w, h);
    uint32_t state = 12345;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = s.row(y);
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const uint32_t v = 120 + ((state >> 24) & 15);
            row[x] = packArgb(255, v, v, v);
        }
    }
    return s;
}

void BM_BucketFill(benchmark::State& st, bool grain, bool withHistory)
{
    EditorState state;
    Layer layer("Background", 0, 0);
    if (grain) {
        layer.canvas = grainy(bench::kBigW, bench::kBigH);
    } else {
        layer.canvas = Surface(bench::kBigW, bench::kBigH);
        layer.canvas.fill(0xff808080);
    }
    replaceDocument(state, DocumentReplacement{bench::kBigW, bench::kBigH, {std::move(layer)}, 0, true, "New Document"});
    // Each press fills the whole region with the other colour, so every iteration does the same
    // work; a grainy layer is put back (untimed) after each press.
    const QString colours[2] = {"#8a8a8a", "#767676"};
    int i = 0;
    for (auto _ : st) {
        state.fgColor = colours[i++ % 2];
        benchmark::DoNotOptimize(bucketFill(state, 3000, 2000));
        st.PauseTiming();
        if (grain)
            state.layers[0].canvas = grainy(bench::kBigW, bench::kBigH);
        if (!withHistory) {
            state.history.clear();
            state.historyIdx = -1;
        }
        st.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_BucketFill, flat, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BucketFill, grain, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BucketFill, flat_fill_only, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BucketFill, grain_fill_only, true, false)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
