// PSD export and import of a 10-layer 6000 × 4000 document: time, and the peak memory each adds
// over what the document holds, in document-size surfaces (6000 × 4000 × 4 bytes).
#include "bench_support.h"
#include "core/editor_state.h"
#include "io/format_codecs.h"
#include "io/psd_commands.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace {

using namespace tc;
using bench::resetPeak;
using bench::statusKb;

// Holds the benchmark document and the temporary file both benchmarks share; the temporary
// directory is removed with the fixture.
struct Fixture {
    QTemporaryDir dir;
    EditorState state;
    QString path;
    Fixture()
    {
        state.docW = bench::kBigW;
        state.docH = bench::kBigH;
        // A full background, then photographs of different sizes and places, some translucent.
        for (int i = 0; i < 10; ++i) {
            // Layer 0 covers the whole document; the others grow with i, e.g. i = 9 gives 2000 +
            // 3600 = 5600 by 1500 + 2250 = 3750, still inside 6000 × 4000.
            const int w = i == 0 ? bench::kBigW : 2000 + 400 * i, h = i == 0 ? bench::kBigH : 1500 + 250 * i;
            Layer layer(QString("Layer %1").arg(i), 0, 0);
            layer.canvas = bench::photoLike(w, h, uint32_t(i + 1), i % 3 == 2 ? 160 : 255);
            // The modulus keeps each layer inside the document: for i = 9 the offset is 3033 % 401
            // = 226, and for the full-size background it is always 0.
            layer.x = (i * 337) % (bench::kBigW - w + 1);
            layer.y = (i * 211) % (bench::kBigH - h + 1);
            layer.blendMode = i % 4 == 3 ? CompositeOp::Multiply : CompositeOp::SourceOver;
            // Inserting at the front reverses the order, so the background ends up last in the
            // list.
            state.layers.insert(state.layers.begin(), std::move(layer));
        }
        path = dir.filePath("bench.psd");
    }
    // QSaveFile replaces the target only on commit, and the short-circuit skips commit after a
    // failed open or export.
    bool write()
    {
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && writePsdExport(state, file) && file.commit();
    }
};

Fixture& fixture()
{
    // Built once on first use and shared, so import reads the file export wrote.
    static Fixture f;
    return f;
}

constexpr double kSurfaceBytes = double(bench::kBigW) * bench::kBigH * 4;

void BM_PsdExport10Layers(benchmark::State& st)
{
    Fixture& f = fixture();
    double peak = 0;
    for (auto _ : st) {
        // Resident size before the reset, so the high-water mark after the work minus this gives
        // what the work added.
        const double before = double(statusKb("VmRSS")) * 1024;
        resetPeak();
        if (!f.write())
            st.SkipWithError("export failed");
        peak = std::max(peak, double(statusKb("VmHWM")) * 1024 - before);
    }
    st.counters["peak_added_surfaces"] = peak / kSurfaceBytes;
    st.counters["file_MB"] = double(QFile(f.path).size()) / 1e6;
}

void BM_PsdImport10Layers(benchmark::State& st)
{
    Fixture& f = fixture();
    // Writes the file when import runs without the export benchmark before it.
    if (!QFile::exists(f.path) && !f.write())
        st.SkipWithError("export failed");
    double peak = 0;
    for (auto _ : st) {
        const double before = double(statusKb("VmRSS")) * 1024;
        resetPeak();
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly))
            st.SkipWithError("cannot open");
        auto image = codec::decodePsd(codec::psdInputOf(file));
        if (!image)
            st.SkipWithError(image.error().message.c_str());
        peak = std::max(peak, double(statusKb("VmHWM")) * 1024 - before);
        benchmark::DoNotOptimize(image);
    }
    st.counters["peak_added_surfaces"] = peak / kSurfaceBytes;
}

} // namespace

// Three fixed iterations, since each moves several document-size surfaces.
BENCHMARK(BM_PsdExport10Layers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);
BENCHMARK(BM_PsdImport10Layers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
