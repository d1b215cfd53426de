#pragma once

#include <QPointF>

#include <array>
#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace tc {

struct EditorState;
struct Layer;
struct ViewGeometry;

// The eight handles of the move tool, in hit-test order.
inline constexpr std::array<std::string_view, 8> kHandleNames{"tl", "tr", "bl", "br", "t", "b", "l", "r"};

bool isCornerHandle(std::string_view handle);

// Where each handle of `layer` sits: on its visual box, clamped into 2..docW - 2 and
// 2..docH - 2 so that handles of layers larger than the document stay reachable.
std::array<QPointF, 8> handlePositions(const EditorState& state, const Layer& layer);

// Whether the move tool shows handles for the layer (groups and adjustment layers have none,
// and so cannot be hit).
bool layerHasHandles(const Layer& layer);

struct HandleHit {
    std::string handle; // a handle name, or "rotate"
    std::string cursor; // "nwse-resize", "nesw-resize", "ns-resize", "ew-resize" or "grab"
};

// The handle under document point (x, y): within 8 / zoom of a handle in both axes, else
// "rotate" strictly between 8 / zoom and 20 / zoom of a corner.
std::optional<HandleHit> _hitHandle(const EditorState& state, double x, double y, const Layer& layer);

// The active layer's box, handles, rotation hints and size label, when the move tool shows them.
void drawLayerBounds(QPainter& p, const EditorState& state, const ViewGeometry& view);

} // namespace tc
