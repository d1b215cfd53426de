#pragma once

#include "core/surface.h"
#include "tools/viewport.h"
#include "ui/picture_painter.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace tc {

struct EditorState;

// The document grid over the view's visible part: a line every gridSize document pixels, every
// fifth stronger, each one screen pixel dark beside one light so that it shows on any picture.
// Where lines would crowd closer than 6 screen pixels, only every fifth is drawn (and so on).
void drawGrid(QPainter& p, const EditorState& state, const ViewGeometry& view);

// The document view ("main-canvas"): paints, in order, the checkerboard, the composited
// document (only what is visible, at device resolution), the mask overlay, grid and guides,
// and the overlays tools add. Pointer input on it is handed to the tool framework; Space and the
// hand tool pan, the wheel zooms.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    explicit CanvasView(EditorState& state, QWidget* parent = nullptr);

    ViewGeometry view() const;
    QPointF screenToDoc(QPointF widgetPos) const;

    // The model's announcements.
    void pictureChanged(QRect docDirty);
    void sizeChanged();
    void viewChanged();

    // Shows one channel of the picture as grey (0 red, 1 green, 2 blue, 3 alpha), or colour (-1).
    void setChannelView(int channel);
    int channelView() const { return m_channelView; }

    bool isSpacePanning() const { return m_spaceHeld; }
    // The cursor, the brush circle and the display mode follow the tool.
    void toolChanged();
    // The tool may ask for another cursor at the pointer (a handle's).
    void refreshCursor() { updateCursor(); }
    void setSpaceHeld(bool held);

    // Extra painting on top of the picture, in document coordinates (tool previews).
    using OverlayPainter = std::function<void(QPainter&, const ViewGeometry&)>;
    void addOverlay(OverlayPainter painter) { m_overlays.push_back(std::move(painter)); }

    // Pointer events the view does not consume itself (panning) go to this handler.
    struct PointerSink {
        std::function<void(QMouseEvent*, QPointF doc)> press, move, release, doubleClick;
        std::function<void(QTabletEvent*, QPointF doc)> tablet;
        std::function<bool(QWheelEvent*)> wheel; // true when the tool took it (Alt+wheel sizes)
    };
    void setPointerSink(PointerSink sink) { m_sink = std::move(sink); }

signals:
    void pointerMovedOverDocument(QPointF doc);
    void contextMenuRequested(QPoint globalPos);
    void areaResized();
    void filesDropped(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void tabletEvent(QTabletEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void leaveEvent(QEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void paintDocument(QPainter& p, const ViewGeometry& view, const QRectF& visibleDoc);
    // The grid when shown, then the guides.
    void drawGuides(QPainter& p, const ViewGeometry& view);
    bool wantsDeviceResolution(double devicePerDoc) const;
    void updateCursor();

    EditorState& m_state;
    QPixmap m_checker;
    PicturePainter m_picture;
    std::vector<OverlayPainter> m_overlays;
    PointerSink m_sink;
    bool m_spaceHeld = false;
    bool m_panning = false;
    QPointF m_lastPanPos;
    // Device-resolution rendering of the visible area, for layers scaled or rotated by their
    // quick effects when magnified.
    Surface m_deviceView;
    QRectF m_deviceViewKey;
    double m_deviceViewZoom = 0;
    bool m_deviceViewStale = true; // to be drawn whole (the view moved)
    QRegion m_deviceViewStaleDoc;  // document pixels to be drawn again
    bool m_dropHighlight = false;
    int m_channelView = -1;
    // The brush circle follows the pointer while a brush-like tool is current.
    QPointF m_pointer;
    bool m_pointerInside = false;
    QRect brushCircleRect() const;
    Surface m_maskTint;
    QRegion m_maskTintStale;
};

} // namespace tc
