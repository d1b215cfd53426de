#pragma once

#include "core/composite_op.h"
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

} // namespace tc
