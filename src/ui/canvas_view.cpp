/*
 * Implements CanvasView, the widget that shows the document and routes pointer input. paintEvent
 * fills the background and checkerboard, then paintDocument draws the picture. It either renders
 * the visible area straight from the layers into a cached device-resolution Surface, or lets
 * PicturePainter draw its cached composite, and then tints the active mask from its own cache.
 * Grid, guides, tool overlays, the brush circle and the drop highlight follow. The model's
 * notifications only mark these caches stale and schedule repaints; the rendering itself happens
 * at the next paint. Mouse input pans the view when Space or the hand tool is active, and
 * otherwise goes to the PointerSink callbacks in document coordinates.
 */
#include "ui/canvas_view.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/parallel.h"
#include "tools/tool.h"
#include "tools/tool_options.h"

#include <QCursor>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTabletEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace tc {

CanvasView::CanvasView(EditorState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName("main-canvas");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Opaque painting is correct because paintEvent always fills its whole exposed rectangle
    // first. Tablet tracking delivers tablet events while the pen hovers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TabletTracking);
    setMinimumSize(100, 100);
    setAcceptDrops(true);
    // The dark checkerboard of 10-pixel squares, in screen space.
    m_checker = QPixmap(20, 20);
    m_checker.fill(QColor(0x3a, 0x3a, 0x3a));
    QPainter cp(&m_checker);
    cp.fillRect(0, 0, 10, 10, QColor(0x2e, 0x2e, 0x2e));
    cp.fillRect(10, 10, 10, 10, QColor(0x2e, 0x2e, 0x2e));
    updateCursor();
}

// Recomputed from the state and the widget size on every call; nothing here is cached.
ViewGeometry CanvasView::view() const
{
    return ViewGeometry::of(m_state, QSizeF(size()));
}

QPointF CanvasView::screenToDoc(QPointF widgetPos) const
{
    return view().screenToDoc(widgetPos);
}

namespace {

// A zoom-in magnifier: a lens with a plus and a handle, outlined so it shows on any picture.
QCursor magnifierCursor()
{
    static const QCursor cursor = [] {
        QPixmap pixmap(24, 24);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
            p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(9.5, 9.5), 6.5, 6.5);
            p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
            p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
            p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
        }
        return QCursor(pixmap, 9, 9);
    }();
    return cursor;
}

} // namespace

void CanvasView::pictureChanged(QRect docDirty)
{
    const QRect doc(0, 0, m_state.docW, m_state.docH);
    // An empty dirty rectangle means the whole document; any other is clipped to the document's
    // bounds.
    const QRect r = docDirty.isEmpty() ? doc : docDirty & doc;
    // Both regions accumulate until the next paint consumes them, so several changes between
    // paints are merged.
    m_maskTintStale |= r;
    m_deviceViewStaleDoc |= r;
    m_picture.invalidate(r);
    const ViewGeometry v = view();
    // QRect's right and bottom are inclusive, hence the +1: document columns 10..19 span screen x
    // from docToScreen(10) to docToScreen(20). The 2-pixel margin also repaints pixels only partly
    // covered at the edges.
    const QRectF screen = QRectF(v.docToScreen(r.topLeft()), v.docToScreen(QPointF(r.right() + 1, r.bottom() + 1)));
    update(screen.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void CanvasView::setChannelView(int channel)
{
    // -1 shows colour and 0..3 select a channel. Setting the same value again skips the repaint.
    if (channel == m_channelView)
        return;
    m_channelView = channel;
    update();
}

void CanvasView::sizeChanged()
{
    // An empty Surface cannot match the mask's size, so the next paint reallocates the tint and
    // marks it wholly stale.
    m_maskTint = Surface();
    m_picture.reset();
    m_deviceViewStale = true;
    update();
}

void CanvasView::viewChanged()
{
    m_deviceViewStale = true;
    update();
}

void CanvasView::setSpaceHeld(bool held)
{
    m_spaceHeld = held;
    // Releasing Space ends a drag-pan unless the hand tool is current, in which case the drag goes
    // on.
    if (!held)
        m_panning = m_panning && m_state.tool == "hand";
    updateCursor();
}

void CanvasView::toolChanged()
{
    updateCursor();
    update();
}

void CanvasView::updateCursor()
{
    // Space and the hand tool override every tool cursor: an open hand, closed while dragging.
    if (m_spaceHeld || m_state.tool == "hand") {
        setCursor(m_panning ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        return;
    }
    // A tool's own request, such as a handle's resize arrows. Names missing from the table fall
    // through to the tool's default cursor.
    if (const std::string& c = m_state._toolCursor; !c.empty()) {
        static const std::map<std::string, Qt::CursorShape, std::less<>> shapes{
            {"nwse-resize", Qt::SizeFDiagCursor}, {"nesw-resize", Qt::SizeBDiagCursor}, {"ns-resize", Qt::SizeVerCursor},
            {"ew-resize", Qt::SizeHorCursor},     {"grab", Qt::OpenHandCursor},         {"grabbing", Qt::ClosedHandCursor},
            {"resize", Qt::CrossCursor}};
        if (const auto it = shapes.find(c); it != shapes.end()) {
            setCursor(it->second);
            return;
        }
    }
    const ToolInfo* info = findTool(m_state.tool);
    // An unknown tool, and any ToolCursor not listed (Brush among them), gets the crosshair. The
    // brush circle is painted separately.
    switch (info ? info->cursor : ToolCursor::Crosshair) {
    case ToolCursor::Move: setCursor(Qt::SizeAllCursor); break;
    case ToolCursor::TextBeam: setCursor(Qt::IBeamCursor); break;
    case ToolCursor::ZoomIn: setCursor(magnifierCursor()); break;
    case ToolCursor::OpenHand: setCursor(Qt::OpenHandCursor); break;
    case ToolCursor::Arrow: setCursor(Qt::ArrowCursor); break;
    default: setCursor(Qt::CrossCursor); break;
    }
}

void CanvasView::resizeEvent(QResizeEvent*)
{
    // Any size change redraws the device view whole; areaResized lets listeners refit the view.
    m_deviceViewStale = true;
    emit areaResized();
}

bool CanvasView::wantsDeviceResolution(double devicePerDoc) const
{
    // A layer being moved or reshaped: only what is visible is drawn, at whatever zoom.
    if (m_state._liveLayerView)
        return true;
    // At one device pixel per document pixel or less, the cached composite already has enough
    // detail. Above that, only a visible, non-group layer transformed by its effects needs direct
    // rendering.
    if (devicePerDoc <= 1.0)
        return false;
    for (const Layer& l : m_state.layers)
        if (l.visible && !l.isGroup && l.fx.isTransformed())
            return true;
    return false;
}

void CanvasView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The dark fill is required because the widget is marked opaque: nothing else clears the
    // exposed area.
    p.fillRect(event->rect(), palette().color(QPalette::Dark).darker(160));
    if (m_state.layers.empty())
        return;
    const ViewGeometry v = view();
    const QRectF frame = v.frame();
    const QRectF visible = frame & QRectF(rect());
    if (visible.isEmpty())
        return;
    p.save();
    p.setClipRect(visible);
    p.fillRect(visible, QBrush(m_checker));
    // Only what this paint shows: a dab's repaint asks for the dab's area of the picture.
    const QRectF painted = visible & QRectF(event->rect());
    // The repainted screen rectangle in document coordinates, so a small update renders only that
    // part of the picture.
    const QRectF visibleDoc(v.screenToDoc(painted.topLeft()), v.screenToDoc(painted.bottomRight()));
    if (m_state._showingBefore && !m_state._beforeSnapshot.isNull()) {
        // The original in place of the picture, fitted to the document frame (a crop or resize
        // since does not shift it).
        const QImage& before = m_state._beforeSnapshot.image();
        // The snapshot is smoothed below 4× zoom and shown as hard pixels from 4× up.
        p.setRenderHint(QPainter::SmoothPixmapTransform, v.zoom < 4);
        p.drawImage(frame, before, QRectF(before.rect()));
    } else if (!painted.isEmpty() && m_channelView < 0) {
        paintDocument(p, v, visibleDoc);
    } else if (!painted.isEmpty()) {
        // One channel as grey: the painted part is drawn aside and converted at every repaint,
        // so the view stays while the channel is chosen.
        const double dpr = devicePixelRatioF();
        const QRect area = painted.toAlignedRect();
        // Sized in device pixels with its ratio set, so painting uses widget coordinates. For
        // example, a 100×50 area at ratio 2 gives a 200×100 image.
        QImage part((QSizeF(area.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        part.setDevicePixelRatio(dpr);
        part.fill(Qt::transparent);
        {
            QPainter q(&part);
            q.translate(-area.topLeft());
            paintDocument(q, v, visibleDoc);
        }
        for (int y = 0; y < part.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x) {
                uint8_t rgba[4];
                // Unpremultiplied so a half-transparent pixel shows its real channel value rather
                // than one scaled by alpha. The result is opaque grey.
                unpremultiply(row[x], rgba);
                const int g = rgba[m_channelView];
                row[x] = qRgb(g, g, g);
            }
        }
        p.drawImage(area.topLeft(), part);
    }
    // The grid and guides stay inside the clip to the document frame; overlays, the brush circle
    // and the drop highlight are drawn after restore, unclipped.
    drawGuides(p, v);
    p.restore();
    for (const auto& overlay : m_overlays)
        overlay(p, v);
    if (const QRect circle = brushCircleRect(); !circle.isNull()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // Difference mode inverts whatever lies below, so the white outline shows on both light
        // and dark pictures. The 1.5 inset takes back most of brushCircleRect's 2-pixel padding.
        p.setCompositionMode(QPainter::CompositionMode_Difference);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(circle).adjusted(1.5, 1.5, -1.5, -1.5));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (m_dropHighlight) {
        p.fillRect(rect(), QColor(79, 70, 229, 90));
        p.setPen(Qt::white);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 1.5);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, "Drop images here to add as layers");
    }
}

void CanvasView::paintDocument(QPainter& p, const ViewGeometry& v, const QRectF& visibleDoc)
{
    const double dpr = devicePixelRatioF();
    // Device pixels per document pixel: zoom 2 on a 1.5 ratio screen gives 3.
    const double devicePerDoc = v.zoom * dpr;
    // The visible document area rounded outward and padded by one pixel, so partial pixels at the
    // screen edge are drawn, then clipped to the document.
    const QRect needed = visibleDoc.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(0, 0, m_state.docW, m_state.docH);
    const bool pixelMode = m_state.tool == "pencil";

    // The pencil shows hard pixels, which only the cached composite drawn without smoothing gives.
    if (!pixelMode && wantsDeviceResolution(devicePerDoc)) {
        // Render the visible area straight from the layers at device resolution, so scaled or
        // rotated layers stay sharp however far one zooms in.
        const QRectF screen = v.frame() & QRectF(rect());
        const QSize devSize = (screen.size() * dpr).toSize();
        const QPointF origin = v.screenToDoc(screen.topLeft());
        // Device pixels of the view surface from the document's points.
        const QTransform toDevice = QTransform::fromTranslate(-origin.x(), -origin.y()) * QTransform::fromScale(devicePerDoc, devicePerDoc);
        // Any change of view rectangle, zoom or device size, or the stale flag, reallocates the
        // surface and marks the whole document for redrawing.
        if (m_deviceViewStale || m_deviceViewKey != screen || m_deviceViewZoom != v.zoom || m_deviceView.size() != devSize) {
            m_deviceView = Surface(devSize.width(), devSize.height());
            m_deviceViewStaleDoc = QRect(0, 0, m_state.docW, m_state.docH);
            m_deviceViewKey = screen;
            m_deviceViewZoom = v.zoom;
            m_deviceViewStale = false;
        }
        // Only what changed is drawn again, in a few rectangles.
        if (m_deviceViewStaleDoc.rectCount() > 8)
            m_deviceViewStaleDoc = m_deviceViewStaleDoc.boundingRect();
        for (const QRect& r : m_deviceViewStaleDoc) {
            const QRect device = toDevice.mapRect(QRectF(r)).toAlignedRect().adjusted(-1, -1, 1, 1) & m_deviceView.rect();
            if (device.isEmpty())
                continue;
            // Each stale piece is rendered into its own Surface, shifted so the piece's corner is
            // the origin. It is then copied row by row into the cached surface at its offset.
            Surface part(device.width(), device.height());
            {
                Canvas2D c(part);
                c.setTransform(toDevice * QTransform::fromTranslate(-device.left(), -device.top()));
                _drawLayers(m_state, c, _drawsFast(m_state));
            }
            uint32_t* dst = m_deviceView.bits(device);
            for (int y = 0; y < device.height(); ++y)
                std::copy_n(part.row(y), device.width(), dst + size_t(device.top() + y) * m_deviceView.stride() + device.left());
        }
        // Cleared only after every piece is drawn, so the cache matches the layers again.
        m_deviceViewStaleDoc = QRegion();
        QImage img = m_deviceView.image();
        img.setDevicePixelRatio(dpr);
        p.drawImage(screen.topLeft(), img);
    } else {
        // The least resolution that covers the screen's.
        const QRectF target(v.docToScreen(needed.topLeft()), v.docToScreen(QPointF(needed.right() + 1, needed.bottom() + 1)));
        // levelFor picks the cached composite's level from the device density. Smoothing is used
        // only when not in pencil mode and under 4 device pixels per document pixel.
        m_picture.paint(p, m_state, CompositeCache::levelFor(devicePerDoc), needed, target, !pixelMode && devicePerDoc < 4);
    }

    if (maskOverlayShown(m_state)) {
        const Surface& mask = *getActiveLayer(m_state)->mask;
        // The tint covers the whole mask. A size change reallocates it and marks everything stale.
        if (m_maskTint.size() != mask.size()) {
            m_maskTint = Surface(mask.width(), mask.height());
            m_maskTintStale = QRegion(mask.rect());
        }
        // Only the stale part within the visible area is rebuilt now. The rest stays in
        // m_maskTintStale for later paints.
        const QRegion todo = m_maskTintStale & needed;
        for (const QRect& r : todo) {
            Surface part(r.width(), r.height());
            Canvas2D c(part);
            c.translate(-r.left(), -r.top());
            _drawMaskOverlay(m_state, c);
            uint32_t* dst = m_maskTint.bits(r);
            for (int y = 0; y < r.height(); ++y)
                std::copy_n(part.row(y), r.width(), dst + size_t(r.top() + y) * m_maskTint.stride() + r.left());
        }
        m_maskTintStale -= todo;
        const QRect mr = needed & m_maskTint.rect();
        p.drawImage(QRectF(v.docToScreen(mr.topLeft()), v.docToScreen(QPointF(mr.right() + 1, mr.bottom() + 1))),
                    m_maskTint.image(), QRectF(mr));
    }
}

void drawGrid(QPainter& p, const EditorState& state, const ViewGeometry& v)
{
    const QRectF frame = v.frame();
    const QRectF shown = frame & QRectF(QPointF(0, 0), v.area);
    if (shown.isEmpty() || v.zoom <= 0)
        return;
    // Zoomed far out, the grid steps up by fives (every major line becomes a minor one), so it
    // never hides the picture; minor lines fade in as they spread apart.
    int cell = std::max(1, state.gridSize);
    // The cell grows fivefold until lines sit at least 6 screen pixels apart. For example,
    // gridSize 10 at zoom 0.1 gives 1, then 5, then 25 pixels, so cell = 250. The 1<<24 bound ends
    // the loop at tiny zooms.
    while (cell * v.zoom < 6 && cell < (1 << 24))
        cell *= 5;
    // Minor strength rises from 0 at 6-pixel spacing to 1 at 16 pixels; 11-pixel spacing gives
    // 0.5, and minor lines are drawn at 0.6 of that.
    const double minor = std::clamp((cell * v.zoom - 6.0) / 10.0, 0.0, 1.0), major = 1.0;
    // Each line is a dark pixel beside a light one: one of the two shows on any picture. Lines
    // sit on whole screen pixels, so they stay one pixel wide and crisp.
    const QRect area = shown.toAlignedRect();
    // Indices count from the document's origin, so the first visible line keeps its place in the
    // every-fifth pattern.
    const int first[2] = {std::max(0, int(v.screenToDoc(shown.topLeft()).x()) / cell),
                          std::max(0, int(v.screenToDoc(shown.topLeft()).y()) / cell)};
    const int last[2] = {state.docW / cell, state.docH / cell};
    for (int axis = 0; axis < 2; ++axis) {
        for (int i = first[axis]; i <= last[axis]; ++i) {
            const double strength = i % 5 == 0 ? major : minor * 0.6;
            if (strength <= 0)
                continue;
            const QColor dark(0, 0, 0, int(90 * strength)), light(255, 255, 255, int(80 * strength));
            if (axis == 0) {
                // The line at the document's far edge stays on its last column.
                const int x = std::min(int(std::floor(frame.left() + i * cell * v.zoom)), int(std::ceil(frame.right())) - 1);
                // Positions grow with i, so once past the visible area no later line can show.
                if (x > area.right())
                    break;
                p.fillRect(QRect(x, area.top(), 1, area.height()) & area, dark);
                p.fillRect(QRect(x + 1, area.top(), 1, area.height()) & area, light);
            } else {
                const int y = std::min(int(std::floor(frame.top() + i * cell * v.zoom)), int(std::ceil(frame.bottom())) - 1);
                if (y > area.bottom())
                    break;
                p.fillRect(QRect(area.left(), y, area.width(), 1) & area, dark);
                p.fillRect(QRect(area.left(), y + 1, area.width(), 1) & area, light);
            }
        }
    }
}

void CanvasView::drawGuides(QPainter& p, const ViewGeometry& v)
{
    if (m_state.showGrid)
        drawGrid(p, m_state, v);
    const QRectF f = v.frame();
    // The width grows with zoom, so a guide covers about one document pixel when magnified. Guide
    // positions are in document units.
    p.setPen(QPen(QColor(0, 200, 255, 153), std::max(1.0, v.zoom)));
    for (const Guide& g : m_state.guides) {
        if (g.axis == Guide::Axis::Vertical) {
            const double x = f.left() + g.pos * v.zoom;
            p.drawLine(QPointF(x, f.top()), QPointF(x, f.bottom()));
        } else {
            const double y = f.top() + g.pos * v.zoom;
            p.drawLine(QPointF(f.left(), y), QPointF(f.right(), y));
        }
    }
}

void CanvasView::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    // Right-clicks are left to contextMenuEvent and never reach the tool.
    if (e->button() == Qt::RightButton)
        return; // the context menu event follows
    if (m_spaceHeld || m_state.tool == "hand") {
        m_panning = true;
        m_state.isPanning = true;
        // Panning consumes the press; the sink never sees it.
        m_lastPanPos = e->position();
        updateCursor();
        return;
    }
    if (m_sink.press)
        m_sink.press(e, screenToDoc(e->position()));
}

QRect CanvasView::brushCircleRect() const
{
    const ToolInfo* info = findTool(m_state.tool);
    if (!m_pointerInside || m_spaceHeld || !info || info->cursor != ToolCursor::Brush)
        return {};
    const std::string_view control = toolSizeControl(m_state.tool);
    // Diameter in screen pixels is the tool's size option times zoom. A tool without a size
    // control gets 0 and therefore no circle.
    const double diameter = (control.empty() ? 0 : optionValue(m_state, control)) * m_state.zoom;
    if (diameter < 2)
        return {};
    // Padded by 2 pixels so that repainting this rectangle also clears the circle's antialiased
    // edge.
    return QRectF(m_pointer.x() - diameter / 2, m_pointer.y() - diameter / 2, diameter, diameter).toAlignedRect().adjusted(-2, -2, 2, 2);
}

void CanvasView::mouseMoveEvent(QMouseEvent* e)
{
    const QRect before = brushCircleRect();
    m_pointer = e->position();
    m_pointerInside = true;
    // Both the old and the new rectangle are repainted, which erases the circle where it was.
    if (const QRect after = brushCircleRect(); !before.isNull() || !after.isNull())
        update(before | after);
    const QPointF doc = screenToDoc(e->position());
    emit pointerMovedOverDocument(doc);
    if (m_panning) {
        // Pan moves by the pointer's screen delta since the last event.
        const QPointF d = e->position() - m_lastPanPos;
        m_lastPanPos = e->position();
        m_state.panX += d.x();
        m_state.panY += d.y();
        updateTransform(m_state);
        return;
    }
    if (m_sink.move)
        m_sink.move(e, doc);
}

void CanvasView::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_panning) {
        m_panning = false;
        m_state.isPanning = false;
        updateCursor();
        return;
    }
    if (m_sink.release)
        m_sink.release(e, screenToDoc(e->position()));
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Double clicks are ignored while Space is held for panning.
    if (m_sink.doubleClick && !m_spaceHeld)
        m_sink.doubleClick(e, screenToDoc(e->position()));
}

void CanvasView::tabletEvent(QTabletEvent* e)
{
    // Pressure reaches the tools through the sink; Qt then synthesises the mouse events.
    if (m_sink.tablet)
        m_sink.tablet(e, screenToDoc(e->position()));
    // Ignored so Qt still synthesises mouse events: the tools receive pressure and then the mouse
    // path.
    e->ignore();
}

void CanvasView::wheelEvent(QWheelEvent* e)
{
    // Accepted up front so the wheel never scrolls a parent, even when nothing zooms.
    e->accept();
    if (m_sink.wheel && m_sink.wheel(e))
        return;
    // Qt reports a notch away from the user as positive: that zooms in.
    // Alt turns vertical wheel motion into horizontal on some systems.
    int dy = e->angleDelta().y();
    if (dy == 0 && (e->modifiers() & Qt::AltModifier))
        dy = e->angleDelta().x();
    if (dy == 0)
        return; // a purely horizontal scroll does not zoom
    // Every event with nonzero motion steps by a factor of 1.1 whatever its size: zoom 1 becomes
    // 1.1, or about 0.909. The result is held within kMinZoom..kMaxZoom.
    m_state.zoom = dy > 0 ? std::min(kMaxZoom, m_state.zoom * 1.1) : std::max(kMinZoom, m_state.zoom / 1.1);
    updateTransform(m_state);
}

void CanvasView::contextMenuEvent(QContextMenuEvent* e)
{
    emit contextMenuRequested(e->globalPos());
}

void CanvasView::leaveEvent(QEvent*)
{
    m_pointerInside = false;
    update();
}

void CanvasView::dragEnterEvent(QDragEnterEvent* e)
{
    // Only drags carrying URLs are accepted and highlighted.
    if (!e->mimeData()->hasUrls())
        return;
    e->acceptProposedAction();
    m_dropHighlight = true;
    update();
}

void CanvasView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropHighlight = false;
    update();
}

void CanvasView::dropEvent(QDropEvent* e)
{
    m_dropHighlight = false;
    update();
    QStringList paths;
    // Non-local URLs are dropped; if no local file remains, the drop is not accepted and nothing
    // is emitted.
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    e->acceptProposedAction();
    emit filesDropped(paths);
}

} // namespace tc
