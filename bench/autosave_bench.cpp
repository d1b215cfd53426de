// Auto-save after a brush stroke on one layer of a five-layer 6000 x 4000 document: how long the
// interface thread is held (goal: under 20 ms) and how long until the record is committed.
#include "bench_support.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "io/auto_save.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using namespace tc;

PointerEvent at(double x, double y)
{
    PointerEvent e;
    e.docX = x;
    e.docY = y;
    return e;
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_AutoSaveAfterBrushStroke(benchmark::State& st)
{
    QTemporaryDir dir;
    qputenv("TINCTORA_DATA_DIR", dir.path().toUtf8());
    EditorState state;
    std::vector<Layer> layers;
    for (int i = 0; i < 5; ++i) {
        Layer l("Paint " + QString::number(i + 1), 0, 0);
        l.canvas = bench::photoLike(bench::kBigW, bench::kBigH, uint32_t(i + 1));
        layers.push_back(std::move(l));
    }
    replaceDocument(state, DocumentReplacement{bench::kBigW, bench::kBigH, std::move(layers), 2, true, "New Document"});
    ToolController tools(state);
    tools.setTool("brush");
    setBrushPreset(state, 40, 100, 100);

    AutoSaver saver;
    QElapsedTimer first;
    first.start();
    saver.onAutoSaveTimer(state);
    saver.waitForIdle();
    st.counters["first_save_ms"] = msSince(first);

    double longestBlock = 0;
    int stroke = 0;
    for (auto _ : st) {
        st.PauseTiming();
        const double y = 300 + 40 * (stroke++ % 50);
        tools.press(at(500, y));
        for (double x = 510; x <= 2500; x += 10)
            tools.move(at(x, y + 100 * std::sin(x / 300)));
        tools.release(at(2500, y));
        QCoreApplication::processEvents();
        st.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        saver.onAutoSaveTimer(state);
        longestBlock = std::max(longestBlock, msSince(timer));
        saver.waitForIdle();
        // The result is handed back through the interface thread's event loop: that is a block too.
        QElapsedTimer delivery;
        delivery.start();
        QCoreApplication::processEvents();
        longestBlock = std::max(longestBlock, msSince(delivery));
    }
    st.counters["ui_block_ms_max"] = longestBlock;
}
BENCHMARK(BM_AutoSaveAfterBrushStroke)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QGuiApplication>(argc, argv);
}
