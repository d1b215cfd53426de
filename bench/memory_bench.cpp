// Memory of the whole process on large documents, as a multiple of the live layers' pixels: the
// peak (high-water mark) over each phase and what stays resident after it. Phases are what a user
// does: open, look at the whole picture, look at 100 %, paint, undo, auto-save. Not timings; run
// with --benchmark_filter to pick one document, or under /usr/bin/time -v for the whole run.
#include "bench_support.h"
#include "view_support.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "io/auto_save.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "ui/canvas_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace tc;
using bench::resetPeak;
using bench::statusKb;

struct Phases {
    benchmark::State& st;
    double pixelBytes;
    void end(const char* name)
    {
        st.counters[std::string(name) + "_peak_x"] = double(statusKb("VmHWM")) * 1024 / pixelBytes;
        st.counters[std::string(name) + "_after_x"] = double(statusKb("VmRSS")) * 1024 / pixelBytes;
        resetPeak();
    }
};

PointerEvent at(double x, double y)
{
    PointerEvent e;
    e.docX = x;
    e.docY = y;
    return e;
}

// A document of `count` photograph-like w x h paint layers (painted on directly), shown in a
// 1400 x 900 view: fit, 100 %, a brush stroke on each layer, undo, then an auto-save.
void run(benchmark::State& st, int w, int h, int count)
{
    for (auto _ : st) {
        QTemporaryDir dir;
        qputenv("TINCTORA_DATA_DIR", dir.path().toUtf8());
        const double pixelBytes = double(w) * h * 4 * count;
        resetPeak();
        Phases phases{st, pixelBytes};
        EditorState state;
        CanvasView* shown = nullptr;
        bench::ViewHooks hooks(shown);
        setHooks(state, &hooks);
        {
            std::vector<Layer> layers;
            for (int i = 0; i < count; ++i) {
                Layer l("Paint " + QString::number(i + 1), 0, 0);
                l.canvas = bench::photoLike(w, h, uint32_t(i + 1), i == count - 1 ? 255 : 200);
                layers.push_back(std::move(l));
            }
            replaceDocument(state, DocumentReplacement{w, h, std::move(layers), 0, true, "New Document"});
        }
        phases.end("open");
        CanvasView view(state);
        shown = &view;
        view.resize(1400, 900);
        state.zoom = std::min(1360.0 / w, 860.0 / h);
        updateTransform(state);
        bench::paintFrame(state, view);
        phases.end("fit");
        state.zoom = 1;
        updateTransform(state);
        bench::paintFrame(state, view);
        phases.end("zoom100");
        ToolController tools(state);
        tools.setTool("brush");
        setBrushPreset(state, 60, 100, 100);
        for (int i = 0; i < count; ++i) {
            state.activeLayerIdx = i;
            const double y = h / 2.0 + 40 * i;
            tools.press(at(w / 2.0 - 300, y));
            for (double x = w / 2.0 - 290; x <= w / 2.0 + 300; x += 10)
                tools.move(at(x, y + 50 * std::sin(x / 80)));
            tools.release(at(w / 2.0 + 300, y));
            bench::paintFrame(state, view);
        }
        phases.end("paint");
        undo(state);
        bench::paintFrame(state, view);
        phases.end("undo");
        AutoSaver saver;
        saver.onAutoSaveTimer(state);
        saver.waitForIdle();
        phases.end("autosave");
        st.counters["history_owned_MB"] = double(historyOwnedBytes(state)) / 1e6;
        shown = nullptr;
        setHooks(state, nullptr);
    }
}

void BM_Memory16000Square(benchmark::State& st) { run(st, 16000, 16000, 1); }
void BM_MemoryElevenLayers6000x4000(benchmark::State& st) { run(st, bench::kBigW, bench::kBigH, 11); }
BENCHMARK(BM_Memory16000Square)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MemoryElevenLayers6000x4000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QApplication>(argc, argv);
}
