#pragma once

#include "imaging/compositing_tools.h"

#include <functional>
#include <optional>

class QButtonGroup;
class QWidget;

namespace tc {

// The sixteen gradient preset swatches, eight a row, each named `objectName` and showing its
// preset's tooltip; a click gives `picked` its preset. The swatches are checkable, one at a time,
// in the returned grid's `group`.
QWidget* gradientPresetGrid(const QString& objectName, std::function<void(const GradientPreset&)> picked, QButtonGroup** group);

// "Feather Layer Edges": Radius 1..15 px (2 at first); the radius, or nothing when cancelled.
std::optional<int> askFeatherLayerEdges(QWidget* parent);

// "Generate Gradient Background": the preset swatches, three colours, the direction (no corner
// radial) and "3 Colors"; starts from `initial` and gives what "Apply to Background Layer" took.
std::optional<GradientFill> askGradientBackground(QWidget* parent, const GradientFill& initial);

} // namespace tc
