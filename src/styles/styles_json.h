#pragma once

#include "styles/layer_styles.h"

#include <QJsonObject>

#include <memory>

namespace tc {

// Layer styles in project files and the project store; both directions are reentrant (the
// auto-save writes on a worker).

// Every section with every field; choices by their saved names.
QJsonObject layerStylesToJson(const LayerStyles& styles);
// Sections or fields that are missing or not of their type take the editor's defaults; numbers
// are clamped to their slider ranges, colours must be "#rrggbb", choices must come from their
// lists. Never fails: a styles object always gives a record.
LayerStyles layerStylesFromJson(const QJsonObject& json);

} // namespace tc
