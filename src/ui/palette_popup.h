#pragma once

#include <QFrame>
#include <QJsonArray>

#include <functional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tc {

struct EditorState;
class CommandRegistry;

// The floating palette: six colours extracted from the canvas or the active layer, picked into
// the foreground, copied as code, saved to the local store ("tinctora_palettes_v1") and exported
// as a picture. It floats over the editor inside the window and closes on any click outside it
// and its button.
class PalettePopup : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        // Where to write "palette.png"; empty when the user cancelled.
        std::function<QString(const QString& proposedName)> savePath;
        // A message the user must acknowledge.
        std::function<void(const QString& text)> alert;
    };
    // The header's buttons run the palette commands the window registers for these operations.
    PalettePopup(EditorState& state, const CommandRegistry& commands, QToolButton* button, Actions actions, QWidget* parent);
    ~PalettePopup() override;

    void togglePalette();
    void _extractPalette();
    void togglePaletteSource();
    void savePalette();
    // Shift-click copies the colour instead of making it the foreground.
    enum class CopyHex { No, Yes };
    void _pickPaletteColor(const QString& hex, CopyHex copy);
    // The four code formats, under `below`; nothing without a palette.
    void copyPaletteMenu(QWidget* below);
    void _doCopyPalette(int format); // a PaletteCodeFormat
    void exportPalettePng();
    // Saved palettes by their place in the stored list.
    void _loadSaved(int index);
    void _deleteSaved(int index);
    void _previewSaved(int index);
    void _endPreview();
    // Brings the grid in line with the editor state's palette.
    void refresh();

    const std::vector<QString>& lastPalette() const;
    bool layerSource() const;
    // What the grid shows: the swatches' colours, or the message in their place.
    std::vector<QString> shownColors() const;
    QString gridMessage() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void _renderSavedPalettes();
    void fitToContent();
    QJsonArray savedList() const;
    void writeSaved(const QJsonArray& list);

    EditorState& m_state;
    QToolButton* m_button;
    Actions m_actions;
    QWidget* m_header;
    QLabel* m_title;
    QToolButton* m_source;
    QWidget* m_grid;
    // One button per palette colour, made once: a swatch may be under the pointer while the
    // grid changes (hovering a saved row previews it), so swatches are recoloured, never deleted.
    std::vector<QToolButton*> m_swatches;
    QLabel* m_message;
    QWidget* m_savedBox;
    QVBoxLayout* m_savedRows;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace tc
