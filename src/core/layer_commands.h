#pragma once

#include "core/composite_op.h"
#include "core/layer.h"
#include "core/surface.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc {

struct EditorState;

// Topmost visible, non-group layer whose pixel under (x, y) has alpha above 10; -1 if none.
int findLayerAtPoint(const EditorState& state, double x, double y);
// Selected layer indices that are in range and not group headers, in the set's order.
std::vector<int> selectedLayerIndices(const EditorState& state);

// Puts a layer on top of the stack as the active and only selected layer, and redraws.
void insertLayerOnTop(EditorState& state, Layer layer);

void addLayer(EditorState& state, std::optional<QString> name = std::nullopt, const Surface* image = nullptr);
void addLayerGroup(EditorState& state);
void deleteLayer(EditorState& state);
void duplicateLayer(EditorState& state);
void mergeDown(EditorState& state);
void flattenImage(EditorState& state);
void moveLayerUp(EditorState& state);
void moveLayerDown(EditorState& state);
void setLayerBlend(EditorState& state, CompositeOp mode);
void setLayerOpacity(EditorState& state, const QString& value);
void resetLayerPosition(EditorState& state);
void addLayerMask(EditorState& state);
void deleteLayerMask(EditorState& state);
void toggleMaskEdit(EditorState& state);
void toggleClippingMask(EditorState& state);
void rotateLayer(EditorState& state, int degrees);
enum class FlipDirection { Horizontal, Vertical };
void flipLayer(EditorState& state, FlipDirection direction);
void scaleLayerPrompt(EditorState& state);
void centerLayerOnCanvas(EditorState& state);
void fitLayerToCanvas(EditorState& state);
void convertToSmartObject(EditorState& state);
void rasterizeSmartObject(EditorState& state);
void linkSelectedLayers(EditorState& state);
void unlinkLayer(EditorState& state);

// ---- the layers panel's row actions ----

// The selection always holds the active layer after a rebuild.
void syncLayerSelection(EditorState& state);
enum class RowClick { Plain, Toggle, Range }; // plain, Ctrl (or multi-select mode), Shift
void layerRowClicked(EditorState& state, int index, RowClick kind);
// Drag and drop: the layer at `from` takes the place of the layer at `to`. No history entry.
void moveLayerTo(EditorState& state, int from, int to);
// Trimmed, cut to kMaxLayerNameLength, non-empty and different: renames and records
// "Rename Layer".
bool renameLayer(EditorState& state, int index, const QString& text);
// Asks for a new name for the active layer; a blank answer changes nothing.
void _renameActiveLayer(EditorState& state);
void toggleLayerVisibility(EditorState& state, int index);

} // namespace tc
