#pragma once

#include <QWidget>

namespace tc {

struct EditorState;
class CanvasView;

// A 20-pixel ruler along the canvas area ("ruler-h" above it, "ruler-v" at its left). A click
// adds a guide at that document coordinate.
class Ruler : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThickness = 20;
    Ruler(EditorState& state, CanvasView& view, Qt::Orientation orientation, QWidget* parent = nullptr);

signals:
    void guideAdded();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    EditorState& m_state;
    CanvasView& m_view;
    Qt::Orientation m_orientation;
};

} // namespace tc
