/*
 * The Navigator, Histogram and Channels side panels, and InfoPanels, which keeps them up to date.
 * pictureChanged invalidates the dirty region of one shared reduced picture, marks all three
 * displays stale and starts a single-shot timer. When the timer fires, refresh rebuilds that
 * picture once and passes the same Surface to each stale display whose dock is showing its body,
 * then clears only those flags. A display in a hidden dock stays stale until its dock's
 * bodyShownChanged schedules another refresh. Until watch has supplied the docks, refresh does
 * nothing, because a null dock counts as not shown.
 */
#include "ui/info_panels.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "selection/saved_selections.h"
#include "ui/canvas_view.h"
#include "ui/panel_dock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc {
namespace {

// One row of the channels panel. id names the row's object and is the value kept in
// m_activeChannel, label is the text shown, and channel is the index passed to setChannelView.
struct ChannelRow {
    const char* id;
    const char* label;
    int channel; // -1: colour
};
// The table order is the row order: highlight pairs m_rows[i] with kChannelRows[i], so the two
// must stay in step.
constexpr ChannelRow kChannelRows[] = {
    {"rgb", "RGB", -1}, {"red", "Red", 0}, {"green", "Green", 1}, {"blue", "Blue", 2}, {"alpha", "Alpha", 3},
};

QPushButton* smallButton(const QString& text, const QString& name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    // With NoFocus, a click leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

NavigatorView::NavigatorView(EditorState& state, const CanvasView& canvas, QWidget* parent)
    : QWidget(parent), m_state(state), m_canvas(canvas)
{
    setObjectName("nav-canvas");
    setFixedSize(kBox);
    setCursor(Qt::PointingHandCursor);
}

void NavigatorView::updateNavigator(const Surface& picture)
{
    const NavigatorFit fit = NavigatorFit::of(m_state.docW, m_state.docH, kBox);
    // Both sides are scaled by fit.s, rounded, and kept at least 1 pixel. For example, if fit.s
    // were 0.05, a 4000 by 3000 document would give a 200 by 150 thumbnail.
    const QSize size(std::max(1, int(std::lround(m_state.docW * fit.s))), std::max(1, int(std::lround(m_state.docH * fit.s))));
    // The size already has the document's ratio, so IgnoreAspectRatio only fits the rounding. A
    // null picture leaves a null thumbnail, which paintEvent treats as nothing to draw.
    m_thumb = picture.isNull() ? QImage() : picture.image().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update();
}

void NavigatorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor("#222"));
    // With no layers or no thumbnail, only the dark background is painted.
    if (m_state.layers.empty() || m_thumb.isNull())
        return;
    // This is the same fit as in updateNavigator, so the thumbnail lands at the fit's dx, dy
    // offset.
    const NavigatorFit fit = NavigatorFit::of(m_state.docW, m_state.docH, kBox);
    p.drawImage(QPointF(fit.dx, fit.dy), m_thumb);
    p.setPen(QPen(QColor("#ff5050"), 1.5));
    p.setBrush(Qt::NoBrush);
    // The frame comes from the current canvas size and the view in m_state; viewChanged repaints
    // to move it.
    p.drawRect(navigatorFrame(m_state, QSizeF(m_canvas.size()), fit, kBox));
}

void NavigatorView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || m_state.layers.empty())
        return;
    panToDocPoint(m_state, NavigatorFit::of(m_state.docW, m_state.docH, kBox).toDoc(e->position()));
}

// ---------------------------------------------------------------------------------------------

HistogramGraph::HistogramGraph(QWidget* parent) : QWidget(parent)
{
    setObjectName("histogram-canvas");
    setFixedSize(kBox);
}

void HistogramGraph::updateHistogram(const Histograms& h)
{
    m_h = h;
    update();
}

void HistogramGraph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor("#111"));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const double w = kBox.width(), h = kBox.height();
    const QColor colours[4] = {QColor(255, 80, 80, 77), QColor(80, 255, 80, 77), QColor(80, 80, 255, 77), QColor(200, 200, 200, 128)};
    for (int c = 0; c < 4; ++c) {
        // Each path starts at the bottom left and closes along the bottom edge, so the area under
        // the curve is filled.
        QPainterPath path(QPointF(0, h));
        for (int i = 0; i < 256; ++i)
            path.lineTo(i / 255.0 * w, h - double(m_h.bins[size_t(c)][size_t(i)]) / m_h.peak * h);
        path.lineTo(w, h);
        path.closeSubpath();
        // The four translucent fills are drawn red, green, blue, then grey, so overlaps stay
        // visible.
        p.setBrush(colours[c]);
        p.drawPath(path);
    }
}

// ---------------------------------------------------------------------------------------------

ChannelsPanel::ChannelsPanel(EditorState& state, CanvasView& canvas, QWidget* parent)
    : QWidget(parent), m_state(state), m_canvas(canvas)
{
    setObjectName("channels-body");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    // Each table entry becomes a flat checkable button with a layout inside it. The labels let
    // mouse events through, so a click anywhere on the row clicks the button.
    for (const ChannelRow& r : kChannelRows) {
        auto* row = new QPushButton;
        row->setObjectName(QString("channel-") + r.id);
        row->setCheckable(true);
        row->setFlat(true);
        row->setFocusPolicy(Qt::NoFocus);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 1, 4, 1);
        auto* label = new QLabel(r.label);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(label, 1);
        // Only single-channel rows get a thumbnail, stored at its channel index. The RGB row has
        // none, so Red to Alpha fill all four slots of m_thumbLabels.
        if (r.channel >= 0) {
            auto* thumb = new QLabel;
            thumb->setFixedSize(kThumb);
            thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
            h->addWidget(thumb);
            m_thumbLabels[size_t(r.channel)] = thumb;
        }
        row->setMinimumHeight(kThumb.height() + 4);
        const QString id = r.id;
        // The id is copied into a QString so the lambda owns its own copy.
        connect(row, &QPushButton::clicked, this, [this, id] { _showChannel(id); });
        layout->addWidget(row);
        m_rows.push_back(row);
    }
    auto* buttons = new QHBoxLayout;
    auto* save = smallButton("Save Selection", "channel-save-selection");
    auto* load = smallButton("Load Selection", "channel-load-selection");
    // Saving adds to m_savedSelections, so the list is rebuilt. Loading leaves the list unchanged
    // and so does not rebuild it.
    connect(save, &QPushButton::clicked, this, [this] {
        saveSelectionAsChannel(m_state, m_savedSelections);
        _renderSavedSelections();
    });
    connect(load, &QPushButton::clicked, this, [this] { loadSelectionFromChannel(m_state, m_savedSelections); });
    buttons->addWidget(save);
    buttons->addWidget(load);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel("Saved Selections"));
    m_saved = new QListWidget;
    m_saved->setObjectName("saved-selections");
    m_saved->setFocusPolicy(Qt::NoFocus);
    m_saved->setMaximumHeight(80);
    connect(m_saved, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { loadSelectionFromChannel(m_state, m_savedSelections, m_saved->row(item)); });
    layout->addWidget(m_saved);
    // The first highlight checks the "rgb" row, the initial m_activeChannel.
    highlight();
}

void ChannelsPanel::updateChannelThumbs(const Surface& picture)
{
    // For each of the four channels, the thumbnail is recomputed, kept in m_thumbs for
    // thumbnail(), and shown as a pixmap in the label made by the constructor.
    for (int c = 0; c < 4; ++c) {
        m_thumbs[size_t(c)] = channelThumbnail(picture, Channel(c), kThumb);
        m_thumbLabels[size_t(c)]->setPixmap(QPixmap::fromImage(m_thumbs[size_t(c)]));
    }
}

void ChannelsPanel::_showChannel(const QString& channel)
{
    m_activeChannel = channel;
    highlight();
    // An id missing from the table stays at -1, the same as the RGB row.
    int shown = -1;
    for (const ChannelRow& r : kChannelRows)
        if (channel == QLatin1String(r.id))
            shown = r.channel;
    m_canvas.setChannelView(shown);
    // Only a return to the colour view (-1) recomposites the document.
    if (shown < 0)
        composite(m_state);
}

void ChannelsPanel::highlight()
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        static_cast<QPushButton*>(m_rows[i])->setChecked(m_activeChannel == QLatin1String(kChannelRows[i].id));
}

void ChannelsPanel::_renderSavedSelections()
{
    // The list is cleared and refilled from m_savedSelections on each call.
    m_saved->clear();
    for (const SavedSelection& s : m_savedSelections)
        m_saved->addItem(s.name); // list items show plain text
}

// ---------------------------------------------------------------------------------------------

InfoPanels::InfoPanels(EditorState& state, NavigatorView& nav, HistogramGraph& histogram, ChannelsPanel& channels)
    : m_state(state), m_nav(nav), m_histogram(histogram), m_channels(channels)
{
    // schedule ignores calls while the timer is pending, so a burst of pictureChanged calls
    // produces one refresh.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &InfoPanels::refresh);
}

void InfoPanels::watch(PanelDock* nav, PanelDock* histogram, PanelDock* channels)
{
    m_docks = {nav, histogram, channels};
    for (PanelDock* d : m_docks)
        connect(d, &PanelDock::bodyShownChanged, this, [this](bool shown) {
            // A dock whose body becomes visible triggers a refresh. The stale flags its display
            // collected while hidden are then served.
            if (shown)
                schedule();
        });
}

void InfoPanels::pictureChanged(QRect docDirty)
{
    m_picture.invalidate(docDirty);
    // All three displays go stale, whatever the size of the dirty region.
    m_stale = {true, true, true};
    schedule();
}

void InfoPanels::schedule()
{
    if (m_timer.isActive())
        return;
    // While a gesture runs the displays follow a few times a second; otherwise at the next frame.
    m_timer.start(m_state._interacting ? kGestureIntervalMs : 0);
}

void InfoPanels::refresh()
{
    std::array<bool, 3> todo{};
    bool any = false;
    for (size_t i = 0; i < 3; ++i) {
        // A display is due only when it is stale and its dock exists and is showing its body.
        todo[i] = m_stale[i] && m_docks[i] && m_docks[i]->isShowingBody();
        any = any || todo[i];
    }
    // When no display is due, the shared picture is not rebuilt at all.
    if (!any)
        return;
    m_picture.refresh(m_state);
    const Surface& picture = m_picture.picture();
    if (todo[0])
        m_nav.updateNavigator(picture);
    if (todo[1])
        m_histogram.updateHistogram(countHistograms(picture, histogramSampleSize(m_state.docW, m_state.docH)));
    if (todo[2])
        m_channels.updateChannelThumbs(picture);
    for (size_t i = 0; i < 3; ++i)
        m_stale[i] = m_stale[i] && !todo[i];
}

} // namespace tc
