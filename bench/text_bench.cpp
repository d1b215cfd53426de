// Text rendering speed: a text layer with the common effects, with and without a column warp, and
// the text styler's preview and full-size renders.
#include "bench_support.h"
#include "generators/text_styler.h"
#include "text/text_engine.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

using namespace tc;

// Two lines at 200 px with an outline, a shadow and a glow.
TextData headline()
{
    TextData o;
    o.text = "Summer\nSale 2024";
    o.font = "DejaVu Sans";
    o.size = 200;
    o.bold = true;
    o.fill = TextFill{TextFillType::Solid, "#ffcc00"};
    o.outlines = std::vector<TextOutline>{{6, "#000000"}};
    o.shadows = std::vector<TextShadow>{{8, 8, 12, "#000000", 80}};
    o.glow = TextGlow{true, 15, "#00ffff", 3};
    return o;
}

void BM_RenderTextLayer(benchmark::State& st)
{
    TextData o = headline();
    o.warp = TextWarp(st.range(0));
    for (auto _ : st) {
        auto layer = _renderTextLayer(o.text, o);
        benchmark::DoNotOptimize(layer);
    }
}
BENCHMARK(BM_RenderTextLayer)->MeasureProcessCPUTime()->ArgName("warp")->Arg(int(TextWarp::None))->Arg(int(TextWarp::Arc))->Unit(benchmark::kMillisecond);

// The styler at display size (a 700 px wide preview) and at its full sizes.
void BM_StylerRender(benchmark::State& st)
{
    TextStylerSettings s;
    s.font = "DejaVu Sans";
    s.fillStyle = TsFillStyle::Gradient;
    s.outline = true;
    s.shadow = true;
    s.warp = TsWarp::Arc;
    const QSize canvas(int(st.range(0)), int(st.range(1)));
    const double scale = st.range(2) / 100.0;
    for (auto _ : st) {
        auto out = _tsRender(s, nullptr, canvas, scale);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_StylerRender)
    ->MeasureProcessCPUTime()
    ->ArgNames({"w", "h", "scalePct"})
    ->Args({1200, 800, 58})
    ->Args({1200, 800, 100})
    ->Args({1200, 800, 200})
    ->Args({bench::kBigW, bench::kBigH, 100})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QGuiApplication>(argc, argv);
}
