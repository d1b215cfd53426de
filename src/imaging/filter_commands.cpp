/*
 * Applies filters and content-aware fill to the active layer. filterTarget picks the layer
 * rectangle and optional coverage mask, and prepareRun packs them with the settings into a
 * FilterRun. runFilter then produces the outcome, either on the calling thread (runFilterNow) or
 * inside a BackgroundTask (runFilterTask). commitRun or _showFilterResult installs the pixels and
 * composites the changed document rectangle; commitRun and the fill's finish step also push
 * history and notify. Background results are dropped when the layer is gone or its contentKey no
 * longer matches the pixels the work started from.
 */
#include "imaging/filter_commands.h"

#include "core/background_task.h"
#include "core/compositing.h"
#include "core/effect_reach.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/parallel.h"
#include "imaging/filter_engine.h"
#include "imaging/pixel_math.h"
#include "imaging/stylize_filters.h"

#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace tc {

QRect selectionRegion(const Selection& s, double layerX, double layerY, QSize surface)
{
    // Example: a selection at x 10.7 on a layer at x 3.2 starts at trunc(7.5) = 7, and a width of
    // 20.9 becomes 20; the intersection then cuts off whatever lies past the surface's edges.
    const QRect r(int(std::trunc(s.x - layerX)), int(std::trunc(s.y - layerY)), int(std::trunc(s.w)), int(std::trunc(s.h)));
    return r & QRect(QPoint(0, 0), surface);
}

std::optional<FilterTarget> filterTarget(const EditorState& state, FilterArea area)
{
    const Layer* layer = getActiveLayer(state);
    if (!layer || layer->isGroup || layer->canvas.isNull())
        return std::nullopt;
    FilterTarget t;
    t.layer = layer->id;
    t.region = layer->canvas.rect();
    // With FilterArea::Surface, or without a selection, the region stays the whole surface.
    if (area == FilterArea::Region && state.selection) {
        const Selection& s = *state.selection;
        t.region = selectionRegion(s, layer->x, layer->y, layer->canvas.size());
        if (s.isMask() && !t.region.isEmpty()) {
            // The coverage of each layer pixel: the mask moves with the layer by whole pixels.
            const QPoint offset(int(std::lround(layer->x)), int(std::lround(layer->y)));
            // The region is shifted by the layer offset rounded to whole pixels before coverage is
            // asked for, so the region-sized mask lines up with the region's rows.
            t.coverage = std::make_shared<const QImage>(selectionCoverage(s, t.region.translated(offset)));
        }
    }
    if (t.region.isEmpty())
        return std::nullopt;
    return t;
}

QRect documentRectOf(const Layer& layer, QRect region)
{
    return layerRedrawRect(layer, region);
}

void _showFilterResult(EditorState& state, LayerId id, Surface pixels, QRect region)
{
    const int i = layerIndexOf(state, id);
    // The size test drops a result that was made for a surface which has since been resized.
    if (i < 0 || state.layers[i].canvas.size() != pixels.size())
        return;
    Layer& layer = state.layers[i];
    layer.canvas = std::move(pixels);
    composite(state, documentRectOf(layer, region));
}

namespace {

std::optional<FilterRun> prepareRun(const EditorState& state, std::string_view type, const FilterSettings* settings)
{
    const FilterInfo* info = findFilter(type);
    if (!info)
        return std::nullopt;
    const auto target = filterTarget(state, info->area);
    if (!target)
        return std::nullopt;
    FilterRun run;
    run.info = info;
    // The run holds its own settings value, so it does not depend on the caller's settings staying
    // alive.
    run.settings = settings ? *settings : defaultSettings(*info);
    // A random filter with seed 0 gets a fresh 64-bit seed here, so the settings the run keeps
    // name the exact seed used.
    if (info->random && run.settings.seed == 0)
        run.settings.seed = QRandomGenerator::global()->generate64();
    run.source = getActiveLayer(state)->canvas;
    run.region = target->region;
    run.coverage = target->coverage;
    return run;
}

// Installs a finished run on its layer: redraw, history, notification. False when it changed
// nothing worth recording.
bool commitRun(EditorState& state, Layer& layer, const FilterInfo& info, QRect region, FilterOutcome outcome, Surface original)
{
    // Any outcome other than Changed puts the original pixels back, because the run may have taken
    // the layer's own pixels.
    const bool changed = outcome.kind == FilterOutcome::Kind::Changed;
    layer.canvas = changed ? std::move(outcome.pixels) : std::move(original);
    // Auto enhance with nothing to enhance does nothing at all.
    if (!changed && info.type == "autoenhance")
        return false;
    // Only a change is composited, yet an unchanged run of any filter other than auto enhance is
    // still recorded and notified.
    if (changed)
        composite(state, documentRectOf(layer, region));
    pushHistory(state, QString::fromUtf8(info.title.data(), qsizetype(info.title.size())));
    if (!info.doneMessage.empty())
        toast(state, QString::fromUtf8(info.doneMessage.data(), qsizetype(info.doneMessage.size())));
    return true;
}

} // namespace

bool refusesSmartFilterLayer(EditorState& state)
{
    const Layer* layer = getActiveLayer(state);
    if (!layer || !layer->hasSmartFilters())
        return false;
    toast(state, kSmartFilterRefusal);
    return true;
}

bool runFilterNow(EditorState& state, std::string_view type, const FilterSettings* settings)
{
    if (refusesSmartFilterLayer(state))
        return false;
    auto run = prepareRun(state, type, settings);
    if (!run)
        return false;
    Layer& layer = *getActiveLayer(state);
    // The layer's pixels are lent to the run: when history does not hold them as well, the
    // result takes their memory instead of new memory.
    layer.canvas = Surface();
    // consumeSource lets startResult move the source into the result instead of copying it, which
    // is why the layer lets go of its pixels first.
    run->consumeSource = true;
    Work work;
    FilterOutcome outcome = runFilter(*run, work);
    // The source goes back as the original so that commitRun can restore it when the outcome is
    // not Changed.
    return commitRun(state, layer, *run->info, run->region, std::move(outcome), std::move(run->source));
}

void runFilterTask(EditorState& state, std::string_view type)
{
    if (refusesSmartFilterLayer(state))
        return;
    auto prepared = prepareRun(state, type, nullptr);
    if (!prepared)
        return;
    // The layer keeps its pixels while the window goes on drawing them; the run reads a shared copy.
    auto run = std::make_shared<FilterRun>(std::move(*prepared));
    auto outcome = std::make_shared<FilterOutcome>();
    const LayerId id = getActiveLayer(state)->id;
    BackgroundTask task;
    task.label = QString::fromUtf8(run->info->title.data(), qsizetype(run->info->title.size())) + "\u2026";
    // The work captures only shared pointers, so the run and its outcome outlive this function;
    // cancellation and progress go through the task's TaskProgress.
    task.work = [run, outcome](TaskProgress& progress) {
        Work work([&] { return progress.cancelled(); }, [&](double f) { progress.set(f); });
        *outcome = runFilter(*run, work);
    };
    // Runs after the work ends; the layer is found again by id because its index may have changed
    // or the layer may be gone.
    task.finish = [&state, run, outcome, id] {
        const int i = layerIndexOf(state, id);
        if (i < 0 || outcome->kind == FilterOutcome::Kind::Abandoned)
            return;
        Layer& layer = state.layers[i];
        // Nothing edits the document while a task runs; a layer that changed anyway keeps its edit.
        if (layer.canvas.contentKey() != run->source.contentKey())
            return;
        // The layer's current pixels serve as the original, so an outcome that is not Changed
        // leaves them as they are.
        commitRun(state, layer, *run->info, run->region, std::move(*outcome), layer.canvas);
    };
    runTask(state, std::move(task));
}

bool applyFilter(EditorState& state, std::string_view type)
{
    const FilterInfo* info = findFilter(type);
    // Only filters whose route is Immediate run here; any other route, like an unknown type,
    // returns false with nothing done.
    if (!info || info->route != FilterRoute::Immediate)
        return false;
    return runFilterNow(state, type);
}

void autoEnhance(EditorState& state)
{
    runFilterNow(state, "autoenhance");
}

Surface contentAwareFilled(const Surface& source, QRect rect, uint64_t seed)
{
    const QRect onSurface = rect & source.rect();
    if (onSurface.isEmpty())
        return source;
    // Example: a 100 × 40 rectangle gives pad max(10, round(12)) = 12, so samples land 12 to 24
    // pixels away; any rectangle whose shorter side is at most 34 gets pad 10.
    const int pad = std::max(10, int(roundHalfUp(0.3 * std::min(rect.width(), rect.height()))));
    // All samples come from this unchanged copy, so filled pixels never feed other filled pixels.
    const PixelBlock whole = source.readPixels();
    PixelBlock filled = source.readPixels(onSurface.x(), onSurface.y(), onSurface.width(), onSurface.height());
    const int w = source.width(), h = source.height();
    parallelFor(onSurface.top(), onSurface.bottom() + 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = onSurface.left(); x <= onSurface.right(); ++x) {
                uint32_t sum[4] = {0, 0, 0, 0}, taken = 0;
                // Each pixel owns 16 slots of the seeded sequence and uses all 16, two per
                // attempt, so the result depends only on seed and position, not on how parallelFor
                // splits the rows.
                const uint64_t pixel = (uint64_t(y) * uint64_t(w) + uint64_t(x)) * 16;
                for (int attempt = 0; attempt < 8; ++attempt) {
                    const double angle = uniformAt(seed, pixel + 2 * attempt) * 2 * std::numbers::pi;
                    const double distance = pad + uniformAt(seed, pixel + 2 * attempt + 1) * pad;
                    const int sx = int(roundHalfUp(x + std::cos(angle) * distance));
                    const int sy = int(roundHalfUp(y + std::sin(angle) * distance));
                    // Samples off the surface or anywhere inside the rectangle, including parts of
                    // it off the surface, are discarded.
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h || rect.contains(sx, sy))
                        continue;
                    const uint8_t* p = whole.at(sx, sy);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c];
                    ++taken;
                }
                // With no usable sample, the pixel keeps its own value.
                if (taken == 0)
                    continue;
                uint8_t* out = filled.at(x - onSurface.x(), y - onSurface.y());
                for (int c = 0; c < 4; ++c)
                    out[c] = uint8_t(divRoundEven(sum[c], taken));
            }
        }
    }, 4);
    Surface out = source;
    out.writePixels(filled, onSurface.x(), onSurface.y());
    return out;
}

void contentAwareFill(EditorState& state, uint64_t seed)
{
    if (refusesSmartFilterLayer(state))
        return;
    if (!state.selection) {
        toast(state, "Make a selection first");
        return;
    }
    const Layer* layer = getActiveLayer(state);
    if (!layer || layer->isGroup || layer->canvas.isNull())
        return;
    const Selection& s = *state.selection;
    // The selection box is rounded in document coordinates, then moved by the layer offset and
    // truncated; it is not clipped here, so the fill computes pad and excludes samples using the
    // full rectangle.
    const QRect rect(int(std::trunc(roundHalfUp(s.x) - layer->x)), int(std::trunc(roundHalfUp(s.y) - layer->y)),
                     int(roundHalfUp(s.w)), int(roundHalfUp(s.h)));
    // The sampling runs off the interface thread; the layer keeps its pixels meanwhile.
    const Surface source = layer->canvas;
    const LayerId id = layer->id;
    auto filled = std::make_shared<Surface>();
    BackgroundTask task;
    task.label = "Content-Aware Fill\u2026";
    // The fill cannot be stopped once started; the work ignores its TaskProgress.
    task.cancellable = false;
    task.work = [source, rect, seed, filled](TaskProgress&) { *filled = contentAwareFilled(source, rect, seed); };
    task.finish = [&state, source, rect, id, filled] {
        const int i = layerIndexOf(state, id);
        // The result is dropped if the layer is gone or its pixels changed while the fill ran.
        if (i < 0 || state.layers[i].canvas.contentKey() != source.contentKey())
            return;
        // The redraw covers only the rectangle's part on the surface, the only pixels rewritten.
        _showFilterResult(state, id, std::move(*filled), rect & source.rect());
        pushHistory(state, "Content-Aware Fill");
        toast(state, "Content-aware fill applied");
    };
    runTask(state, std::move(task));
}

void contentAwareFill(EditorState& state)
{
    contentAwareFill(state, QRandomGenerator::global()->generate64());
}

} // namespace tc
