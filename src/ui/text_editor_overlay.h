#pragma once

#include <QTextEdit>

#include <functional>

class QTimer;

namespace tc {

struct EditorState;
class CanvasView;
class TextTool;

// The in-place text editor: a frameless text field, child of the canvas view, laid over the
// document where the text will be drawn and at the view's scale, styled live from the text
// options. It mirrors the text tool's session: it opens and closes with it, hands every change
// of the text back, commits on Enter (point text) or 300 ms after losing the focus, cancels on
// Escape. Box text wraps inside its box and has a grip that resizes the box.
class TextEditorOverlay : public QTextEdit {
    Q_OBJECT
public:
    TextEditorOverlay(EditorState& state, TextTool& tool, CanvasView& canvas);
    ~TextEditorOverlay() override;

    // Follows the session: shows, restyles and places the field, or hides it.
    void sync();
    // Keeps the field on its document point as the view pans and zooms.
    void place();
    // Whether the focus going to `w` keeps the field open (text option controls, colour wells).
    std::function<bool(QWidget* w)> keepsOpen;
    // Set while the pointer is down on a text option control and for 500 ms after.
    void controlPressed();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void restyle();
    double scale() const;

    EditorState& m_state;
    TextTool& m_tool;
    CanvasView& m_canvas;
    QWidget* m_grip;
    QTimer* m_blurCommit;
    QTimer* m_controlHold;
    bool m_syncing = false;
    int m_openSerial = 0;
};

} // namespace tc
