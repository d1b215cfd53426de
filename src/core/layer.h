#pragma once

#include "core/composite_op.h"
#include "core/params.h"
#include "core/surface.h"

#include <QString>
#include <QTransform>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tc {

// Records attached by later features; their libraries define them. The layer holds them as
// immutable values, so copying a layer copies them deeply in effect.
struct TextData;
struct LayerStyles;

// A layer's identity for the run: never reused, kept by history and tab snapshots, new for a
// duplicate. Work that outlives one event holds a layer by id, never by index.
using LayerId = uint64_t;
LayerId newLayerId();

// The quick-effect block: scale and rotation about the surface centre, a tone filter, a simple
// shadow and outline. Colours are "#rrggbb".
struct LayerFx {
    double scale = 100; // percent
    double rotate = 0;  // degrees, clockwise
    double brightness = 0;
    double contrast = 0;
    double saturation = 0;
    double shadowBlur = 0;
    double shadowOpacity = 0; // percent
    double shadowX = 0;
    double shadowY = 4;
    QString shadowColor = "#000000";
    double outlineSize = 0;
    QString outlineColor = "#ffffff";
    QString colorTint = "#ff8844";
    double colorTintStrength = 0;
    double edgeSoftness = 0;
    double defringe = 0;
    double innerGlow = 0;
    QString innerGlowColor = "#000000";

    bool operator==(const LayerFx&) const = default;
    bool isTransformed() const { return scale != 100 || rotate != 0; }
    bool hasTone() const { return brightness != 0 || contrast != 0 || saturation != 0; }
};

// One entry of a layer's non-destructive filter stack.
struct NDFilter {
    int id = 0;
    std::string type;
    QString name;
    Params params;
    bool enabled = true;

    bool operator==(const NDFilter&) const = default;
};

// Working surface derived from a layer; copying a layer never copies it.
struct DerivedSurface {
    Surface surface;
    DerivedSurface() = default;
    DerivedSurface(const DerivedSurface&) {}
    DerivedSurface& operator=(const DerivedSurface&) { return *this; }
};

// Why the pixels of a layer with smart filters are not painted, filtered or retouched: the next
// re-render would start again from the saved pixels and drop the change.
inline constexpr const char* kSmartFilterRefusal = "Layer has smart filters \u2014 rasterize it or edit a new layer";

// Longer names are cut to this many characters when they are given (loading, renaming).
inline constexpr int kMaxLayerNameLength = 255;

struct Layer {
    LayerId id = newLayerId();
    QString name;
    Surface canvas;
    bool visible = true;
    double opacity = 1.0;
    CompositeOp blendMode = CompositeOp::SourceOver;
    double x = 0, y = 0;
    // Greyscale coverage (white keeps, black hides), applied in the layer's own pixel coordinates.
    std::optional<Surface> mask;
    bool isGroup = false;
    LayerFx fx;
    std::shared_ptr<const TextData> textData;
    std::shared_ptr<const LayerStyles> styles;
    bool clippedTo = false;
    bool isAdjustment = false;
    std::string adjType;
    Params adjParams;
    std::vector<NDFilter> ndFilters;
    std::optional<Surface> _ndOriginal;
    bool isSmartObject = false;
    std::optional<Surface> _smartOriginal;
    QString _linkGroup;
    DerivedSurface _maskCache;

    Layer() = default;
    Layer(QString name, int width, int height) : name(std::move(name)), canvas(width, height) {}

    int width() const { return canvas.width(); }
    int height() const { return canvas.height(); }
    bool isText() const { return textData != nullptr; }
    // A layer whose own pixels are drawn: not a group header, not an adjustment.
    bool isPixelLayer() const { return !isGroup && !isAdjustment; }
    // Its pixels are a smart-filter stack's rendering of _ndOriginal (the stack may be empty).
    bool hasSmartFilters() const { return _ndOriginal.has_value(); }

    // Rectangle the layer covers in the document, with its quick-effect scale about the surface
    // centre (rotation not included).
    QRectF displayedBounds() const;
};

// Layer pixel -> document point with the layer's quick-effect scale and rotation about the
// surface centre, as the layer is drawn; masks share their layer's pixel coordinates.
QTransform layerToDocument(const Layer& layer);

// `name` cut to kMaxLayerNameLength characters (code points), never inside a surrogate pair:
// a longer name is nothing anyone reads, and shaping it would stall every panel that shows it.
QString cappedLayerName(const QString& name);

// The layer copy used by Duplicate and by copy and paste: name + " copy", a new identity, same
// pixels, visibility, opacity, blend, position, effects, mask, text, styles and adjustment; not
// a group, not clipped, no filter stack, no smart-object source, no link group.
Layer cloneLayer(const Layer& layer);

} // namespace tc
