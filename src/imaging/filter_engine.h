#pragma once

#include "core/surface.h"
#include "imaging/filter_registry.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tc {

// The schedule of one filter run: work is cut into bands of rows so that a run whose result is no
// longer wanted stops between two bands, and so that progress can be told. Each band is spread
// over parallelFor; bands are kept small so that no part of one holds a thread for long (the
// interface thread helps with queued parts while it waits for its own).
class Work {
public:
    Work() = default;
    // `stale` says the result is no longer wanted; `progress` gets the share done, 0..1, from the
    // thread that runs the work.
    Work(std::function<bool()> stale, std::function<void(double)> progress)
        : m_stale(std::move(stale)), m_progress(std::move(progress))
    {
    }

    bool cancelled() const { return m_cancelled || (m_stale && (m_cancelled = m_stale())); }

    // The share of the whole run that the next calls of forEachBand fill, `passes` calls sharing it
    // equally. The engine sets it around a kernel; a kernel with several passes says how many.
    void setPortion(double from, double to, int passes = 1);
    void passes(int count) { setPortion(m_from, m_to, count); }

    // body(first, last) for consecutive bands of about `bandRows` rows of [0, rows), on this
    // thread; false once cancelled (checked before every band).
    bool forEachBand(int rows, int bandRows, const std::function<void(int, int)>& body);
    // The same, with each band's rows spread over parallelFor.
    bool forRows(int rows, int bandRows, const std::function<void(int, int)>& body, int grain = 2);

private:
    void report(double fraction);

    std::function<bool()> m_stale;
    std::function<void(double)> m_progress;
    mutable bool m_cancelled = false;
    double m_from = 0, m_to = 1;
    int m_passes = 1, m_pass = 0;
};

// Where an area kernel writes its result. Inside a band run through forEachBand or forRows,
// row(y) is the place of output row y (unpremultiplied RGBA, the region's width); when the band
// ends its rows are stored into the result, so no whole-region buffer is needed. Direct output
// writes rows in place.
class OutputRows {
public:
    using Store = std::function<void(int y0, int y1, const uint8_t* rows, size_t rowBytes)>;
    OutputRows(int width, int height, Store store) : m_width(width), m_height(height), m_store(std::move(store)) {}
    // Straight into w by h RGBA rows at `data`.
    OutputRows(uint8_t* data, int width, int height) : m_width(width), m_height(height), m_direct(data) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    uint8_t* row(int y)
    {
        return (m_direct ? m_direct + size_t(y) * size_t(m_width) * 4 : m_band.data() + size_t(y - m_bandStart) * size_t(m_width) * 4);
    }
    // As Work::forEachBand over the output's rows; each band is stored when its body returns.
    bool forEachBand(Work& work, int bandRows, const std::function<void(int, int)>& body);
    // As Work::forRows over the output's rows.
    bool forRows(Work& work, int bandRows, const std::function<void(int, int)>& body, int grain = 2);

private:
    int m_width, m_height;
    uint8_t* m_direct = nullptr;
    Store m_store;
    std::vector<uint8_t> m_band;
    int m_bandStart = 0;
};

// Rows per band for a kernel that costs about `costPerPixel` nanoseconds a pixel on rows of
// `width`: bands of a few tens of milliseconds.
int bandRowsFor(int width, double costPerPixel);

// One run of a filter over a region of a layer's pixels.
struct FilterRun {
    const FilterInfo* info = nullptr;
    FilterSettings settings;
    Surface source; // the layer's pixels to start from; never written
    QRect region;   // inside source
    // Region-sized Format_Alpha8 coverage: the result is mixed with the original by coverage/255.
    // Null: the whole region changes.
    std::shared_ptr<const QImage> coverage;
    // The caller gives `source` up: the result is written into its pixels when nobody else holds
    // them, instead of into new memory. It is left empty once taken; only for runs that are
    // never abandoned.
    bool consumeSource = false;
};

// Kept between runs on the same source and region, so that a preview neither reads the source
// again nor touches new memory for its result. One per thread of runs.
struct FilterScratch {
    std::shared_ptr<const PixelBlock> source;
    // An earlier result of the same run that nobody shows any more: the next result is written
    // into it (it equals the source outside the region). Fresh memory is far dearer than reused.
    Surface spare;
};

struct FilterOutcome {
    enum class Kind { Changed, Unchanged, Abandoned };
    Kind kind = Kind::Unchanged;
    Surface pixels; // Changed: the whole surface, the region filtered
};

// Runs a per-pixel function over `area` of premultiplied pixels in place, rows spread over
// parallelFor: the adjustment pass over a composited picture.
void applyPixelFn(Surface& target, QRect area, const PixelFn& fn);

// Runs on the calling thread (spreading bands over parallelFor). Safe on a worker: it only reads
// `run.source` and writes surfaces of its own.
FilterOutcome runFilter(FilterRun& run, Work& work, FilterScratch* scratch = nullptr);

} // namespace tc
