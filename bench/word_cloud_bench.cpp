// Word cloud generation at the highest density on its worker, with the interface thread's event
// loop running meanwhile: the wall time of a generation and the longest the loop went without
// turning (it must never be blocked long enough to miss a frame).
#include "bench_support.h"
#include "generators/word_cloud.h"
#include "net/system_fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

void runOnWorker(benchmark::State& state, const tc::WcSettings& base)
{
    tc::installSystemFonts();
    double worstGap = 0, placed = 0, generationMs = 0;
    quint32 seed = 1;
    for (auto _ : state) {
        tc::WcSettings settings = base;
        settings.seed = seed++;
        QEventLoop loop;
        QElapsedTimer clock, sinceTick;
        clock.start();
        sinceTick.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worstGap = std::max(worstGap, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        tick.start();
        QObject context;
        tc::startWcGeneration(settings, &context, [&](tc::WcLayout layout) {
            placed += double(layout.placed.size());
            generationMs += double(layout.elapsedMs);
            loop.quit();
        });
        loop.exec();
        benchmark::DoNotOptimize(clock.elapsed());
    }
    state.counters["placed"] = placed / double(state.iterations());
    state.counters["generation_ms"] = generationMs / double(state.iterations());
    state.counters["ui_max_gap_ms"] = worstGap;
}

void BM_WordCloudDensity250(benchmark::State& state)
{
    tc::WcSettings s;
    s.density = 250;
    s.canvas = QSize(int(state.range(0)), int(state.range(0)));
    runOnWorker(state, s);
}
BENCHMARK(BM_WordCloudDensity250)->Arg(800)->Arg(1200)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WordCloudDensity250Tiers(benchmark::State& state)
{
    tc::WcSettings s;
    s.density = 250;
    s.tiers = {"LOVE", "family forever together", "home joy hope dream smile", "peace soul magic wonder warmth laughter"};
    s.curveMode = tc::WcCurveMode::Edge;
    runOnWorker(state, s);
}
BENCHMARK(BM_WordCloudDensity250Tiers)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QApplication>(argc, argv);
}
