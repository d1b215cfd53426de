// The picture generators: what a control change costs the interface thread at each generator's
// largest setting (the drawing itself runs on a worker; its time is reported beside), and a
// collage of nine 6000 × 4000 photographs from the files to the composed picture.
#include "bench_support.h"
#include "core/editor_state.h"
#include "generators/collage.h"
#include "io/image_codec.h"
#include "io/save_file.h"
#include "ui/ascii_mosaic_dialog.h"
#include "ui/mockup_dialog.h"
#include "ui/pattern_maker_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

// A 6000 × 4000 photograph-like JPEG, written once per run.
QString bigPhoto()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("photo.jpg");
        (void)tc::saveFileAtomically(p, *tc::encodeImage(tc::bench::photoLike(tc::bench::kBigW, tc::bench::kBigH),
                                                         tc::ImageFormat::Jpeg, 0.9));
        return p;
    }();
    return path;
}

// Times `change` on the interface thread, then waits for the worker's drawing to be shown and
// times painting the preview, the other interface-thread part of a change.
template <class Dialog, class Change>
void controlChanges(benchmark::State& state, Dialog& dialog, const char* shown, Change change)
{
    double worstUi = 0, totalRender = 0, worstPaint = 0;
    auto* view = dialog.template findChild<tc::PicturePreview*>();
    int i = 0;
    for (auto _ : state) {
        QSignalSpy spy(&dialog, shown);
        QElapsedTimer clock;
        clock.start();
        change(i++);
        const double ui = clock.nsecsElapsed() / 1e6;
        worstUi = std::max(worstUi, ui);
        spy.wait(60000);
        totalRender += clock.nsecsElapsed() / 1e6;
        if (view) {
            QElapsedTimer paint;
            paint.start();
            benchmark::DoNotOptimize(view->grab());
            worstPaint = std::max(worstPaint, paint.nsecsElapsed() / 1e6);
        }
    }
    state.counters["ui_thread_worst_ms"] = worstUi;
    state.counters["to_preview_ms"] = totalRender / double(state.iterations());
    state.counters["paint_worst_ms"] = worstPaint;
}

void BM_PatternLargestLattice(benchmark::State& state)
{
    tc::EditorState editor;
    tc::PatternMakerDialog dialog(editor, {}, nullptr);
    dialog.showPatternMaker();
    dialog.findChild<QSlider*>("pat-tile-size-slider")->setValue(1200);
    dialog.findChild<QSlider*>("pat-item-size-slider")->setValue(20);
    QSlider* spacing = dialog.findChild<QSlider*>("pat-spacing-slider");
    // Spacing −19 and −18: pitch 1 and 2, 1.44 million and 360 000 items.
    controlChanges(state, dialog, SIGNAL(previewShown()), [&](int i) { spacing->setValue(i % 2 ? -18 : -19); });
}
BENCHMARK(BM_PatternLargestLattice)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PatternCamoLargest(benchmark::State& state)
{
    tc::EditorState editor;
    tc::PatternMakerDialog dialog(editor, {}, nullptr);
    dialog.showPatternMaker();
    dialog._patSetMode(tc::PatternMode::Camo);
    dialog.findChild<QSlider*>("pat-tile-size-slider")->setValue(1200);
    dialog.findChild<QSlider*>("pat-blob-size-slider")->setValue(350);
    QSlider* density = dialog.findChild<QSlider*>("pat-density-slider");
    controlChanges(state, dialog, SIGNAL(previewShown()), [&](int i) { density->setValue(i % 2 ? 49 : 50); });
}
BENCHMARK(BM_PatternCamoLargest)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_AsciiLargestResolution(benchmark::State& state)
{
    tc::EditorState editor;
    tc::AsciiMosaicDialog dialog(editor, {}, nullptr);
    dialog._ascLoadImage(bigPhoto());
    QSlider* resolution = dialog.findChild<QSlider*>("asc-resolution-slider");
    controlChanges(state, dialog, SIGNAL(previewShown()), [&](int i) { resolution->setValue(i % 2 ? 249 : 250); });
}
BENCHMARK(BM_AsciiLargestResolution)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MockupTabChange(benchmark::State& state)
{
    tc::EditorState editor;
    tc::MockupDialog dialog(editor, {}, nullptr);
    dialog._mockupLoadImg(bigPhoto());
    QTabBar* tabs = dialog.findChild<QTabBar*>("mockup-tabs");
    controlChanges(state, dialog, SIGNAL(galleryShown()), [&](int i) { tabs->setCurrentIndex(i % 2 ? 0 : 1); });
}
BENCHMARK(BM_MockupTabChange)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CollageNinePhotos(benchmark::State& state)
{
    tc::EditorState editor;
    std::vector<tc::CollagePicture> pictures(9, tc::CollagePicture{bigPhoto(), "photo", {tc::bench::kBigW, tc::bench::kBigH}, {}});
    tc::CollageSettings settings;
    settings.templateId = "3x3";
    for (auto _ : state) {
        // Without an interface the task runs here: decoding, reducing and composing.
        tc::_collageGenerate(editor, settings, pictures);
        benchmark::DoNotOptimize(editor.layers.size());
    }
}
BENCHMARK(BM_CollageNinePhotos)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QApplication>(argc, argv);
}
