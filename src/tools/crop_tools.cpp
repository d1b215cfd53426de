// Crop, pen crop and straighten: the tools that redraw the document's frame. The box or outline
// being edited belongs to the tool and is dropped when another tool is chosen.
#include "tools/tool.h"

#include "core/crop.h"
#include "core/editor_state.h"
#include "tools/tool_options.h"
#include "tools/viewport.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace tc {
namespace {

using Kind = DocumentChange::Kind;

// Both reaches are screen pixels and are divided by the zoom where used, so they keep the same
// size on screen. At zoom 2, the handle reach is 5 document units.
constexpr double kHandleReach = 10;     // screen pixels
constexpr double kPenCloseDistance = 18; // screen pixels
const QColor kAccent(0x4F, 0x46, 0xE5);

bool isEnter(const KeyEvent& e)
{
    return e.key == Qt::Key_Return || e.key == Qt::Key_Enter;
}

std::optional<QSizeF> chosenRatio(const EditorState& state)
{
    // The option index is clamped to 0..5, so a value out of range picks the first or last ratio.
    // An entry with w <= 0 means no fixed ratio.
    const CropRatioInfo& info = kCropRatios[size_t(std::clamp(int(optionValue(state, "opt-crop-ratio")), 0, 5))];
    if (info.w <= 0)
        return std::nullopt;
    return QSizeF(info.w, info.h);
}

QRectF rectOf(const CropCorners& c)
{
    // Normalising keeps the rectangle's size positive when a drag has carried one corner past the
    // other.
    return QRectF(QPointF(c.x1, c.y1), QPointF(c.x2, c.y2)).normalized();
}

CropCorners cornersOf(QRectF r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// The screen rectangle of a document rectangle.
QRectF onScreen(const ViewGeometry& view, QRectF doc)
{
    // Only the top-left and bottom-right corners are mapped. The result is the box between their
    // two screen positions.
    return QRectF(view.docToScreen(doc.topLeft()), view.docToScreen(doc.bottomRight()));
}

class CropTool : public Tool {
public:
    void activate(EditorState& state) override
    {
        // A box that already exists is kept. Otherwise the box starts from initialCropBox for the
        // document size.
        if (!m_box)
            m_box = cornersOf(initialCropBox(QSize(state.docW, state.docH)));
        // Storing the current ratio means followRatio refits the box only when the option changes
        // later.
        m_ratio = chosenRatio(state);
        notify(state, Kind::Overlays);
    }
    void deactivate(EditorState& state) override
    {
        m_box.reset();
        notify(state, Kind::Overlays);
    }

    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        followRatio(state);
        const QRectF box = m_box ? rectOf(*m_box) : QRectF();
        // The handle test uses the current box with the reach turned into document units. With no
        // box, every press starts a new one.
        m_handle = m_box ? cropHandleAt(box, e.doc(), kHandleReach / state.zoom) : CropHandle::New;
        m_press = e.doc();
        // A new box starts with zero size at the press. Move keeps the stored corners as they are.
        // Any other handle starts from the normalised box, which is the one cropHandleAt tested.
        m_start = m_handle == CropHandle::New ? CropCorners{e.docX, e.docY, e.docX, e.docY}
                  : m_handle == CropHandle::Move ? *m_box
                                                 : cornersOf(box);
        // Setting the box at the press shows it at once. A new zero-size box is skipped by
        // paintOverlay until a drag gives it size.
        m_box = m_start;
        notify(state, Kind::Overlays);
        return PressResult::Continue;
    }
    void drag(EditorState& state, const PointerEvent& e) override
    {
        // Each drag recomputes from the press state and the total offset since the press. The
        // result therefore depends only on where the pointer is now, using the document size and
        // the ratio read at this moment.
        m_box = dragCropBox(m_start, m_handle, e.docX - m_press.x(), e.docY - m_press.y(), QSize(state.docW, state.docH),
                            chosenRatio(state));
        notify(state, Kind::Overlays);
    }
    // Hovering refits the box as soon as the ratio has been changed in the options bar, without
    // waiting for a press.
    void hover(EditorState& state, const PointerEvent&) override { followRatio(state); }

    bool keyPress(EditorState& state, const KeyEvent& e) override
    {
        if (isEnter(e) && m_box) {
            const QRectF box = rectOf(*m_box);
            // When applyCrop fails, the box is dropped. On success the box is kept and the tool
            // stays active. Enter is consumed either way.
            if (!applyCrop(state, box)) {
                m_box.reset();
                notify(state, Kind::Overlays);
            }
            return true;
        }
        if (e.key == Qt::Key_Escape) {
            // Escape drops the box and hands over to the move tool.
            m_box.reset();
            setTool(state, "move");
            return true;
        }
        return false;
    }

    void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const override
    {
        if (!m_box)
            return;
        const QRectF doc = rectOf(*m_box);
        // A box less than one document pixel wide or high, such as one from a press with no drag,
        // draws nothing.
        if (doc.width() < 1 || doc.height() < 1)
            return;
        const QRectF r = onScreen(view, doc);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(onScreen(view, QRectF(0, 0, state.docW, state.docH)));
        outside.addRect(r);
        // With the odd-even rule, only the document area outside the crop box is shaded, because
        // the box itself lies inside both rectangles.
        outside.setFillRule(Qt::OddEvenFill);
        p.fillPath(outside, QColor(0, 0, 0, 128));
        p.setPen(QPen(QColor(255, 255, 255, 77), 0.5));
        // Lines at one third and two thirds of the box's width and height form the rule-of-thirds
        // grid.
        for (int i = 1; i < 3; ++i) {
            p.drawLine(QPointF(r.left() + r.width() * i / 3, r.top()), QPointF(r.left() + r.width() * i / 3, r.bottom()));
            p.drawLine(QPointF(r.left(), r.top() + r.height() * i / 3), QPointF(r.right(), r.top() + r.height() * i / 3));
        }
        p.setPen(QPen(Qt::white, 1.5));
        p.drawRect(r);
        // Corner marks 12 long and edge bars 16 wide, 2 thick.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (const QPointF c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            // The signs point each mark inward: +1 from the left or top side and -1 from the right
            // or bottom side. normalized() turns the resulting negative sizes into proper
            // rectangles.
            const double sx = c.x() == r.left() ? 1 : -1, sy = c.y() == r.top() ? 1 : -1;
            p.drawRect(QRectF(c, QSizeF(12 * sx, 2 * sy)).normalized());
            p.drawRect(QRectF(c, QSizeF(2 * sx, 12 * sy)).normalized());
        }
        const QPointF mid = r.center();
        // Each bar is centred on its edge's midpoint and straddles the edge by 1 pixel on each
        // side.
        p.drawRect(QRectF(mid.x() - 8, r.top() - 1, 16, 2));
        p.drawRect(QRectF(mid.x() - 8, r.bottom() - 1, 16, 2));
        p.drawRect(QRectF(r.left() - 1, mid.y() - 8, 2, 16));
        p.drawRect(QRectF(r.right() - 1, mid.y() - 8, 2, 16));
        // The size label appears only when the box is over 60 x 40 document units. It shows the
        // rounded document size, so 120.4 x 80.6 reads "120×81".
        if (doc.width() > 60 && doc.height() > 40) {
            const QString label = QString::number(std::lround(doc.width())) + "\u00d7" + QString::number(std::lround(doc.height()));
            QFont font("monospace");
            font.setPixelSize(11);
            p.setFont(font);
            const QRectF text = p.fontMetrics().boundingRect(label).adjusted(-5, -3, 5, 3);
            // The label is centred horizontally inside the box, 8 pixels above its bottom edge.
            const QRectF at(mid.x() - text.width() / 2, r.bottom() - text.height() - 8, text.width(), text.height());
            p.fillRect(at, QColor(0, 0, 0, 178));
            p.setPen(Qt::white);
            p.drawText(at, Qt::AlignCenter, label);
        }
        p.restore();
    }

private:
    // A ratio chosen since the last look refits the box.
    void followRatio(EditorState& state)
    {
        const auto ratio = chosenRatio(state);
        // Two empty optionals compare equal, so staying on the free ratio never refits the box.
        if (ratio == m_ratio)
            return;
        m_ratio = ratio;
        // Switching to the free ratio only records it, and the box stays as it is.
        if (m_box && ratio) {
            m_box = cornersOf(fitCropRatio(rectOf(*m_box), *ratio, QSize(state.docW, state.docH)));
            notify(state, Kind::Overlays);
        }
    }

    std::optional<CropCorners> m_box;
    std::optional<QSizeF> m_ratio;
    CropHandle m_handle = CropHandle::New;
    CropCorners m_start{};
    QPointF m_press;
};

// Points around the area to keep; a press near the first of 3 or more closes the outline.
class PenCropTool : public Tool {
public:
    void deactivate(EditorState& state) override { cancel(state); }

    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        // Once the outline is closed, presses are ignored until Enter applies it or Escape clears
        // it.
        if (m_closed)
            return PressResult::Done;
        // A close is tried only with three or more points, so no shape smaller than a triangle can
        // close. The closing press adds no point.
        if (m_points.size() > 2 && nearFirst(state, e.doc()))
            close(state);
        else
            m_points.push_back(e.doc());
        m_pointer = e.doc();
        notify(state, Kind::Overlays);
        return PressResult::Done;
    }
    void hover(EditorState& state, const PointerEvent& e) override
    {
        m_pointer = e.doc();
        // The overlay is redrawn on hover only while an open outline has points, because that is
        // when the rubber-band line follows the pointer.
        if (!m_closed && !m_points.empty())
            notify(state, Kind::Overlays);
    }

    bool keyPress(EditorState& state, const KeyEvent& e) override
    {
        if (isEnter(e)) {
            // The first Enter closes the outline if it has at least 3 points. The next Enter
            // applies it, and a failed apply clears the outline.
            if (!m_closed)
                close(state);
            else if (!applyPenCrop(state, QPolygonF(QList<QPointF>(m_points.begin(), m_points.end()))))
                cancel(state);
            return true;
        }
        if (e.key == Qt::Key_Escape) {
            cancel(state);
            setTool(state, "move");
            return true;
        }
        return false;
    }

    void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const override
    {
        if (m_points.empty())
            return;
        QPolygonF screen;
        for (const QPointF& d : m_points)
            screen << view.docToScreen(d);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        if (m_closed) {
            QPainterPath outside;
            outside.addRect(onScreen(view, QRectF(0, 0, state.docW, state.docH)));
            outside.addPolygon(screen);
            outside.setFillRule(Qt::OddEvenFill);
            p.fillPath(outside, QColor(0, 0, 0, 128));
        }
        p.setPen(QPen(kAccent, 2));
        if (m_closed)
            p.drawPolygon(screen);
        else
            p.drawPolyline(screen);
        const QPointF pointer = view.docToScreen(m_pointer);
        if (!m_closed) {
            QPen dashed(QColor(79, 70, 229, 128), 1.5);
            // Dash lengths are in units of the pen width, so dividing by 1.5 gives 6 screen pixels
            // on and 4 off.
            dashed.setDashPattern({6 / 1.5, 4 / 1.5});
            p.setPen(dashed);
            p.drawLine(screen.back(), pointer);
            // From the third point on, a fainter line runs from the pointer back to the first
            // point to preview the closing edge.
            if (m_points.size() >= 3) {
                dashed.setColor(QColor(79, 70, 229, 64));
                p.setPen(dashed);
                p.drawLine(pointer, screen.front());
            }
        }
        const bool closable = !m_closed && m_points.size() > 2 && nearFirst(state, m_pointer);
        QFont font;
        font.setBold(true);
        // The font size is 11/zoom clamped to 8..11. At zoom 1 or less it is 11; at zoom 2 it is
        // 5.5, raised to 8.
        font.setPixelSize(int(std::max(8.0, std::min(11.0, 11 / state.zoom))));
        p.setFont(font);
        // Drawing from last to first puts the first point's marker on top of any that overlap it.
        for (int i = int(screen.size()) - 1; i >= 0; --i) {
            // The first point is drawn larger, radius 7, growing to 9 with a green halo of radius
            // + 5 while a press there would close the outline.
            const double radius = i == 0 ? (closable ? 9 : 7) : 5;
            if (i == 0 && closable) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(34, 197, 94, 70));
                p.drawEllipse(screen[0], radius + 5, radius + 5);
            }
            p.setPen(QPen(Qt::white, 2.5));
            p.setBrush(i == 0 ? QColor(0x22, 0xc5, 0x5e) : kAccent);
            p.drawEllipse(screen[i], radius, radius);
            // Points are numbered only once there are at least two of them.
            if (screen.size() >= 2) {
                p.setPen(Qt::white);
                p.drawText(QRectF(screen[i] - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), Qt::AlignCenter,
                           QString::number(i + 1));
            }
        }
        p.restore();
    }

private:
    bool nearFirst(const EditorState& state, QPointF p) const
    {
        const QPointF d = p - m_points.front();
        // The distance is measured in document units against 18 screen pixels converted by the
        // zoom. At zoom 3, the limit is 6 units.
        return std::hypot(d.x(), d.y()) <= kPenCloseDistance / state.zoom;
    }
    void close(EditorState& state)
    {
        // With fewer than three points, close only shows a toast and the outline stays open.
        if (m_points.size() < 3) {
            toast(state, "Need at least 3 points to close the shape");
            return;
        }
        m_closed = true;
        toast(state, "Shape closed \u2014 click Apply to crop");
        notify(state, Kind::Overlays);
    }
    void cancel(EditorState& state)
    {
        m_points.clear();
        m_closed = false;
        notify(state, Kind::Overlays);
    }

    std::vector<QPointF> m_points;
    bool m_closed = false;
    QPointF m_pointer;
};

// A line drawn along something that should be level or plumb; the release turns the document.
class StraightenTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        m_line = QLineF(e.doc(), e.doc());
        notify(state, Kind::Overlays);
        return PressResult::Continue;
    }
    void drag(EditorState& state, const PointerEvent& e) override
    {
        m_line.setP2(e.doc());
        notify(state, Kind::Overlays);
    }
    void release(EditorState& state, const PointerEvent& e) override
    {
        // The line ends at the release point rather than the last drag point. The line is cleared
        // before applyStraighten so the overlay stops drawing it.
        const QLineF line(m_line.p1(), e.doc());
        m_line = QLineF();
        notify(state, Kind::Overlays);
        applyStraighten(state, line.x1(), line.y1(), line.x2(), line.y2());
    }

    void paintOverlay(QPainter& p, const EditorState&, const ViewGeometry& view) const override
    {
        // isNull() is true when both ends coincide, so a press with no drag draws nothing, as does
        // the empty line left after release.
        if (m_line.isNull())
            return;
        const QPointF a = view.docToScreen(m_line.p1()), b = view.docToScreen(m_line.p2());
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kAccent, 2));
        p.drawLine(a, b);
        // The angle label sits 10 screen pixels right of and 12 above the line's end point.
        const QRectF box(b + QPointF(10, -12), QSizeF(60, 18));
        p.fillRect(box, QColor(0, 0, 0, 178));
        QFont font("monospace");
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(Qt::white);
        // The angle is the line's direction in degrees: from (0, 0) to (10, 10) it reads 45.0°,
        // and from (0, 0) to (-10, 0) it reads 180.0°.
        const double angle = std::atan2(m_line.dy(), m_line.dx()) * 180 / std::numbers::pi;
        p.drawText(box, Qt::AlignCenter, QString::number(angle, 'f', 1) + "\u00b0");
        p.restore();
    }

private:
    QLineF m_line;
};

} // namespace

std::unique_ptr<Tool> makeCropTool()
{
    return std::make_unique<CropTool>();
}

std::unique_ptr<Tool> makePenCropTool()
{
    return std::make_unique<PenCropTool>();
}

std::unique_ptr<Tool> makeStraightenTool()
{
    return std::make_unique<StraightenTool>();
}

} // namespace tc
