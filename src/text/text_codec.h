#pragma once

#include "text/text_data.h"

#include <QJsonObject>
#include <QJsonValue>

#include <memory>

namespace tc {

// Text records in project files and the project store. Both directions are reentrant (auto-save
// writes on a worker).

// Every field; records that are absent are written as null.
QJsonValue textDataToJson(const TextData& text);
// Every number is clamped to the range of the control that sets it, enumerations outside their
// lists take their defaults, colours must be "#rrggbb", the text is cut to kMaxTextLength code
// points and a mask image must be a PNG, JPEG or WebP data URL (else no mask). A record without
// text is refused (nullptr).
std::shared_ptr<const TextData> textDataFromJson(const QJsonObject& json);

inline constexpr int kMaxTextLength = 10000;

// Registers the two with the project file.
void registerTextDataCodec();

} // namespace tc
