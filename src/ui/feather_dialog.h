#pragma once

#include <optional>

class QWidget;

namespace tc {

// "Feather Selection": Radius, a whole number 1 to 100, starting at `initial`; "Cancel", "OK".
// The radius chosen, or nothing when cancelled.
std::optional<int> askFeatherRadius(QWidget* parent, int initial);

} // namespace tc
