/*
 * Runs a FilterRun over its region and builds the result surface. Filters with a point function go
 * to runPoint, which turns each row into unpremultiplied RGBA, calls the function and stores the
 * row back. The others go to runArea, which reads the whole region into a PixelBlock and lets the
 * area kernel write bands through OutputRows. Both pick their destination with startResult and
 * write through storeRow, which mixes in the original by coverage. Work carries cancellation
 * checks and progress through each band, and an optional FilterScratch keeps the source block and
 * a spare surface between runs.
 */
#include "imaging/filter_engine.h"

#include "core/parallel.h"

#include <algorithm>
#include <vector>

namespace tc {

void Work::setPortion(double from, double to, int passes)
{
    // The next passes share from..to of the overall progress, counting again from the first pass.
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
        // Cancellation is checked before each band, so a band that has started always finishes.
        if (cancelled())
            return false;
        const int end = std::min(rows, y + bandRows);
        body(y, end);
        report(double(end) / rows);
    }
    // The pass counter moves on even when rows is 0, and a cancel during the last band still makes
    // the result false.
    ++m_pass;
    return !cancelled();
}

bool Work::forRows(int rows, int bandRows, const std::function<void(int, int)>& body, int grain)
{
    // Bands run one after another; the rows inside a band are split over threads in chunks of
    // grain.
    return forEachBand(rows, bandRows, [&](int y0, int y1) { parallelFor(y0, y1, body, grain); });
}

bool OutputRows::forEachBand(Work& work, int bandRows, const std::function<void(int, int)>& body)
{
    return work.forEachBand(m_height, bandRows, [&](int y0, int y1) {
        // Unless the kernel writes straight into the result, each band gets a buffer of its own
        // height, with m_bandStart marking its first row, and m_store receives it once body has
        // filled it.
        if (!m_direct) {
            m_band.resize(size_t(y1 - y0) * size_t(m_width) * 4);
            m_bandStart = y0;
        }
        body(y0, y1);
        if (!m_direct)
            m_store(y0, y1, m_band.data(), size_t(m_width) * 4);
    });
}

bool OutputRows::forRows(Work& work, int bandRows, const std::function<void(int, int)>& body, int grain)
{
    return forEachBand(work, bandRows, [&](int y0, int y1) { parallelFor(y0, y1, body, grain); });
}

int bandRowsFor(int width, double costPerPixel)
{
    // About 20 ms of work for all threads together.
    const double rows = 20e6 * parallelism() / (std::max(1, width) * std::max(0.1, costPerPixel));
    // Example: width 2000, cost 10 and 8 threads give 20e6 × 8 / 20000 = 8000 rows, clamped to
    // 1024; bands always stay between 8 and 1024 rows.
    return std::clamp(int(rows), 8, 1024);
}

namespace {

// Unpremultiplied RGBA of a row of premultiplied pixels.
void readRow(const uint32_t* in, uint8_t* out, int n)
{
    for (int x = 0; x < n; ++x, out += 4) {
        const uint32_t p = in[x];
        // Opaque pixels skip the unpremultiply step.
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
        // A fully transparent pixel is stored as 0, whatever its colour channels hold.
        uint32_t p = a == 255 ? packArgb(255, in[0], in[1], in[2]) : a == 0 ? 0 : premultiply(in[0], in[1], in[2], uint8_t(a));
        if (coverage) {
            const uint32_t k = coverage[x], o = original[x];
            // Coverage 0 keeps the original and 255 the new pixel; in between each premultiplied
            // channel is mixed, e.g. k 128 weights the new pixel 128/255 and the original 127/255.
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

// The surface the result is written into, and the surface to read the original pixels from:
// a spare one when there is one; the source itself when it is given up; fresh memory when the
// whole of it is rewritten; else a copy of the source (made here, on the calling thread).
struct Target {
    // Start of the result's pixels; rows are addressed with the result's stride.
    uint32_t* bits = nullptr;
    // Where each pixel's original value is read; this can be the result surface itself.
    const Surface* original = nullptr;
};

Target startResult(FilterRun& run, Surface& out, FilterScratch* scratch)
{
    Target t{nullptr, &run.source};
    if (scratch && scratch->spare.size() == run.source.size()) {
        // A spare of matching size is reused and taken out of the scratch while this run owns it.
        out = std::move(scratch->spare);
        scratch->spare = Surface();
    } else if (run.consumeSource) {
        out = std::move(run.source);
        run.source = Surface();
        // Each pixel is read before it is written, so the result can overwrite it.
        t.original = &out;
    } else if (run.region == run.source.rect()) {
        // The whole surface is rewritten, so the new surface's contents are never read and no copy
        // is made; originals still come from run.source.
        out = Surface(run.source.width(), run.source.height());
        t.bits = out.isNull() ? nullptr : out.bits();
        return t;
    } else {
        out = run.source;
    }
    t.bits = out.bits(run.region); // copies only if someone else holds the pixels
    if (out.isNull())
        t.bits = nullptr;
    return t;
}

const uint8_t* coverageRow(const FilterRun& run, int y)
{
    // Coverage rows are indexed from the region's top, since the mask is region-sized.
    return run.coverage ? run.coverage->constScanLine(y) : nullptr;
}

FilterOutcome runPoint(FilterRun& run, Work& work, FilterScratch* scratch)
{
    const PixelFn fn = run.info->point(run.settings, PointSource{run.source, run.region});
    // A point filter may give no function for these settings; the run then returns an empty
    // outcome before any surface is touched, so a consumed source stays in run.source.
    if (!fn)
        return {};
    if (work.cancelled())
        return {FilterOutcome::Kind::Abandoned, {}};
    Surface out;
    const Target target = startResult(run, out, scratch);
    uint32_t* bits = target.bits;
    if (!bits)
        return {};
    const int w = run.region.width(), stride = out.stride();
    work.setPortion(0, 1);
    const bool done = work.forRows(run.region.height(), bandRowsFor(w, 10), [&](int y0, int y1) {
        // One row buffer per parallel chunk, reused for its rows; the function gets rows counted
        // from the region's top and x offset 0.
        std::vector<uint8_t> buffer(size_t(w) * 4);
        for (int y = y0; y < y1; ++y) {
            const int sy = run.region.top() + y;
            const uint32_t* original = target.original->row(sy) + run.region.left();
            readRow(original, buffer.data(), w);
            fn(buffer.data(), w, 0, y);
            storeRow(buffer.data(), original, coverageRow(run, y), bits + size_t(sy) * stride + run.region.left(), w);
        }
    });
    if (!done) {
        if (scratch)
            scratch->spare = std::move(out); // half written inside the region only
        return {FilterOutcome::Kind::Abandoned, {}};
    }
    return {FilterOutcome::Kind::Changed, std::move(out)};
}

// The region's pixels unpremultiplied, read in parallel.
std::shared_ptr<const PixelBlock> readRegion(const Surface& source, QRect region)
{
    auto block = std::make_shared<PixelBlock>(region.width(), region.height());
    parallelFor(0, region.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            readRow(source.row(region.top() + y) + region.left(), block->at(0, y), region.width());
    }, 16);
    return block;
}

FilterOutcome runArea(FilterRun& run, Work& work, FilterScratch* scratch)
{
    const int w = run.region.width(), h = run.region.height();
    std::shared_ptr<const PixelBlock> src = scratch ? scratch->source : nullptr;
    // A cached block with the region's size is used without reading the source again.
    if (!src || src->width != w || src->height != h)
        src = readRegion(run.source, run.region);
    if (scratch)
        scratch->source = src;
    Surface out;
    const Target target = startResult(run, out, scratch);
    uint32_t* bits = target.bits;
    if (!bits)
        return {};
    const int stride = out.stride();
    // The store callback gets each finished band with rows counted from the region's top, and
    // writes it through storeRow in parallel chunks of 8 rows.
    OutputRows rows(w, h, [&](int y0, int y1, const uint8_t* band, size_t rowBytes) {
        parallelFor(y0, y1, [&](int a, int b) {
            for (int y = a; y < b; ++y) {
                const int sy = run.region.top() + y;
                storeRow(band + size_t(y - y0) * rowBytes, target.original->row(sy) + run.region.left(), coverageRow(run, y),
                         bits + size_t(sy) * stride + run.region.left(), w);
            }
        }, 8);
    });
    // The kernel's progress is mapped onto 0.02..1.
    work.setPortion(0.02, 1);
    if (!run.info->areaKernel(run.settings, *src, rows, work)) {
        if (scratch)
            scratch->spare = std::move(out); // half written inside the region only
        return {FilterOutcome::Kind::Abandoned, {}};
    }
    return {FilterOutcome::Kind::Changed, std::move(out)};
}

} // namespace

void applyPixelFn(Surface& target, QRect area, const PixelFn& fn)
{
    area &= target.rect();
    if (area.isEmpty() || !fn)
        return;
    // The surface is changed in place and without coverage; rows passed to fn are counted from the
    // area's top.
    uint32_t* bits = target.bits(area);
    const int w = area.width(), stride = target.stride();
    parallelFor(area.top(), area.bottom() + 1, [&](int y0, int y1) {
        std::vector<uint8_t> buffer(size_t(w) * 4);
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = bits + size_t(y) * stride + area.left();
            readRow(row, buffer.data(), w);
            fn(buffer.data(), w, 0, y - area.top());
            storeRow(buffer.data(), row, nullptr, row, w);
        }
    }, 16);
}

FilterOutcome runFilter(FilterRun& run, Work& work, FilterScratch* scratch)
{
    // A missing info, a null source, an empty region or a region that reaches past the source
    // yields an empty outcome.
    if (!run.info || run.source.isNull() || run.region.isEmpty() || !run.source.rect().contains(run.region))
        return {};
    return run.info->point ? runPoint(run, work, scratch) : runArea(run, work, scratch);
}

} // namespace tc
