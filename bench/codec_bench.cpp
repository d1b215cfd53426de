// Encoding and decoding a 6000 x 4000 photograph-like image. Registrations only; the benchmark
// program provides main().
#include "bench_support.h"
#include "core/surface.h"
#include "io/image_codec.h"
#include "io/project_file.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tc;

// Generated on the first call and reused by every codec and project benchmark in this file.
const Surface& photo()
{
    static const Surface s = bench::photoLike(bench::kBigW, bench::kBigH);
    return s;
}

// Both formats are encoded on the first call, whichever one is asked for, so decode() never times
// an encode; the JPEG uses quality 0.92, as encode() does.
const QByteArray& encodedPhoto(ImageFormat format)
{
    static const QByteArray png = *encodeImage(photo(), ImageFormat::Png);
    static const QByteArray jpeg = *encodeImage(photo(), ImageFormat::Jpeg, 0.92);
    return format == ImageFormat::Png ? png : jpeg;
}

void encode(benchmark::State& state, ImageFormat format)
{
    photo();  // built once, outside every timed loop
    // Keeps the size from the last iteration; the counter reports it in decimal megabytes, e.g.
    // 12,000,000 bytes gives 12.
    size_t bytes = 0;
    for (auto _ : state) {
        // Each iteration encodes the whole 6000 x 4000 surface from scratch, with the same quality
        // argument for both formats.
        const auto encoded = encodeImage(photo(), format, 0.92);
        bytes = size_t(encoded->size());
        benchmark::DoNotOptimize(encoded->constData());
    }
    state.counters["output MB"] = double(bytes) / 1e6;
}

void decode(benchmark::State& state, ImageFormat format)
{
    // A reference to the cached bytes, so the timed loop measures decoding alone.
    const QByteArray& bytes = encodedPhoto(format);
    for (auto _ : state) {
        const auto decoded = decodeImage(bytes);
        benchmark::DoNotOptimize(decoded->constBits());
    }
}

void BM_PngEncode(benchmark::State& state) { encode(state, ImageFormat::Png); }
void BM_PngDecode(benchmark::State& state) { decode(state, ImageFormat::Png); }
void BM_JpegEncode(benchmark::State& state) { encode(state, ImageFormat::Jpeg); }
void BM_JpegDecode(benchmark::State& state) { decode(state, ImageFormat::Jpeg); }

// Opening a project file of three such layers: read as a stream, images decoded on workers.
const QString& projectFile()
{
    static QTemporaryDir dir;
    // Built once by an immediately invoked lambda; the temporary directory is static, so the file
    // stays until the process exits and QTemporaryDir removes it.
    static const QString path = [] {
        ProjectDocument doc;
        doc.docW = bench::kBigW;
        doc.docH = bench::kBigH;
        for (int i = 0; i < 3; ++i) {
            Layer layer("Layer " + QString::number(i + 1), 0, 0);
            // All three layers hold the same photograph-like pixels, so the file holds three
            // images of the same content.
            layer.canvas = photo();
            doc.layers.push_back(layer);
        }
        const QString file = dir.filePath("bench.tcm");
        writeProjectFile(file, doc);
        return file;
    }();
    return path;
}

void BM_ProjectRead(benchmark::State& state)
{
    // Writes the file on the first call, before timing starts.
    projectFile();
    // As the command line does: the PNGs read are not kept for a later save.
    setEncodedImageCacheBudget(0);
    for (auto _ : state) {
        // Each iteration reads and decodes the whole file; the document is released at the end of
        // the iteration, inside the timed section.
        const auto doc = readProjectFile(projectFile());
        benchmark::DoNotOptimize(doc->layers.data());
    }
    // File size on disk in decimal megabytes, for reading the read time against.
    state.counters["file MB"] = double(QFileInfo(projectFile()).size()) / 1e6;
}

BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time, because the project read decodes images on worker threads, whose work the main
// thread's processor time would not show.
BENCHMARK(BM_ProjectRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
