/*
 * Builds the editor's single shortcut table, the fixed rows followed by each tool's letter key,
 * and answers from it which label a command shows and which command a key press triggers. The
 * table is built on the first call to keyBindings and reused afterwards. Lookups scan it in order,
 * so the first matching binding wins. The focus helpers decide whether keys belong to the focused
 * widget. A caller then passes KeyFocus::Field, which limits matching to AnyFocus bindings.
 */
#include "ui/key_map.h"

#include "tools/tool.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <array>

namespace tc {
namespace {

// Short aliases, so each row reads like the key combination it binds.
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Alt = Qt::AltModifier;

// A compile-time form of KeyBinding: a const char* lets kRows be constexpr, and buildBindings
// converts each row to a QString.
struct Row {
    const char* command;
    QKeyCombination keys;
    KeyScope scope = KeyScope::Editor;
    bool shiftToo = false;
};

// Rows tagged Any fire even while a field has the focus.
constexpr auto Any = KeyScope::AnyFocus;

// A command's first row is the key its menu entry shows; later rows are further keys for it.
constexpr std::array kRows{
    Row{"undo", Ctrl | Qt::Key_Z},
    Row{"redo", Ctrl | Shift | Qt::Key_Z},
    Row{"redo", Ctrl | Qt::Key_Y},
    Row{"ctxCopy", Ctrl | Qt::Key_C},
    Row{"ctxCut", Ctrl | Qt::Key_X},
    Row{"ctxPaste", Ctrl | Qt::Key_V},
    Row{"saveProject", Ctrl | Qt::Key_S},
    Row{"saveProjectAs", Ctrl | Alt | Qt::Key_S},
    Row{"showExport", Ctrl | Shift | Qt::Key_S},
    Row{"mergeDown", Ctrl | Qt::Key_E},
    Row{"quickExport", Ctrl | Shift | Qt::Key_E},
    Row{"openFile", Ctrl | Qt::Key_O},
    Row{"placeImage", Ctrl | Shift | Qt::Key_O},
    Row{"newDoc", Ctrl | Qt::Key_N},
    Row{"addLayer", Ctrl | Shift | Qt::Key_N},
    Row{"selectAll", Ctrl | Qt::Key_A},
    Row{"clearSelection", Ctrl | Qt::Key_D},
    Row{"duplicateLayer", Ctrl | Qt::Key_J},
    Row{"freeTransform", Ctrl | Qt::Key_T},
    Row{"showCurves", Ctrl | Qt::Key_M},
    Row{"showLevels", Ctrl | Qt::Key_L},
    Row{"zoomIn", Ctrl | Qt::Key_Plus},
    Row{"zoomIn", Ctrl | Qt::Key_Equal},
    Row{"zoomOut", Ctrl | Qt::Key_Minus},
    Row{"zoomFit", Ctrl | Qt::Key_0},
    Row{"zoom100", Ctrl | Qt::Key_1},
    Row{"nextTab", Ctrl | Qt::Key_Tab},
    Row{"previousTab", Ctrl | Shift | Qt::Key_Tab},
    Row{"previousTab", Ctrl | Shift | Qt::Key_Backtab}, // what X11 sends for Shift+Tab
    Row{"closeActiveTab", Ctrl | Qt::Key_W},
    Row{"toggleCommandPalette", Ctrl | Qt::Key_K, Any},
    Row{"showHeroWizard", Ctrl | Shift | Qt::Key_H, Any},
    Row{"fillSelection", Shift | Qt::Key_F5},
    Row{"showBefore", QKeyCombination(Qt::Key_Backslash)}, // held; the window handles press and release
    Row{"imageSize", Ctrl | Alt | Qt::Key_I},
    Row{"openMenuBar", QKeyCombination(Qt::Key_F10), Any},
    Row{"swapColors", QKeyCombination(Qt::Key_X), KeyScope::Editor, true}, // like the tool keys
    Row{"toolSizeDown", QKeyCombination(Qt::Key_BracketLeft)},
    Row{"toolSizeUp", QKeyCombination(Qt::Key_BracketRight)},
    Row{"deleteSelection", QKeyCombination(Qt::Key_Delete)},
    Row{"deleteSelection", QKeyCombination(Qt::Key_Backspace)},
    // Escape reaches the current tool first (which cancels what it has open), then deselects.
    Row{"clearSelection", QKeyCombination(Qt::Key_Escape)},
};

// The fixed rows come first, so they take precedence over a tool key with the same combination. A
// tool whose key is 0 gets no binding. Tool bindings set shiftToo, so "tool:<id>" matches the
// letter with or without Shift.
std::vector<KeyBinding> buildBindings()
{
    std::vector<KeyBinding> out;
    for (const Row& r : kRows)
        out.push_back(KeyBinding{QString::fromUtf8(r.command), r.keys, r.shiftToo, r.scope});
    // Tool keys are letters; Shift with the letter selects the tool as well.
    for (const ToolInfo& t : toolTable())
        if (t.key != 0)
            out.push_back(KeyBinding{"tool:" + QString::fromUtf8(t.id.data(), qsizetype(t.id.size())),
                                     QKeyCombination(Qt::Key(t.key)), true, KeyScope::Editor});
    return out;
}

} // namespace

const std::vector<KeyBinding>& keyBindings()
{
    // A function-local static: built once on the first call, and the language makes that
    // initialisation thread-safe.
    static const std::vector<KeyBinding> bindings = buildBindings();
    return bindings;
}

QString shortcutLabel(const QString& command)
{
    // A command's first binding supplies its label. For example, "redo" shows Ctrl+Shift+Z rather
    // than Ctrl+Y. PortableText gives the same text on every platform.
    for (const KeyBinding& b : keyBindings())
        if (b.command == command)
            return QKeySequence(b.keys).toString(QKeySequence::PortableText);
    return {};
}

std::optional<QString> commandForKey(const QKeyEvent& event, KeyFocus focus)
{
    // Only Ctrl, Shift, Alt and Meta are compared. Other modifier bits, such as the keypad flag,
    // are dropped, so keypad keys match the main ones.
    Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event.key();
    // "+" needs Shift on most layouts; Ctrl with "+" or "=" zooms in either way.
    if (key == Qt::Key_Plus || key == Qt::Key_Equal)
        mods &= ~Qt::ShiftModifier;
    for (const KeyBinding& b : keyBindings()) {
        // With a field focused, only AnyFocus bindings can match.
        if (focus == KeyFocus::Field && b.scope != KeyScope::AnyFocus)
            continue;
        if (b.keys.key() != key)
            continue;
        const Qt::KeyboardModifiers wanted = b.keys.keyboardModifiers();
        // The modifiers must match exactly. With shiftToo, Shift may also be added: X and Shift+X
        // both give swapColors, while Ctrl+X still gives ctxCut.
        if (mods == wanted || (b.shiftToo && mods == (wanted | Qt::ShiftModifier)))
            return b.command;
    }
    return std::nullopt;
}

bool focusTakesKeys(const QWidget* focus)
{
    // Without a focus widget, keys go to the editor.
    if (!focus)
        return false;
    // Multi-line text and item views keep their keys without counting as fields.
    if (qobject_cast<const QTextEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus) ||
        qobject_cast<const QAbstractItemView*>(focus))
        return true;
    return focusIsField(focus);
}

bool focusIsField(const QWidget* focus)
{
    // A drop-down list takes letters and arrows to choose its entries.
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
           qobject_cast<const QComboBox*>(focus);
}

} // namespace tc
