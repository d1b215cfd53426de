#pragma once

#include <QKeyCombination>
#include <QString>

#include <optional>
#include <span>

class QKeyEvent;
class QWidget;

namespace tc {

// The editor's keyboard shortcuts: one table from key combination to command id. Keys are bound
// here explicitly (never through the platform's standard key sequences, whose Delete includes
// Ctrl+D on X11).
struct KeyBinding {
    QKeyCombination keys;
    const char* command;
};

std::span<const KeyBinding> keyBindings();

// The command bound to a key press, if any. Keypad and layout variants of "+", "=" and "-" count
// as the same key.
std::optional<QString> commandForKey(const QKeyEvent& event);

// Keys typed into a text field, list or number box belong to that widget.
bool focusTakesKeys(const QWidget* focus);

} // namespace tc
