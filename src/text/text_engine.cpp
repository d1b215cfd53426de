/*
 * Turns text and its options into a layer. The record is resolved so it names every effect drawn,
 * then laid out and painted either around a circle or in passes that may then be column-warped.
 * The layout's padding and top room are written into the stored record. rerenderTextLayer compares
 * the old and new padding to keep the glyphs in place.
 */
#include "text/text_engine.h"

#include "text/text_layout.h"
#include "text/text_passes.h"
#include "text/text_warp.h"

#include <cmath>
#include <memory>

namespace tc {
namespace {

const Error kTooLarge{"Text is too large to render"};

// The record a render keeps: the options with the effects it drew resolved and summarised.
TextData resolvedRecord(const QString& text, const TextData& options)
{
    TextData r = options;
    r.text = text;
    r.outlines = effectiveOutlines(options);
    r.shadows = effectiveShadows(options);
    r.fill = effectiveFill(options);
    // A solid fill mirrors its colour into `color`. A gradient keeps any existing colour, or
    // white, so the record still holds a solid colour.
    if (r.fill->type == TextFillType::Solid)
        r.color = r.fill->color;
    else if (!r.color)
        r.color = "#ffffff";
    // The summaries follow the first list entries, so a reader of only the older fields sees the
    // outline and the top shadow that were drawn.
    r.strokeWidth = r.outlines->empty() ? 0 : r.outlines->front().size;
    r.strokeColor = r.outlines->empty() ? "#000000" : r.outlines->front().color;
    r.shadowBlur = r.shadows->empty() ? 0 : r.shadows->front().blur;
    r.shadowColor = r.shadows->empty() ? "#000000" : r.shadows->front().color;
    return r;
}

} // namespace

Result<Layer> _renderTextLayer(const QString& text, const TextData& options)
{
    if (text.isEmpty())
        return Error{"There is no text to render"};
    if (!std::isfinite(options.size) || !(options.size > 0))
        return Error{"Text size must be above 0"};
    TextData record = resolvedRecord(text, options);
    const TextLayout layout = layoutText(record);
    record._effectPad = layout.effectPad;
    record._extraTop = layout.extraTop;

    Surface surface;
    if (record.warp == TextWarp::Circle) {
        const CircleGeometry circle =
            circleGeometry(layout.maxW, effectiveWarpAmount(record) / 100, record.size, layout.effectPad);
        if (!isValidSurfaceSize(circle.side, circle.side))
            return kTooLarge;
        surface = Surface(int(circle.side), int(circle.side));
        if (!surface.isNull())
            paintTextCircle(surface, layout, record, circle.radius);
    } else {
        if (!isValidSurfaceSize(layout.width, layout.height))
            return kTooLarge;
        surface = Surface(int(layout.width), int(layout.height));
        if (!surface.isNull()) {
            paintTextPasses(surface, layout, record);
            if (record.warp != TextWarp::None)
                surface = applyColumnWarp(surface, record.warp, effectiveWarpAmount(record), record.size);
        }
    }
    if (surface.isNull())
        return kTooLarge;

    Layer layer(textLayerName(text), 0, 0);
    layer.canvas = std::move(surface);
    layer.textData = std::make_shared<const TextData>(std::move(record));
    return layer;
}

Result<void> rerenderTextLayer(Layer& layer, const TextData& options)
{
    auto rendered = _renderTextLayer(options.text, options);
    if (!rendered)
        return rendered.error();
    // With an old pad of 10 and a new pad of 14, the shift is -4. The layer moves 4 px up and
    // left, so glyphs now 14 px inside the surface stay on the same document pixels. A layer
    // without a record counts as the default pad of 10.
    const double oldPad = layer.textData ? layer.textData->_effectPad : 10;
    const double shift = oldPad - rendered->textData->_effectPad;
    layer.x += shift;
    layer.y += shift;
    layer.canvas = std::move(rendered->canvas);
    layer.textData = rendered->textData;
    return {};
}

} // namespace tc
