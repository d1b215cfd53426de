// Keeping the navigator, histogram and channel thumbnails up to date during a brush stroke on a
// 6000 x 4000 document: the interface thread's work for one refresh after a dab (the reduced copy
// brought up to date from the composite cache's stale tiles, the navigator thumbnail, the
// histogram and the four channel thumbnails). During a gesture this runs a few times a second,
// not every frame.
#include "bench_support.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "ui/document_info.h"

#include <QGuiApplication>

namespace {

using namespace tc;

struct Stroke {
    Stroke()
    {
        Layer photo("Photo", bench::kBigW, bench::kBigH);
        photo.canvas = bench::photoLike(bench::kBigW, bench::kBigH);
        state.layers = {photo};
        state.docW = bench::kBigW, state.docH = bench::kBigH;
        picture.refresh(state);
    }
    // A 60-pixel dab further along the stroke, announced as the compositing engine does.
    QRect dab()
    {
        const QRect r(200 + (step * 37) % 5000, 300 + (step * 23) % 3000, 60, 60);
        ++step;
        uint32_t* px = state.layers[0].canvas.bits(r);
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(px + size_t(y) * state.layers[0].canvas.stride() + r.left(), r.width(), 0xff3060c0u);
        state._mainCache.invalidate(r);
        return r;
    }
    EditorState state;
    InfoPicture picture;
    int step = 0;
};

void BM_RefreshAfterDab(benchmark::State& st)
{
    Stroke s;
    const NavigatorFit fit = NavigatorFit::of(s.state.docW, s.state.docH, {240, 150});
    const QSize thumb(int(s.state.docW * fit.s), int(s.state.docH * fit.s));
    for (auto _ : st) {
        st.PauseTiming();
        const QRect r = s.dab();
        st.ResumeTiming();
        s.picture.invalidate(r);
        s.picture.refresh(s.state);
        const Surface& p = s.picture.picture();
        benchmark::DoNotOptimize(p.image().scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        benchmark::DoNotOptimize(countHistograms(p, histogramSampleSize(s.state.docW, s.state.docH)));
        for (int c = 0; c < 4; ++c)
            benchmark::DoNotOptimize(channelThumbnail(p, Channel(c), {28, 20}));
    }
}
BENCHMARK(BM_RefreshAfterDab)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QGuiApplication>(argc, argv);
}
