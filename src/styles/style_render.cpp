/*
 * Draws a styled layer with its passes around it and keeps the passes of recently drawn layers
 * between redraws. passesFor finds or creates the layer's entry in a most-recently-drawn list,
 * rebuilds the passes only when the source picture, the styles or the opacity differ, and then
 * trims old entries past a byte budget. drawStyledLayer draws the under pass, then the layer with
 * its tone filter, alpha and blend, then the separate gradient, then the over pass.
 * registerLayerStyles hands the renderer, the reach and the JSON codec to the core for it to call
 * back.
 */
#include "styles/style_render.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/effect_reach.h"
#include "core/editor_state.h"
#include "io/project_file.h"
#include "styles/style_passes.h"
#include "styles/styles_json.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>

namespace tc {

// One entry per layer identity, most recently drawn first.
struct StyledLayerCache {
    struct Source {
        // Compared as a whole: any difference drops the entry's planes as well as its passes.
        Surface::ContentKey canvas, mask;
        double scale = 100, rotate = 0;
        QSize size;
        QPointF offset; // of the picture from the layer's position
        bool operator==(const Source&) const = default;
    };
    struct Entry {
        LayerId layer = 0;
        Source source;
        LayerStyles styles;
        double opacity = 1;
        // False until the first build, so a new entry is always built even if its default fields
        // match.
        bool built = false;
        StylePlaneCache planes;
        StylePasses passes;
        size_t bytes() const { return planes.bytes() + passes.bytes(); }
    };
    std::list<Entry> entries;
    // The number of pass builds so far, reported by styleCacheStats.
    long long builds = 0;
};

namespace {

// The cache stops growing here; the layer being drawn always keeps its entry.
constexpr size_t kStyleCacheBudget = size_t(768) << 20;

// What the picture was made from: the layer's pixels and mask and its quick transform (the
// compositor hands a new surface each time for a masked or transformed layer).
StyledLayerCache::Source sourceOf(const Layer& layer, const Surface& image, double docX, double docY)
{
    StyledLayerCache::Source s;
    s.canvas = layer.canvas.contentKey();
    s.mask = layer.mask ? layer.mask->contentKey() : Surface::ContentKey{};
    s.scale = layer.fx.scale;
    s.rotate = layer.fx.rotate;
    s.size = image.size();
    // Measured from the layer's position, so moving the layer alone does not count as a new
    // source.
    s.offset = QPointF(docX - layer.x, docY - layer.y);
    return s;
}

const StylePasses& passesFor(EditorState& state, const Layer& layer, const Surface& image, double docX, double docY)
{
    // Created on the first styled draw.
    if (!state._styleCache)
        state._styleCache = std::make_shared<StyledLayerCache>();
    StyledLayerCache& cache = *state._styleCache;
    auto it = std::find_if(cache.entries.begin(), cache.entries.end(), [&](const auto& e) { return e.layer == layer.id; });
    if (it == cache.entries.end()) {
        cache.entries.emplace_front();
        cache.entries.front().layer = layer.id;
    } else {
        // splice moves the found entry to the front without copying its planes or passes.
        cache.entries.splice(cache.entries.begin(), cache.entries, it);
    }
    StyledLayerCache::Entry& entry = cache.entries.front();
    const StyledLayerCache::Source source = sourceOf(layer, image, docX, docY);
    // Opacity is compared because the strokes carry it in their pixels.
    if (!entry.built || !(entry.source == source) || !(entry.styles == *layer.styles) || entry.opacity != layer.opacity) {
        // Only a new source drops the planes; a change of styles or opacity keeps them so that
        // unchanged effects reuse theirs.
        if (!(entry.source == source))
            entry.planes = StylePlaneCache{};
        entry.source = source;
        entry.styles = *layer.styles;
        entry.opacity = layer.opacity;
        entry.passes = buildStylePasses(image, entry.styles, layer.opacity, entry.planes);
        entry.built = true;
        ++cache.builds;
    }
    size_t total = 0;
    // Sums sizes from newest to oldest; once the running total passes the budget, every later
    // entry is erased, while the front entry, the one just drawn, stays even if it alone exceeds
    // the budget.
    for (auto e = cache.entries.begin(); e != cache.entries.end();) {
        total += e->bytes();
        if (e != cache.entries.begin() && total > kStyleCacheBudget)
            e = cache.entries.erase(e);
        else
            ++e;
    }
    // The returned reference may be erased or rebuilt by the next call, so it is used before the
    // next lookup.
    return entry.passes;
}

void drawAt(Canvas2D& target, const Surface& image, double x, double y)
{
    // A pass with nothing enabled is a null surface and is skipped.
    if (!image.isNull())
        target.drawImage(image, x, y);
}

void renderStyledLayer(EditorState& state, Canvas2D& target, const Layer& layer, const Surface& image, double docX,
                       double docY, bool fast)
{
    drawStyledLayer(state, target, layer, image, docX, docY, fast);
}

QJsonValue stylesToJson(const LayerStyles& styles)
{
    return layerStylesToJson(styles);
}

std::shared_ptr<const LayerStyles> stylesFromJson(const QJsonObject& json)
{
    return std::make_shared<const LayerStyles>(layerStylesFromJson(json));
}

} // namespace

void drawStyledLayer(EditorState& state, Canvas2D& target, const Layer& layer, const Surface& image, double docX,
                     double docY, bool fast)
{
    // Fast mode or a layer without styles draws only the layer itself and never touches the cache.
    const StylePasses* passes = (!fast && layer.styles) ? &passesFor(state, layer, image, docX, docY) : nullptr;
    // The outer save gives back the caller's alpha and operator at the end; the passes are drawn
    // source-over at alpha 1 because their opacities are already in their pixels.
    target.save();
    target.setGlobalAlpha(1);
    target.setGlobalCompositeOperation(CompositeOp::SourceOver);
    if (passes)
        drawAt(target, passes->under, docX + passes->underAt.x(), docY + passes->underAt.y());
    // The inner save limits the tone filter, the layer alpha and the blend mode to the layer's own
    // pixels.
    target.save();
    if (layer.fx.hasTone())
        target.setFilter(toneFilterString(layer.fx.brightness, layer.fx.contrast, layer.fx.saturation));
    target.setGlobalAlpha(std::clamp(layer.opacity, 0.0, 1.0));
    target.setGlobalCompositeOperation(layer.blendMode);
    target.drawImage(image, docX, docY);
    target.restore();
    if (passes && !passes->gradient.isNull()) {
        target.setGlobalAlpha(passes->gradientAlpha);
        target.setGlobalCompositeOperation(passes->gradientOp);
        drawAt(target, passes->gradient, docX + passes->gradientAt.x(), docY + passes->gradientAt.y());
        // Reset so the over pass is drawn source-over at full alpha.
        target.setGlobalAlpha(1);
        target.setGlobalCompositeOperation(CompositeOp::SourceOver);
    }
    if (passes)
        drawAt(target, passes->over, docX + passes->overAt.x(), docY + passes->overAt.y());
    target.restore();
}

double layerStyleReach(const Layer& layer)
{
    return layer.styles ? styleReach(*layer.styles) : 0;
}

StyleCacheStats styleCacheStats(const EditorState& state)
{
    StyleCacheStats stats;
    if (!state._styleCache)
        return stats;
    for (const auto& e : state._styleCache->entries)
        stats.bytes += e.bytes();
    stats.builds = state._styleCache->builds;
    return stats;
}

namespace {

QMargins styledReachMargins(const Layer& layer)
{
    // Rounded up to whole pixels and equal on all four sides.
    const int r = int(std::ceil(layerStyleReach(layer)));
    return QMargins(r, r, r, r);
}

} // namespace

void registerLayerStyles()
{
    // The core calls these back for styled layers, their reach and their saved form.
    setStyledLayerRenderer(renderStyledLayer);
    setStyledLayerReach(styledReachMargins);
    setLayerStylesCodec(LayerStylesCodec{stylesToJson, stylesFromJson});
}

} // namespace tc
