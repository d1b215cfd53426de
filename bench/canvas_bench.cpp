// The Image menu's whole-document transforms on a three-layer 6000 x 4000 document: Image Size
// to 50 % (resampling every layer) and a quarter turn (an exact permutation of every pixel).
#include "bench_support.h"
#include "core/canvas_transforms.h"
#include "core/document.h"
#include "core/editor_state.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tc;

// Builds a three-layer 6000 x 4000 document with layer 0 active, each layer's canvas assigned from
// the same photograph-like surface.
void makeBigDocument(EditorState& state)
{
    // Static, so the 6000 x 4000 surface is generated only on the first call, which happens with
    // timing paused.
    static const Surface photo = bench::photoLike(bench::kBigW, bench::kBigH, 3, 255);
    std::vector<Layer> layers;
    for (const char* name : {"Top", "Middle", "Background"}) {
        Layer l(name, 0, 0);
        l.canvas = photo;
        layers.push_back(std::move(l));
    }
    replaceDocument(state, DocumentReplacement{bench::kBigW, bench::kBigH, std::move(layers), 0, true, "New Document"});
}

void BM_ImageSizeHalf(benchmark::State& st)
{
    for (auto _ : st) {
        // Each iteration rebuilds the document with timing paused, because resizing or rotating
        // changes the state, so every timed call starts from three full-size layers.
        st.PauseTiming();
        EditorState state;
        makeBigDocument(state);
        st.ResumeTiming();
        resizeImage(state, bench::kBigW / 2, bench::kBigH / 2);
        // Keeps the transformed pixels of layer 0 observable so the work is not optimised away.
        benchmark::DoNotOptimize(state.layers[0].canvas.constBits());
    }
}

void BM_RotateCanvas90(benchmark::State& st)
{
    for (auto _ : st) {
        st.PauseTiming();
        EditorState state;
        makeBigDocument(state);
        st.ResumeTiming();
        rotateCanvas(state, 90);
        benchmark::DoNotOptimize(state.layers[0].canvas.constBits());
    }
}

// Three iterations only: each builds and transforms three 96 MB layers.
BENCHMARK(BM_ImageSizeHalf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RotateCanvas90)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
