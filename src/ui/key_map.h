#pragma once

#include <QKeyCombination>
#include <QString>

#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace tc {

// Where a shortcut works.
enum class KeyScope {
    Editor,   // not while a text field, list or number box has the focus: the keys are its own
    AnyFocus, // whatever has the focus
};

// The editor's keyboard shortcuts: the one table from key combination to command id, which also
// gives the shortcut labels of menus and tooltips. Keys are bound here explicitly (never through
// the platform's standard key sequences, whose Delete includes Ctrl+D on X11).
struct KeyBinding {
    QString command;
    QKeyCombination keys;
    bool shiftToo = false; // the binding also works with Shift held (the tool keys)
    KeyScope scope = KeyScope::Editor;
};

// In order of precedence; a command's first binding is the one its label shows. The tool keys
// come from the tool table, as "tool:" followed by the tool's identifier.
const std::vector<KeyBinding>& keyBindings();

// "Ctrl+Shift+Z", "Ctrl++", "X"; empty for a command without a key.
QString shortcutLabel(const QString& command);

// Where the keyboard focus is when a key arrives.
enum class KeyFocus { Editor, Field };

// The command bound to a key press, if any. Keypad and layout variants of "+", "=" and "-" count
// as the same key. With the focus in a field only bindings that work with any focus apply.
std::optional<QString> commandForKey(const QKeyEvent& event, KeyFocus focus = KeyFocus::Editor);

// Keys typed into a text field, list or number box belong to that widget.
bool focusTakesKeys(const QWidget* focus);
// A one-line field (text, number or drop-down) that Enter or Escape finishes with: the keys
// then go back to the editor.
bool focusIsField(const QWidget* focus);

} // namespace tc
