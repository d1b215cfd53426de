/*
 * Implements the text tool. Pointer events open an editor session, either for new point or
 * paragraph text or for an existing text layer. A commit renders the session through the text
 * engine into a new or replaced layer and records one history entry. The session, m_options and
 * m_bgFill together feed finishCommit. A commit may wait for its font family to settle;
 * m_sessionSerial and the m_alive weak pointer keep a late callback from finishing a newer session
 * or touching a destroyed tool. Free helpers pick target text layers, sample a contrast colour and
 * apply warp.
 */
#include "tools/text_tool.h"

#include "core/color.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "text/font_source.h"
#include "text/text_engine.h"
#include "tools/text_editing.h"
#include "tools/tool_controller.h"
#include "tools/viewport.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

// A drag counts as a box only beyond these sides; its size label shows beyond the next ones.
constexpr double kMinBoxSide = 20;
constexpr double kLabelMinW = 30, kLabelMinH = 20;
// Room kept on the canvas: a text starts at least this far inside the right and bottom edges.
constexpr double kPointRoom = 20, kBoxRoom = 8;
// The smallest width or height a paragraph box may take, in openEditor, setBox and commit alike.
constexpr double kMinBox = 8;

// For example, v 990 on a 1000-wide document with room 20 gives 980, and v -5 gives 0.
double clampRoom(double v, double docSide, double room)
{
    // Documents smaller than the room keep the text at 0, never at a negative position.
    return std::clamp(v, 0.0, std::max(0.0, docSide - room));
}

void selectOnlyLayer(EditorState& state, int index)
{
    state.activeLayerIdx = index;
    state.selectedLayerIdxs = {index};
}

// The merged effect list of a commit: the options bar's entry takes the first place; without it
// the first entry goes; the further entries stay.
template <class T>
std::vector<T> mergedEffects(std::vector<T> list, std::optional<T> primary)
{
    // For example, list {A, B} with primary P gives {P, B}, and without a primary it gives {B}; an
    // empty list with P gives {P}.
    if (primary) {
        if (list.empty())
            list.push_back(*primary);
        else
            list.front() = *primary;
    } else if (!list.empty()) {
        list.erase(list.begin());
    }
    return list;
}

} // namespace

TextTool::TextTool() : m_fontWait(std::make_unique<QTimer>())
{
    // Single-shot, so each commit wait runs its fallback finish at most once.
    m_fontWait->setSingleShot(true);
}

TextTool::~TextTool() = default;

void TextTool::changed()
{
    if (onSessionChanged)
        onSessionChanged();
}

PressResult TextTool::press(EditorState& state, const PointerEvent& e)
{
    if (m_session) {
        // A click elsewhere only ends the open text; a second click starts a new one.
        commit(state, m_session->waitingForFont ? CommitWait::No : CommitWait::ForFont);
        return PressResult::Done;
    }
    // A click on an existing text layer re-edits it instead of starting a drag.
    const int hit = textLayerAt(state, e.doc());
    if (hit >= 0) {
        openLayer(state, hit);
        return PressResult::Done;
    }
    m_dragging = true;
    m_start = m_now = e.doc();
    return PressResult::Continue;
}

void TextTool::drag(EditorState& state, const PointerEvent& e)
{
    if (!m_dragging)
        return;
    m_now = e.doc();
    // Only the dashed preview rectangle changes; nothing is rendered.
    notify(state, DocumentChange::Kind::Overlays);
}

void TextTool::release(EditorState& state, const PointerEvent& e)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_now = e.doc();
    notify(state, DocumentChange::Kind::Overlays);
    const QRectF r = QRectF(m_start, m_now).normalized();
    const double docW = state.docW, docH = state.docH;
    // A new text starts without a background fill, so one from a previously edited layer does not
    // carry over.
    m_bgFill.reset();
    // Both sides must exceed 20 px, so a 100×15 drag still makes point text at the press point.
    if (r.width() > kMinBoxSide && r.height() > kMinBoxSide) {
        const double x = clampRoom(r.x(), docW, kBoxRoom);
        const double y = clampRoom(r.y(), docH, kBoxRoom);
        TextBox box;
        // The box is cut to what fits right of and below its clamped origin, but never below 8 px;
        // for example, x 950 in a 1000-wide document allows at most 50.
        box.width = std::clamp(r.width(), kMinBox, std::max(kMinBox, docW - x));
        box.height = std::clamp(r.height(), kMinBox, std::max(kMinBox, docH - y));
        openEditor(state, QPointF(x, y), 0, {}, box);
        return;
    }
    // Point text starts at the press point, not where the pointer was released.
    openEditor(state, QPointF(clampRoom(m_start.x(), docW, kPointRoom), clampRoom(m_start.y(), docH, kPointRoom)), 0, {},
               std::nullopt);
}

void TextTool::doubleClick(EditorState& state, const PointerEvent& e)
{
    // The press of the first click opened the layer already, unless it only ended another text.
    const int hit = textLayerAt(state, e.doc());
    // Nothing happens when no text layer is hit or when the hit layer is already open.
    if (hit < 0 || (m_session && m_session->layer == state.layers[size_t(hit)].id))
        return;
    openLayer(state, hit);
}

void TextTool::deactivate(EditorState& state)
{
    m_dragging = false;
    // A tool switch commits at once and never waits for a font.
    commit(state, CommitWait::No);
}

void TextTool::paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const
{
    (void)state;
    if (!m_dragging)
        return;
    const QRectF doc = QRectF(m_start, m_now).normalized();
    // Both corners are mapped separately, so the rectangle follows the view's zoom and pan.
    const QRectF r(view.docToScreen(doc.topLeft()), view.docToScreen(doc.bottomRight()));
    p.save();
    QPen pen(QColor(0x4F, 0x46, 0xE5), 1, Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    // The size label is right-aligned 14 px below the box's bottom-right corner.
    if (doc.width() > kLabelMinW && doc.height() > kLabelMinH) {
        const QString label = QString::number(std::lround(doc.width())) + QString::fromUtf8(" \u00d7 ") +
                              QString::number(std::lround(doc.height()));
        p.setPen(QColor(0x4F, 0x46, 0xE5));
        p.drawText(r.bottomRight() + QPointF(-p.fontMetrics().horizontalAdvance(label), 14), label);
    }
    p.restore();
}

void TextTool::setText(const QString& text)
{
    // Typing is ignored while a commit waits for its font, so the text rendered is the text at
    // commit time.
    if (m_session && !m_session->waitingForFont)
        m_session->text = text;
}

void TextTool::setBox(const TextBox& box)
{
    // Only paragraph text has a box to resize; for point text this does nothing.
    if (m_session && m_session->box) {
        m_session->box = TextBox{std::max(kMinBox, box.width), std::max(kMinBox, box.height)};
        changed();
    }
}

void TextTool::openEditor(EditorState& state, QPointF at, LayerId layer, const QString& text, std::optional<TextBox> box)
{
    // A session on another layer, or on a new text, is dropped without committing; callers that
    // must keep typed text commit first.
    if (m_session && m_session->layer != layer)
        cancel(state);
    if (!layer) {
        // Only for new text: the colour is the user's pick, else a contrast colour sampled under
        // the point, and it becomes the foreground.
        const QString color = state._userPickedTextColor ? m_options.color : _sampleBgColor(state, at.x(), at.y());
        m_options.color = color;
        setFgColor(state, color);
        notify(state, DocumentChange::Kind::ToolOptions);
    }
    if (box) {
        box->width = std::clamp(box->width, kMinBox, std::max(kMinBox, double(state.docW)));
        box->height = std::clamp(box->height, kMinBox, std::max(kMinBox, double(state.docH)));
    }
    TextEditSession s;
    s.layer = layer;
    s.at = at;
    s.box = box;
    s.text = text;
    m_session = s;
    // The new serial marks this session, so a pending font callback for an older one is ignored.
    ++m_sessionSerial;
    changed();
}

void TextTool::openLayer(EditorState& state, int index)
{
    if (index < 0 || index >= int(state.layers.size()) || !state.layers[size_t(index)].isText())
        return;
    const LayerId id = state.layers[size_t(index)].id;
    if (m_session && m_session->layer == id)
        return;
    // Another open text is committed first; that may put a new layer on top.
    commit(state, CommitWait::No);
    // The index is looked up again by id because the commit may have shifted it.
    index = layerIndexOf(state, id);
    if (index < 0)
        return;
    Layer& l = state.layers[size_t(index)];
    const double w = l.width(), h = l.height(), docW = state.docW, docH = state.docH;
    // A layer with less than 20 px inside the canvas on some side is centred, or pinned to 0 when
    // it is larger than the document. For example, a 200×50 layer at x -500 in an 800×600 document
    // moves to (300, 275).
    if (l.x + w < 20 || l.x > docW - 20 || l.y + h < 20 || l.y > docH - 20) {
        l.x = std::max(0.0, std::min(docW - w, (docW - w) / 2));
        l.y = std::max(0.0, std::min(docH - h, (docH - h) / 2));
        toast(state, QString::fromUtf8("Text was off-canvas \u2014 snapped back into view"));
    }
    const TextData& t = *l.textData;
    TextToolOptions o;
    o.font = t.font;
    o.size = t.size;
    o.bold = t.bold;
    o.italic = t.italic;
    // The plain colour wins; without one, the effective fill's colour is shown.
    o.color = t.color.value_or(effectiveFill(t).color);
    o.underline = t.underline;
    o.strikethrough = t.strikethrough;
    o.align = t.align;
    // A line height of 0 or less is read as the default 130%.
    o.lineHeight = t.lineHeight > 0 ? t.lineHeight : 130;
    o.spacing = t.letterSpacing;
    o.stroke = t.strokeWidth;
    o.strokeColor = t.strokeColor;
    o.shadow = t.shadowBlur;
    o.shadowColor = t.shadowColor;
    o.warp = t.warp;
    o.warpAmount = effectiveWarpAmount(t);
    o.vertical = t.vertical;
    m_options = o;
    setFgColor(state, o.color);
    // A re-edited text's colour counts as picked, so no sampled colour replaces it.
    state._userPickedTextColor = true;
    m_bgFill = t.bgFill;
    state._textBeingEdited = id;
    selectOnlyLayer(state, index);
    notify(state, DocumentChange::Kind::ToolOptions);
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    // The editor sits inside the layer by the effect padding, where the glyphs start; the commit
    // subtracts the same padding.
    openEditor(state, QPointF(l.x + t._effectPad, l.y + t._effectPad), id, t.text, t.textBox);
    // The record is kept so that a commit can still rebuild the text if the layer is deleted
    // meanwhile.
    m_session->record = l.textData;
}

void TextTool::commit(EditorState& state, CommitWait wait)
{
    if (!m_session)
        return;
    // The commit finishes at once when told not to wait, when there is nothing to render, or when
    // the font is already settled.
    if (wait == CommitWait::No || m_session->text.trimmed().isEmpty() || fontSource().isSettled(m_options.font)) {
        finishCommit(state);
        return;
    }
    // A second commit during a wait leaves the first wait running.
    if (m_session->waitingForFont)
        return;
    m_session->waitingForFont = true;
    changed();
    // The family may still be on its way: the commit waits for its face, at most m_fontWaitMs,
    // without holding up the interface.
    const int serial = m_sessionSerial;
    const std::weak_ptr<int> alive = m_alive;
    EditorState* st = &state;
    // Either the font arrival or the timeout may run this; whichever comes first finishes, and the
    // other then finds no session or waitingForFont cleared.
    auto finish = [this, alive, serial, st] {
        if (!alive.expired() && m_session && m_sessionSerial == serial && m_session->waitingForFont)
            finishCommit(*st);
    };
    fontSource().request(FontRequest{m_options.font, {m_options.bold ? 700 : 400}, m_options.italic}, finish);
    // The request may call finish straight away, in which case the session is already closed and
    // no timer is started.
    if (!m_session || m_sessionSerial != serial)
        return;
    // The previous wait's connection is dropped, so only this session's finish runs on timeout.
    m_fontWait->disconnect();
    QObject::connect(m_fontWait.get(), &QTimer::timeout, finish);
    m_fontWait->start(m_fontWaitMs);
}

void TextTool::finishCommit(EditorState& state)
{
    // Copied because closeSession below destroys the session.
    const TextEditSession s = *m_session;
    m_fontWait->stop();
    int idx = s.layer ? layerIndexOf(state, s.layer) : -1;
    // A layer that is no longer text is not overwritten; the text goes to a new layer instead.
    if (idx >= 0 && !state.layers[size_t(idx)].isText())
        idx = -1;
    closeSession(state);
    // Empty text only closes the editor, leaving a re-edited layer as it was.
    if (s.text.trimmed().isEmpty())
        return;

    // The record of the layer re-edited, as it is now or (when the layer is gone) as it was.
    const std::shared_ptr<const TextData> before = idx >= 0 ? state.layers[size_t(idx)].textData : s.record;
    const TextData existing = before ? *before : TextData{};
    const TextToolOptions& o = m_options;
    TextData r = existing;
    r.text = s.text;
    r.font = o.font;
    // Size is clamped to 6–800, and a non-finite size is read as 24; for example, 1000 becomes
    // 800.
    r.size = std::clamp(std::isfinite(o.size) ? o.size : 24.0, 6.0, 800.0);
    r.bold = o.bold;
    r.italic = o.italic;
    r.color = o.color;
    r.align = o.align;
    r.lineHeight = std::isfinite(o.lineHeight) ? o.lineHeight : 130;
    r.letterSpacing = o.spacing;
    r.underline = o.underline;
    r.strikethrough = o.strikethrough;
    r.warp = o.warp;
    r.warpAmount = std::isfinite(o.warpAmount) ? o.warpAmount : 50;
    r.strokeWidth = o.stroke;
    r.strokeColor = o.strokeColor;
    r.shadowBlur = o.shadow;
    r.shadowColor = o.shadowColor;
    // Only solid or missing fills follow the options colour; any other fill on the record is kept.
    if (!existing.fill || existing.fill->type == TextFillType::Solid)
        r.fill = TextFill{TextFillType::Solid, o.color};
    const auto outline = o.stroke > 0 ? std::optional(TextOutline{o.stroke, o.strokeColor}) : std::nullopt;
    const auto shadow = o.shadow > 0 ? std::optional(TextShadow{2, 2, o.shadow, o.shadowColor, 100}) : std::nullopt;
    // New text starts from empty lists, while re-edited text keeps its further outlines and
    // shadows after the options bar's entry.
    r.outlines = mergedEffects(before ? effectiveOutlines(existing) : std::vector<TextOutline>{}, outline);
    r.shadows = mergedEffects(before ? effectiveShadows(existing) : std::vector<TextShadow>{}, shadow);
    // An unset tool fill keeps the record's own background.
    if (m_bgFill)
        r.bgFill = m_bgFill;
    // Re-editing loads "Vert" from the record, so the box decides alone.
    r.vertical = o.vertical;
    if (s.box) {
        const double x = std::max(0.0, s.at.x()), y = std::max(0.0, s.at.y());
        r.textBox = TextBox{std::max(kMinBox, std::min(state.docW - x, s.box->width)),
                            std::max(kMinBox, std::min(state.docH - y, s.box->height))};
    }
    r.x = s.at.x();
    r.y = s.at.y();

    auto rendered = _renderTextLayer(s.text, r);
    if (!rendered) {
        toast(state, QString::fromStdString(rendered.error().message));
        return;
    }
    Layer& made = *rendered;
    const double pad = made.textData->_effectPad;
    // The position moves back by the effect padding and is rounded, then clamped so that at least
    // min(side, 20) px stays on the canvas; for example, at 100 with pad 10 gives 90.
    const double x = std::clamp(std::round(s.at.x() - pad), 0.0,
                                std::max(0.0, state.docW - std::min(double(made.width()), 20.0)));
    const double y = std::clamp(std::round(s.at.y() - pad), 0.0,
                                std::max(0.0, state.docH - std::min(double(made.height()), 20.0)));
    // Re-editing replaces pixels and record in place, keeping the layer's id and its place in the
    // stack.
    if (idx >= 0) {
        Layer& l = state.layers[size_t(idx)];
        l.canvas = std::move(made.canvas);
        l.textData = made.textData;
        l.x = x;
        l.y = y;
        l.visible = true;
        selectOnlyLayer(state, idx);
        notify(state, DocumentChange::Kind::LayersPanel);
        composite(state);
        pushHistory(state, "Edit Text");
        return;
    }
    made.x = x;
    made.y = y;
    // New text goes to index 0, which activeOrTopTextLayer treats as the top of the stack.
    state.layers.insert(state.layers.begin(), std::move(made));
    selectOnlyLayer(state, 0);
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    pushHistory(state, "Add Text");
}

void TextTool::closeSession(EditorState& state)
{
    m_fontWait->stop();
    m_session.reset();
    // Composites only when a layer was being re-edited, so that the layer is drawn again.
    if (state._textBeingEdited) {
        state._textBeingEdited = 0;
        composite(state);
    }
    changed();
}

void TextTool::cancel(EditorState& state)
{
    if (m_session)
        closeSession(state);
}

void TextTool::setOptions(EditorState& state, const TextToolOptions& options)
{
    (void)state;
    // Unchanged options do not notify the editor widget.
    if (m_options == options)
        return;
    m_options = options;
    changed();
}

void TextTool::foregroundChanged(EditorState& state)
{
    // Only an open editor follows the foreground, and a difference in letter case alone is no
    // change.
    if (!m_session || m_options.color.compare(state.fgColor, Qt::CaseInsensitive) == 0)
        return;
    m_options.color = state.fgColor;
    notify(state, DocumentChange::Kind::ToolOptions);
    changed();
}

TextTool* textTool(ToolController& tools)
{
    return static_cast<TextTool*>(tools.tool("text"));
}

QString _sampleBgColor(EditorState& state, double x, double y)
{
    // Reads a 30×30 window centred on the point, cut at the document edges; for example, the point
    // (5, 5) reads from (0, 0).
    const int x0 = std::max(0, int(std::floor(x)) - 15), y0 = std::max(0, int(std::floor(y)) - 15);
    const int w = std::min(30, state.docW - x0), h = std::min(30, state.docH - y0);
    // A point past the right or bottom edge has no window and gets black.
    if (w <= 0 || h <= 0)
        return "#000000";
    const Surface area = _readMainArea(state, x0, y0, w, h);
    // Premultiplied channels are already weighted by alpha.
    double r = 0, g = 0, b = 0, a = 0;
    for (int v = 0; v < area.height(); ++v) {
        const uint32_t* row = area.row(v);
        for (int u = 0; u < area.width(); ++u) {
            const uint32_t p = row[u];
            a += p >> 24;
            r += (p >> 16) & 0xff;
            g += (p >> 8) & 0xff;
            b += p & 0xff;
        }
    }
    if (a <= 0)
        return "#000000";
    // Summed channels divided by summed alpha give the average unpremultiplied colour on a 0–1
    // scale; opaque white gives 1 and so black text.
    const double lum = (0.299 * r + 0.587 * g + 0.114 * b) / a;
    return lum > 0.5 ? "#000000" : "#ffffff";
}

int textTargetLayer(const EditorState& state, const TextTool& tool)
{
    // The session's layer wins even when another layer is active.
    if (tool.session() && tool.session()->layer) {
        const int i = layerIndexOf(state, tool.session()->layer);
        if (i >= 0)
            return i;
    }
    const Layer* active = getActiveLayer(state);
    return active && active->isText() && !active->isGroup ? state.activeLayerIdx : -1;
}

int activeOrTopTextLayer(EditorState& state)
{
    const Layer* active = getActiveLayer(state);
    if (active && active->isText() && !active->isGroup)
        return state.activeLayerIdx;
    // Index 0 is the topmost layer, so the scan finds and selects the top text layer first.
    for (int i = 0; i < int(state.layers.size()); ++i)
        if (state.layers[size_t(i)].isText() && !state.layers[size_t(i)].isGroup) {
            selectOnlyLayer(state, i);
            notify(state, DocumentChange::Kind::LayersPanel);
            return i;
        }
    return -1;
}

void _applyWarpLive(EditorState& state, TextTool& tool, RecordWarp record)
{
    tool.commit(state, CommitWait::No);
    const int i = activeOrTopTextLayer(state);
    if (i < 0) {
        toast(state, "Select a text layer first");
        return;
    }
    Layer& l = state.layers[size_t(i)];
    TextData r = *l.textData;
    r.warp = tool.options().warp;
    r.warpAmount = tool.options().warpAmount;
    // A slider movement that changes nothing skips the render, while a release always renders
    // before its entry is recorded.
    if (r != *l.textData || record == RecordWarp::Yes) {
        const auto done = rerenderTextLayer(l, r);
        if (!done) {
            toast(state, QString::fromStdString(done.error().message));
            return;
        }
        composite(state);
    }
    // Live movements stop here: the layer is redrawn, but no entry is recorded until release.
    if (record == RecordWarp::No)
        return;
    notify(state, DocumentChange::Kind::LayersPanel);
    pushHistory(state, "Warp Text");
    toast(state, "Warp applied: " + QString::fromUtf8(enumName(kTextWarps, r.warp).data()));
}

std::unique_ptr<Tool> makeTextTool()
{
    return std::make_unique<TextTool>();
}

} // namespace tc
