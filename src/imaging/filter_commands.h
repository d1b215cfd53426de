#pragma once

#include "core/layer.h"
#include "core/selection_record.h"
#include "imaging/filter_registry.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>
#include <string_view>

namespace tc {

struct EditorState;

// The rectangle of a layer's pixels that a selection's box covers: the box moved by the layer's
// offset, fractions dropped towards zero, cut to the surface. Empty when they do not meet.
QRect selectionRegion(const Selection& selection, double layerX, double layerY, QSize surface);

// What a filter changes on the active layer.
struct FilterTarget {
    LayerId layer = 0;
    QRect region; // in the layer's pixels, on its surface, never empty
    // A coverage selection limits the change to its coverage (region-sized Format_Alpha8);
    // shapes filter their whole rectangle. Null: the whole region changes.
    std::shared_ptr<const QImage> coverage;
};

// The filter region: with a selection its rectangle (see selectionRegion), without one the
// layer's whole surface; FilterArea::Surface always takes the whole surface. Nothing without an
// active layer, on a group header or when the region is empty.
std::optional<FilterTarget> filterTarget(const EditorState& state, FilterArea area);

// Where a change of `region` of a layer shows in the document, for redraws: through the layer's
// quick-effect transform and widened by its effect reach.
QRect documentRectOf(const Layer& layer, QRect region);

// Says kSmartFilterRefusal when the active layer's pixels are a smart-filter stack's rendering,
// which filters and retouching leave alone.
bool refusesSmartFilterLayer(EditorState& state);

// Runs a filter on the active layer at once, on the calling thread, with `settings` (the dialog's
// defaults when not given); redraws what changed, records the filter's title and shows its
// notification. False, with nothing changed or recorded, for an unknown type or when there is no
// target (see filterTarget).
bool runFilterNow(EditorState& state, std::string_view type, const FilterSettings* settings = nullptr);
// The same with the dialog's defaults as a background task (progress, cancellable), for the
// menu: the result is applied when the run ends, unless the user cancelled.
void runFilterTask(EditorState& state, std::string_view type);

// The immediate filters of the Filter menu (invert through pixelate, the photo filters, HDR
// toning and the chromatic-aberration fix). Any other name changes and records nothing.
bool applyFilter(EditorState& state, std::string_view type);

// The menu bar's "Auto" button: auto enhance on the active layer's whole surface; nothing when
// there is no layer or every pixel is nearly transparent.
void autoEnhance(EditorState& state);

// Fills the selection's rectangle of the active layer with the mean of samples taken around it
// (8 tries a pixel at a distance between pad and twice pad, pad = max(10, 30 % of the shorter
// side)), as a background task applied when it ends. Without a selection: "Make a selection first".
void contentAwareFill(EditorState& state, uint64_t seed);
void contentAwareFill(EditorState& state);
// The fill itself: `source` with the pixels of `rect` (layer pixels) that lie on it filled.
Surface contentAwareFilled(const Surface& source, QRect rect, uint64_t seed);

// Shows `pixels` as the layer's surface (the result of a filter on `region`) and asks for a
// redraw of where it changed. Nothing when the layer is gone or changed size.
void _showFilterResult(EditorState& state, LayerId layer, Surface pixels, QRect region);

} // namespace tc
