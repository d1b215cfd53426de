#pragma once

#include "core/layer.h"
#include "core/layer_commands.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <map>

class QComboBox;
class QFontMetrics;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace tc {

struct EditorState;
class CommandRegistry;
class LayerRows;

// "Layers": the command buttons, the blend mode and opacity of the selected layers, and one
// row per layer (top first) with visibility, thumbnails, name and badges.
class LayersPanel : public QWidget {
    Q_OBJECT
public:
    LayersPanel(EditorState& state, CommandRegistry& commands, QWidget* parent = nullptr);
    // renderLayersPanel: rebuilds the rows from the state.
    void rebuild();
    void startRename(int index);
    LayerRows* rows() const { return m_rows; }

signals:
    // A double-click on an adjustment layer's name: its settings are asked for.
    void adjustmentEditRequested(int index);

private:
    void showContextMenu(int index, QPoint globalPos);
    void refreshControls();

    EditorState& m_state;
    CommandRegistry& m_commands;
    QWidget* m_body;
    QComboBox* m_blend;
    QSpinBox* m_opacity;
    QScrollArea* m_scroll;
    LayerRows* m_rows;
    QMenu* m_menu;
    bool m_updating = false;
};

// Where a context menu of `menu` size opened at `at` goes so that it stays inside `window`
// (global coordinates), 8 pixels from its right and bottom edges.
QPoint menuPositionInside(const QRect& window, QPoint at, QSize menu);

// A layer's name as a row shows it in `width` pixels: elided, and followed by `suffix` whole.
// Only the first few hundred characters are ever measured.
QString shownLayerName(const QString& name, const QString& suffix, const QFontMetrics& metrics, int width);

// The painted rows. Painting instead of a widget per row keeps a rebuild cheap with many layers;
// thumbnails are cached until the layer's pixels change.
class LayerRows : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;
    LayerRows(EditorState& state, QWidget* parent = nullptr);
    void rebuild();
    int rowAt(QPoint pos) const;
    QRect rowRect(int index) const;
    QRect eyeRect(int index) const;
    QRect maskRect(int index) const;
    QRect nameRect(int index) const;
    // The "fx" badge of a layer that has styles.
    QRect fxBadgeRect(int index) const;

signals:
    void contextMenuRequested(int index, QPoint globalPos);
    void renameRequested(int index);
    void stylesRequested();
    void adjustmentEditRequested(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    QSize sizeHint() const override;

private:
    const QPixmap& thumbnail(const Layer& layer, bool mask);

    EditorState& m_state;
    struct Thumb {
        Surface::ContentKey key;
        QPixmap pixmap;
    };
    std::map<std::pair<LayerId, bool>, Thumb> m_thumbs;
    QPixmap m_checker;
    QIcon m_eyeOpen, m_eyeClosed;
    int m_pressRow = -1;
    RowClick m_pressKind = RowClick::Plain;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_dropRow = -1;
};

} // namespace tc
