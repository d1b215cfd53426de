#include "imaging/filter_engine.h"

#include "core/parallel.h"

#include <algorithm>
#include <vector>

namespace tc {

void Work::setPortion(double from, double to, int passes)
{
    m_from = from;
    m_to = to;
    m_passes = std::max(1, passes);
    m_pass = 0;
}

void Work::report(double fraction)
{
    if (m_progress)
        m_progress(m_from + (m_to - m_from) * (std::min(m_pass, m_passes - 1) + fraction) / m_passes);
}

bool Work::forEachBand(int rows, int bandRows, const std::function<void(int, int)>& body)
{
    bandRows = std::max(1, bandRows);
    for (int y = 0; y < rows; y += bandRows) {
        if (cancelled())
            return false;
        const int end = std::min(rows, y + bandRows);
        body(y, end);
        report(double(end) / rows);
    }
    ++m_pass;
    return !cancelled();
}

bool Work::forRows(int rows, int bandRows, const std::function<void(int, int)>& body, int grain)
{
    return forEachBand(rows, bandRows, [&](int y0, int y1) { parallelFor(y0, y1, body, grain); });
}

int bandRowsFor(int width, double costPerPixel)
{
    // About 20 ms of work for all threads together.
    const double rows = 20e6 * parallelism() / (std::max(1, width) * std::max(0.1, costPerPixel));
    return std::clamp(int(rows), 8, 1024);
}

namespace {

// Unpremultiplied RGBA of a row of premultiplied pixels.
void readRow(const uint32_t* in, uint8_t* out, int n)
{
    for (int x = 0; x < n; ++x, out += 4) {
        const uint32_t p = in[x];
        if (alphaOf(p) == 255) {
            out[0] = uint8_t(redOf(p));
            out[1] = uint8_t(greenOf(p));
            out[2] = uint8_t(blueOf(p));
            out[3] = 255;
        } else {
            unpremultiply(p, out);
        }
    }
}

// Stores unpremultiplied RGBA as premultiplied pixels, mixed with the original by coverage
// where there is one.
void storeRow(const uint8_t* in, const uint32_t* original, const uint8_t* coverage, uint32_t* out, int n)
{
    for (int x = 0; x < n; ++x, in += 4) {
        const uint32_t a = in[3];
        uint32_t p = a == 255 ? packArgb(255, in[0], in[1], in[2]) : a == 0 ? 0 : premultiply(in[0], in[1], in[2], uint8_t(a));
        if (coverage) {
            const uint32_t k = coverage[x], o = original[x];
            if (k == 0) {
                p = o;
            } else if (k < 255) {
                const uint32_t keep = 255 - k;
                p = packArgb(div255(alphaOf(p) * k + alphaOf(o) * keep), div255(redOf(p) * k + redOf(o) * keep),
                             div255(greenOf(p) * k + greenOf(o) * keep), div255(blueOf(p) * k + blueOf(o) * keep));
            }
        }
        out[x] = p;
    }
}

// The surface the result is written into: fresh when the whole of it is rewritten, else a copy
// of the source (made here, on the calling thread).
uint32_t* startResult(const FilterRun& run, Surface& out)
{
    if (run.region == run.source.rect()) {
        out = Surface(run.source.width(), run.source.height());
        return out.isNull() ? nullptr : out.bits();
    }
    out = run.source;
    uint32_t* bits = out.bits(run.region);
    return out.isNull() ? nullptr : bits;
}

const uint8_t* coverageRow(const FilterRun& run, int y)
{
    return run.coverage ? run.coverage->constScanLine(y) : nullptr;
}

FilterOutcome runPoint(const FilterRun& run, Work& work)
{
    const PixelFn fn = run.info->point(run.settings, PointSource{run.source, run.region});
    if (!fn)
        return {};
    if (work.cancelled())
        return {FilterOutcome::Kind::Abandoned, {}};
    Surface out;
    uint32_t* bits = startResult(run, out);
    if (!bits)
        return {};
    const int w = run.region.width(), stride = out.stride();
    work.setPortion(0, 1);
    const bool done = work.forRows(run.region.height(), bandRowsFor(w, 10), [&](int y0, int y1) {
        std::vector<uint8_t> buffer(size_t(w) * 4);
        for (int y = y0; y < y1; ++y) {
            const int sy = run.region.top() + y;
            const uint32_t* original = run.source.row(sy) + run.region.left();
            readRow(original, buffer.data(), w);
            fn(buffer.data(), w, 0, y);
            storeRow(buffer.data(), original, coverageRow(run, y), bits + size_t(sy) * stride + run.region.left(), w);
        }
    });
    if (!done)
        return {FilterOutcome::Kind::Abandoned, {}};
    return {FilterOutcome::Kind::Changed, std::move(out)};
}

FilterOutcome runArea(const FilterRun& run, Work& work, FilterScratch* scratch)
{
    FilterScratch local;
    FilterScratch& s = scratch ? *scratch : local;
    const int w = run.region.width(), h = run.region.height();
    if (!s.source || s.source->width != w || s.source->height != h)
        s.source = std::make_shared<const PixelBlock>(run.source.readPixels(run.region.x(), run.region.y(), w, h));
    if (s.output.width != w || s.output.height != h)
        s.output = PixelBlock(w, h);
    work.setPortion(0.02, 0.9);
    if (!run.info->areaKernel(run.settings, *s.source, s.output, work))
        return {FilterOutcome::Kind::Abandoned, {}};
    Surface out;
    uint32_t* bits = startResult(run, out);
    if (!bits)
        return {};
    const int stride = out.stride();
    work.setPortion(0.9, 1);
    const bool done = work.forRows(h, bandRowsFor(w, 2), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int sy = run.region.top() + y;
            storeRow(s.output.at(0, y), run.source.row(sy) + run.region.left(), coverageRow(run, y),
                     bits + size_t(sy) * stride + run.region.left(), w);
        }
    });
    if (!done)
        return {FilterOutcome::Kind::Abandoned, {}};
    return {FilterOutcome::Kind::Changed, std::move(out)};
}

} // namespace

FilterOutcome runFilter(const FilterRun& run, Work& work, FilterScratch* scratch)
{
    if (!run.info || run.source.isNull() || run.region.isEmpty() || !run.source.rect().contains(run.region))
        return {};
    return run.info->point ? runPoint(run, work) : runArea(run, work, scratch);
}

} // namespace tc
