#pragma once

#include "core/editor_hooks.h"

#include <QFrame>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QSlider;
class QSpinBox;
class QTimer;

namespace tc {

struct EditorState;
class CanvasView;
class ColorWell;
class FontLoader;
class FontPicker;
class TextEditorOverlay;
class TextTool;

// The "Text Styles" sheet: one button per preset in a two-column grid, the preview text styled
// roughly like the preset over its name; choosing one applies it and closes the sheet.
class TextStylesSheet : public QFrame {
    Q_OBJECT
public:
    TextStylesSheet(EditorState& state, TextTool& tool, QWidget* parent);
    void toggle(QWidget* anchor);
};

// The text tool's options ("opt-text"): font picker, size, styles, colour, alignment, line
// height, spacing, stroke, shadow, warp, vertical text, the effects panel, the presets sheet,
// the background fill and the effect reset. It also owns the in-place editor over the canvas and
// keeps both in step with the tool. Web families are fetched through `loader`.
class TextOptions : public QWidget {
    Q_OBJECT
public:
    TextOptions(EditorState& state, TextTool& tool, CanvasView& canvas, FontLoader& loader, QWidget* popupParent);
    ~TextOptions() override;

    // Controls follow the tool's options; the picker adopts (and asks for) the family.
    void refresh();
    // The model's announcements that concern text editing.
    void onChange(const DocumentChange& change);
    TextEditorOverlay* editor() const { return m_editor; }
    FontPicker* picker() const { return m_picker; }
    TextStylesSheet* stylesSheet() const { return m_sheet; }
    // "✦ Effects": opens the text effects panel.
    std::function<void()> showEffects;
    // Widgets that belong to text editing besides this bar (the effects panel); the editor stays
    // open when the focus goes there.
    std::function<bool(QWidget*)> ownsWidget;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    template <class F>
    void change(F&& edit);
    void chooseFamily(const QString& family);
    void requestFamily(const QString& family);
    void warpMoved();

    EditorState& m_state;
    TextTool& m_tool;
    CanvasView& m_canvas;
    FontLoader& m_loader;
    TextEditorOverlay* m_editor;
    TextStylesSheet* m_sheet;
    FontPicker* m_picker = nullptr;
    QSpinBox *m_size = nullptr, *m_lineHeight = nullptr, *m_spacing = nullptr, *m_stroke = nullptr, *m_shadow = nullptr;
    QCheckBox *m_bold = nullptr, *m_italic = nullptr, *m_underline = nullptr, *m_strike = nullptr, *m_vertical = nullptr;
    QCheckBox* m_bg = nullptr;
    ColorWell *m_color = nullptr, *m_strokeColor = nullptr, *m_shadowColor = nullptr, *m_bgColor = nullptr;
    QComboBox *m_align = nullptr, *m_warp = nullptr;
    QSlider* m_warpAmount = nullptr;
    QTimer* m_warpLive;
    bool m_updating = false;
};

} // namespace tc
