#include "ui/key_map.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tc {
namespace {

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;

const KeyBinding kBindings[] = {
    {Ctrl | Qt::Key_Z, "undo"},
    {Ctrl | Shift | Qt::Key_Z, "redo"},
    {Ctrl | Qt::Key_Y, "redo"},
    {Ctrl | Qt::Key_C, "ctxCopy"},
    {Ctrl | Qt::Key_X, "ctxCut"},
    {Ctrl | Qt::Key_V, "ctxPaste"},
    {Ctrl | Qt::Key_S, "saveProject"},
    {Ctrl | Qt::AltModifier | Qt::Key_S, "saveProjectAs"},
    {Ctrl | Shift | Qt::Key_S, "showExport"},
    {Ctrl | Qt::Key_E, "mergeDown"},
    {Ctrl | Shift | Qt::Key_E, "quickExport"},
    {Ctrl | Qt::Key_O, "openFile"},
    {Ctrl | Shift | Qt::Key_O, "placeImage"},
    {Ctrl | Qt::Key_N, "newDoc"},
    {Ctrl | Shift | Qt::Key_N, "addLayer"},
    {Ctrl | Qt::Key_A, "selectAll"},
    {Ctrl | Qt::Key_D, "clearSelection"},
    {Ctrl | Qt::Key_J, "duplicateLayer"},
    {Ctrl | Qt::Key_T, "freeTransform"},
    {Ctrl | Qt::Key_M, "showCurves"},
    {Ctrl | Qt::Key_L, "showLevels"},
    {Ctrl | Qt::Key_Equal, "zoomIn"},
    {Ctrl | Qt::Key_Plus, "zoomIn"},
    {Ctrl | Qt::Key_Minus, "zoomOut"},
    {Ctrl | Qt::Key_0, "zoomFit"},
    {Ctrl | Qt::Key_1, "zoom100"},
    {Ctrl | Qt::Key_Tab, "nextTab"},
    {Ctrl | Shift | Qt::Key_Backtab, "previousTab"},
    {Ctrl | Shift | Qt::Key_Tab, "previousTab"},
    {Ctrl | Qt::Key_W, "closeActiveTab"},
    {Ctrl | Qt::Key_K, "toggleCommandPalette"},
};

} // namespace

std::span<const KeyBinding> keyBindings()
{
    return kBindings;
}

std::optional<QString> commandForKey(const QKeyEvent& event)
{
    Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    int key = event.key();
    // "+" needs Shift on most layouts; Ctrl with "+" or "=" zooms in either way.
    if (key == Qt::Key_Plus || key == Qt::Key_Equal)
        mods &= ~Qt::ShiftModifier;
    for (const KeyBinding& b : kBindings)
        if (b.keys.key() == key && b.keys.keyboardModifiers() == mods)
            return QString::fromUtf8(b.command);
    return std::nullopt;
}

bool focusTakesKeys(const QWidget* focus)
{
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
        qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
        qobject_cast<const QAbstractItemView*>(focus))
        return true;
    // A drop-down list takes letters and arrows to choose its entries.
    return qobject_cast<const QComboBox*>(focus) != nullptr;
}

} // namespace tc
