// What a whole-layer change costs the interface thread until the view shows it: a filter's live
// preview swapping its result into a 6000 x 4000 layer (the filter itself runs on a worker and is
// left out), shown whole in a 1400 x 900 view or at 100 %; and the first paint of a large
// document, shown whole.
#include "bench_support.h"
#include "view_support.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "imaging/filter_commands.h"
#include "ui/canvas_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

using namespace tc;

// A document of `count` photograph-like layers (the bottom one opaque) in a 1400 x 900 view.
struct Shown {
    EditorState state;
    CanvasView* shown = nullptr;
    bench::ViewHooks hooks{shown};
    CanvasView view{state};

    Shown(int w, int h, int count)
    {
        shown = &view;
        setHooks(state, &hooks);
        std::vector<Layer> layers;
        for (int i = 0; i < count; ++i) {
            Layer l("Layer " + QString::number(i + 1), 0, 0);
            l.canvas = layerPixels(w, h, i, count);
            layers.push_back(std::move(l));
        }
        replaceDocument(state, DocumentReplacement{w, h, std::move(layers), 0, true, "New Document"});
        view.resize(1400, 900);
    }
    ~Shown() { setHooks(state, nullptr); }

    // Made once per size and place: making a 16000 x 16000 layer takes longer than showing it.
    static Surface layerPixels(int w, int h, int i, int count)
    {
        static std::map<std::tuple<int, int, int, bool>, Surface> made;
        const auto key = std::make_tuple(w, h, i, i == count - 1);
        auto it = made.find(key);
        if (it == made.end())
            it = made.emplace(key, bench::photoLike(w, h, uint32_t(i + 1), i == count - 1 ? 255 : 160)).first;
        return it->second;
    }

    void fit()
    {
        state.zoom = std::min(1360.0 / state.docW, 860.0 / state.docH);
        state.panX = state.panY = 0;
        updateTransform(state);
    }
    void actualPixels()
    {
        state.zoom = 1;
        state.panX = state.panY = 0;
        updateTransform(state);
    }
};

// One preview result per iteration, new pixels for the top layer alternating between two
// pictures, and the frame that shows it. Arguments: layers, zoom (0 fit, 1 100 %).
void BM_FilterPreviewFrame(benchmark::State& st)
{
    const int count = int(st.range(0));
    Shown s(bench::kBigW, bench::kBigH, count);
    if (st.range(1) == 0)
        s.fit();
    else
        s.actualPixels();
    bench::paintFrame(s.state, s.view);
    const Surface versions[2] = {s.state.layers[0].canvas, bench::photoLike(bench::kBigW, bench::kBigH, 99, 160)};
    const LayerId id = s.state.layers[0].id;
    int i = 0;
    for (auto _ : st) {
        // Each result is new pixels, as a preview's worker hands over.
        st.PauseTiming();
        Surface result = versions[++i % 2];
        result.detach();
        st.ResumeTiming();
        _showFilterResult(s.state, id, std::move(result), versions[0].rect());
        bench::paintFrame(s.state, s.view);
    }
}
BENCHMARK(BM_FilterPreviewFrame)
    ->ArgNames({"layers", "zoom100"})
    ->Args({1, 0})
    ->Args({5, 0})
    ->Args({1, 1})
    ->Args({5, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

// The first frame of a document shown whole: a 16000 x 16000 layer, or five 6000 x 4000 ones.
void BM_FirstPaintWhole(benchmark::State& st)
{
    const int w = int(st.range(0)), h = int(st.range(1)), count = int(st.range(2));
    for (auto _ : st) {
        st.PauseTiming();
        {
            Shown s(w, h, count);
            s.fit();
            st.ResumeTiming();
            bench::paintFrame(s.state, s.view);
            st.PauseTiming();
        }
        st.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintWhole)
    ->ArgNames({"w", "h", "layers"})
    ->Args({16000, 16000, 1})
    ->Args({bench::kBigW, bench::kBigH, 5})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QApplication>(argc, argv);
}
