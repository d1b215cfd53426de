/*
 * Lays a frameless QTextEdit over the canvas so text is typed in place, at the view's scale, while
 * the text tool holds a session. The tool is the source of truth: sync() opens the field for each
 * new session serial and closes it when the session ends, every edit is written back with setText,
 * and restyle() and place() then restyle and reposition the field from the tool's options. Enter,
 * Escape and a delayed commit after losing focus end the session through the tool. m_syncing marks
 * the overlay's own programmatic edits, so textChanged does not echo them back to the tool.
 */
#include "ui/text_editor_overlay.h"

#include "core/editor_state.h"
#include "tools/text_tool.h"
#include "ui/canvas_view.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

constexpr int kBlurCommitMs = 300;
constexpr int kControlHoldMs = 500;
constexpr int kGrip = 10;

// The box's resize grip: a drag changes the box, then the keyboard goes back to the field.
class ResizeGrip : public QWidget {
public:
    // The grip reports raw screen-pixel deltas between mouse moves; the owner turns them into box
    // sizes, and `done` runs once on release.
    ResizeGrip(QWidget* parent, std::function<void(QPoint delta)> dragged, std::function<void()> done)
        : QWidget(parent), m_dragged(std::move(dragged)), m_done(std::move(done))
    {
        setObjectName("text-box-grip");
        setFixedSize(kGrip, kGrip);
        setCursor(Qt::SizeFDiagCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x4F, 0x46, 0xE5));
    }
    // The last global position is the reference for the next move's delta, so each move reports
    // only the distance since the previous one.
    void mousePressEvent(QMouseEvent* e) override { m_last = e->globalPosition().toPoint(); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const QPoint now = e->globalPosition().toPoint();
        m_dragged(now - m_last);
        m_last = now;
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_done(); }

private:
    std::function<void(QPoint)> m_dragged;
    std::function<void()> m_done;
    QPoint m_last;
};

} // namespace

TextEditorOverlay::TextEditorOverlay(EditorState& state, TextTool& tool, CanvasView& canvas)
    : QTextEdit(&canvas), m_state(state), m_tool(tool), m_canvas(canvas), m_blurCommit(new QTimer(this)),
      m_controlHold(new QTimer(this))
{
    setObjectName("text-editor");
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    m_blurCommit->setSingleShot(true);
    m_controlHold->setSingleShot(true);
    // Grip deltas are screen pixels and the box is in document units, so they are divided by the
    // view scale: at k = 2 a 10 px drag widens the box by 5.
    m_grip = new ResizeGrip(
        this,
        [this](QPoint delta) {
            const auto& s = m_tool.session();
            if (!s || !s->box)
                return;
            const double k = scale();
            m_tool.setBox(TextBox{s->box->width + delta.x() / k, s->box->height + delta.y() / k});
        },
        [this] { setFocus(Qt::MouseFocusReason); });
    connect(this, &QTextEdit::textChanged, this, [this] {
        // Programmatic edits (loading a session's text, restyling) also emit textChanged; without
        // this guard they would be written back to the tool as user edits.
        if (m_syncing)
            return;
        m_tool.setText(toPlainText());
        restyle();
        place();
    });
    // The commit is skipped if there is no session, the font is still loading, a newer session has
    // opened since the timer started, the field has focus again, or a text option control was
    // pressed in the last 500 ms.
    connect(m_blurCommit, &QTimer::timeout, this, [this] {
        const auto& s = m_tool.session();
        if (!s || s->waitingForFont || m_tool.serial() != m_openSerial || hasFocus() || m_controlHold->isActive())
            return;
        if (keepsOpen && keepsOpen(QApplication::focusWidget()))
            return;
        m_tool.commit(m_state, CommitWait::ForFont);
    });
    hide();
}

TextEditorOverlay::~TextEditorOverlay() = default;

// Screen distance of one document unit along x, i.e. the zoom factor; the 1e-3 floor keeps the
// divisions by it in the grip and elsewhere finite.
double TextEditorOverlay::scale() const
{
    const ViewGeometry v = m_canvas.view();
    return std::max(1e-3, v.docToScreen(QPointF(1, 0)).x() - v.docToScreen(QPointF(0, 0)).x());
}

void TextEditorOverlay::sync()
{
    const auto& s = m_tool.session();
    if (!s) {
        // Resetting the serial makes the next session with a nonzero serial count as new, so its
        // text is loaded and selected.
        m_openSerial = 0;
        if (isVisible()) {
            // Focus is handed to the canvas only when the field held it, so hiding does not steal
            // focus from other widgets.
            const bool hadFocus = hasFocus();
            hide();
            if (hadFocus)
                m_canvas.setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // While the session waits for its font the text cannot be edited.
    setReadOnly(s->waitingForFont);
    if (m_openSerial != m_tool.serial()) {
        m_openSerial = m_tool.serial();
        m_syncing = true;
        setPlainText(s->text);
        selectAll(); // a re-edited text is selected whole, ready to be replaced
        m_syncing = false;
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
    }
    restyle();
    place();
}

void TextEditorOverlay::restyle()
{
    const auto& s = m_tool.session();
    if (!s)
        return;
    const TextToolOptions& o = m_tool.options();
    const double k = scale();
    QFont f(o.font);
    // Options are in document units and the field shows them at view scale: size 24 at k = 0.5
    // gives a 12 px font, never under 1 px.
    f.setPixelSize(std::max(1, int(std::lround(o.size * k))));
    f.setBold(o.bold);
    f.setItalic(o.italic);
    f.setUnderline(o.underline);
    f.setStrikeOut(o.strikethrough);
    f.setLetterSpacing(QFont::AbsoluteSpacing, o.spacing * k);
    m_syncing = true;
    setFont(f);
    document()->setDefaultFont(f);
    QTextCharFormat chars;
    chars.setFont(f);
    chars.setForeground(QColor(o.color));
    chars.setTextOutline(o.stroke > 0 ? QPen(QColor(o.strokeColor), o.stroke * k) : QPen(Qt::NoPen));
    QTextBlockFormat block;
    block.setAlignment(o.align == TextAlignment::Center  ? Qt::AlignHCenter
                       : o.align == TextAlignment::Right ? Qt::AlignRight
                                                         : Qt::AlignLeft);
    // lineHeight is taken as a percentage of the normal line height (ProportionalHeight), rounded
    // to a whole number.
    block.setLineHeight(std::round(o.lineHeight), QTextBlockFormat::ProportionalHeight);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    // Formats go onto all existing text and onto the cursor's current format, so both the present
    // text and text typed next take the new style.
    all.mergeCharFormat(chars);
    all.mergeBlockFormat(block);
    mergeCurrentCharFormat(chars);
    m_syncing = false;

    // The fill colour behind the text, or a faint veil that keeps the picture visible.
    const auto& bg = m_tool.bgFill();
    const QString back = bg && bg->enabled ? bg->color : QString("rgba(255, 255, 255, 20)");
    setStyleSheet(QString("QTextEdit { background: %1; border: none; color: %2; }").arg(back, o.color));
    if (o.shadow > 0) {
        // One drop-shadow effect is created and then reused on later restyles; it is removed when
        // the shadow size is 0.
        auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
        if (!shadow) {
            shadow = new QGraphicsDropShadowEffect(this);
            setGraphicsEffect(shadow);
        }
        shadow->setBlurRadius(o.shadow * k);
        shadow->setOffset(2 * k, 2 * k);
        shadow->setColor(QColor(o.shadowColor));
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
}

void TextEditorOverlay::place()
{
    const auto& s = m_tool.session();
    if (!s)
        return;
    const ViewGeometry v = m_canvas.view();
    const double k = scale();
    const QPointF topLeft = v.docToScreen(s->at);
    if (s->box) {
        // Box text has a fixed size from the box, at least 8 px each way, wraps at the widget
        // width, and its grip sits in the bottom-right corner.
        setLineWrapMode(QTextEdit::WidgetWidth);
        setGeometry(QRect(topLeft.toPoint(), QSize(std::max(8, int(std::lround(s->box->width * k))),
                                                   std::max(8, int(std::lround(s->box->height * k))))));
        m_grip->move(width() - kGrip, height() - kGrip);
        m_grip->show();
        m_grip->raise();
        return;
    }
    m_grip->hide();
    // Point text grows with its content and wraps at the document's right edge.
    const double room = std::max(40.0, v.docToScreen(QPointF(m_state.docW, 0)).x() - topLeft.x());
    // A text width of -1 turns wrapping off so idealWidth measures the longest unwrapped line.
    document()->setTextWidth(-1);
    // Extra room for the caret and 2 px keeps the cursor visible at the end of the longest line.
    const double ideal = document()->idealWidth() + cursorWidth() + 2;
    // The field is as wide as the text but no wider than the space to the document's right edge:
    // ideal 150 px with room 100 px gives 100 px and wrapped lines.
    const double width = std::min(ideal, room);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(int(std::ceil(room)));
    document()->setTextWidth(width);
    const double height = document()->size().height();
    // Height is never below one line of the font, so an empty field still shows.
    setGeometry(QRect(topLeft.toPoint(), QSize(int(std::ceil(width)), std::max(int(std::ceil(height)), fontMetrics().height()))));
}

void TextEditorOverlay::controlPressed()
{
    m_controlHold->start(kControlHoldMs);
}

bool TextEditorOverlay::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Typing never reaches the editor's shortcuts, except the two that work with any focus.
        auto* k = static_cast<QKeyEvent*>(e);
        // Only the four main modifiers are compared, so keypad or other flags do not stop a match.
        const auto mods = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool global = (k->key() == Qt::Key_K && mods == Qt::ControlModifier) ||
                            (k->key() == Qt::Key_H && mods == (Qt::ControlModifier | Qt::ShiftModifier));
        if (!global) {
            // Accepting the override makes the key arrive as a normal keypress here instead of
            // firing an application shortcut.
            e->accept();
            return true;
        }
    }
    return QTextEdit::event(e);
}

void TextEditorOverlay::keyPressEvent(QKeyEvent* e)
{
    const auto& s = m_tool.session();
    if (!s)
        return QTextEdit::keyPressEvent(e);
    if (e->key() == Qt::Key_Escape) {
        m_tool.cancel(m_state);
        return;
    }
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Plain Enter commits point text; box text always takes Enter as a new line.
    if (enter && !(e->modifiers() & Qt::ShiftModifier) && !s->box) {
        m_tool.commit(m_state, CommitWait::ForFont);
        return;
    }
    if (enter) {
        // A plain line feed: Shift+Enter would otherwise insert a line separator.
        insertPlainText("\n");
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void TextEditorOverlay::focusOutEvent(QFocusEvent* e)
{
    QTextEdit::focusOutEvent(e);
    // Focus moving into a popup does not start the delayed commit; each other focus loss restarts
    // the 300 ms timer.
    if (m_tool.session() && e->reason() != Qt::PopupFocusReason)
        m_blurCommit->start(kBlurCommitMs);
}

} // namespace tc
