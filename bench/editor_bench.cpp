// The editor core on large documents: a full-quality composite of ten 6000 x 4000 layers, a
// small region of a document with clipped and masked, turned layers, recording history after an
// edit (the edit's own cost included), and the memory twenty recorded edits cost.
#include "bench_support.h"
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/parallel.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

using namespace tc;

size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

Layer bigLayer(const QString& name, uint32_t seed, uint8_t alpha)
{
    Layer l(name, 0, 0);
    l.canvas = bench::photoLike(bench::kBigW, bench::kBigH, seed, alpha);
    return l;
}

// Ten layers: mixed blend modes and opacities, one masked, one clipped.
EditorState& tenLayerDocument()
{
    static EditorState state;
    if (!state.layers.empty())
        return state;
    const CompositeOp modes[] = {CompositeOp::SourceOver, CompositeOp::Multiply, CompositeOp::Screen,
                                 CompositeOp::Overlay,    CompositeOp::SourceOver, CompositeOp::SoftLight,
                                 CompositeOp::Darken,     CompositeOp::SourceOver, CompositeOp::Lighten,
                                 CompositeOp::SourceOver};
    std::vector<Layer> layers;
    for (int i = 0; i < 10; ++i) {
        Layer l = bigLayer("Layer " + QString::number(i), uint32_t(i + 1), i == 9 ? 255 : 220);
        l.blendMode = modes[i];
        l.opacity = i % 3 == 0 ? 1.0 : 0.7;
        layers.push_back(std::move(l));
    }
    Surface mask(bench::kBigW, bench::kBigH);
    mask.fill(0xffffffff);
    Canvas2D m(mask);
    m.fillRect(0, 0, bench::kBigW / 2, bench::kBigH);
    layers[4].mask = mask;
    layers[2].clippedTo = true;
    replaceDocument(state, DocumentReplacement{bench::kBigW, bench::kBigH, std::move(layers), 0, true, "New Document"});
    return state;
}

// One thread, as std::memcpy runs; the composite runs on `threads`.
void BM_Memcpy96MBOneThread(benchmark::State& st)
{
    tenLayerDocument();
    const size_t bytes = size_t(bench::kBigW) * bench::kBigH * 4;
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    for (auto _ : st) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    st.counters["threads"] = 1;
}
BENCHMARK(BM_Memcpy96MBOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawLayersTenLayersFullQuality(benchmark::State& st)
{
    EditorState& state = tenLayerDocument();
    Surface target(bench::kBigW, bench::kBigH);
    for (auto _ : st) {
        target.clear();
        Canvas2D c(target);
        _drawLayers(state, c, false);
        benchmark::ClobberMemory();
    }
    st.counters["threads"] = parallelism();
}
BENCHMARK(BM_DrawLayersTenLayersFullQuality)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 400 x 300 region of the view at 150 % over a 6000 x 4000 document whose layers are a
// clipped one over its base and a masked one turned by 30 degrees at 80 %: what a brush dab's
// redraw costs the device-resolution view.
void BM_DrawViewRegionClippedAndMaskedTurned(benchmark::State& st)
{
    static EditorState state;
    if (state.layers.empty()) {
        std::vector<Layer> layers;
        for (int i = 0; i < 3; ++i)
            layers.push_back(bigLayer("Layer " + QString::number(i), uint32_t(30 + i), 230));
        layers[0].clippedTo = true;
        layers[2].fx.scale = 80;
        layers[2].fx.rotate = 30;
        Surface mask(bench::kBigW, bench::kBigH);
        mask.fill(0xffffffff);
        Canvas2D(mask).fillRect(0, 0, bench::kBigW / 3, bench::kBigH);
        layers[2].mask = mask;
        replaceDocument(state, DocumentReplacement{bench::kBigW, bench::kBigH, std::move(layers), 0, true, "New Document"});
    }
    Surface target(400, 300);
    int i = 0;
    for (auto _ : st) {
        target.clear();
        Canvas2D c(target);
        c.translate(-(3000 + 37 * (i % 20)), -(2000 + 23 * (i % 20)));
        c.scale(1.5, 1.5);
        _drawLayers(state, c, false);
        ++i;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawViewRegionClippedAndMaskedTurned)->Unit(benchmark::kMillisecond)->UseRealTime();

// A brush-sized edit through the canvas and its history entry, timed together: the edit of a
// layer that history shares pays for the layer's copy, and that belongs to the edit's cost.
void BM_CanvasEditAndPushHistory(benchmark::State& st)
{
    EditorState& state = tenLayerDocument();
    int i = 0;
    for (auto _ : st) {
        Canvas2D c(state.layers[3].canvas);
        c.fillRect((i * 137) % 5800, (i * 71) % 3800, 100, 100);
        ++i;
        pushHistory(state, "Brush");
    }
}
BENCHMARK(BM_CanvasEditAndPushHistory)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

PointerEvent at(double x, double y)
{
    PointerEvent e;
    e.docX = x;
    e.docY = y;
    return e;
}

// A short brush stroke on a 6000 x 4000 layer, from the press to the recorded entry.
void BM_BrushStrokeAndPushHistory(benchmark::State& st)
{
    EditorState& state = tenLayerDocument();
    state.layers[3].name = "Paint 3";
    state.activeLayerIdx = 3;
    ToolController tools(state);
    tools.setTool("brush");
    setBrushPreset(state, 40, 100, 100);
    int i = 0;
    for (auto _ : st) {
        const double x = 200 + (i * 137) % 5400, y = 200 + (i * 71) % 3400;
        ++i;
        tools.press(at(x, y));
        for (int k = 1; k <= 10; ++k)
            tools.move(at(x + 8 * k, y + 3 * k));
        tools.release(at(x + 80, y + 30));
    }
}
BENCHMARK(BM_BrushStrokeAndPushHistory)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// Not a timing: reports resident memory after twenty recorded single-layer edits on a
// five-layer document, as a multiple of the live document's pixels.
void BM_MemoryAfterTwentyEdits(benchmark::State& st)
{
    for (auto _ : st) {
        const size_t before = residentBytes();
        {
            EditorState state;
            std::vector<Layer> layers;
            for (int i = 0; i < 5; ++i)
                layers.push_back(bigLayer("L" + QString::number(i), uint32_t(20 + i), 255));
            replaceDocument(state, DocumentReplacement{bench::kBigW, bench::kBigH, std::move(layers), 0, true, "New Document"});
            for (int e = 0; e < 20; ++e) {
                Canvas2D c(state.layers[e % 5].canvas);
                c.setFillStyle("#336699");
                c.fillRect(200 + e * 250, 300 + e * 150, 400, 300);
                pushHistory(state, "Edit");
            }
            const double live = 5.0 * bench::kBigW * bench::kBigH * 4;
            st.counters["resident_x_live"] = double(residentBytes() - before) / live;
            st.counters["history_owned_MB"] = double(historyOwnedBytes(state)) / 1e6;
        }
    }
}
BENCHMARK(BM_MemoryAfterTwentyEdits)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QGuiApplication>(argc, argv);
}
