/*
 * Shows the document's layers as painted rows, top first, and turns mouse input on them into layer
 * commands. LayerRows paints every row from the editor state, caching thumbnails per layer and per
 * mask until the surface's content key changes. A press only records the row and the kind of
 * click. The release then either counts as a click (layerRowClicked) or, once the pointer has
 * travelled the drag distance, as a move (moveLayerTo). Double-clicks and right-clicks become
 * signals. LayersPanel wraps the rows in a scroll area under the registered command buttons and
 * the blend and opacity controls, and it handles the context menu and inline renaming. rebuild()
 * brings both the rows and the controls back in line with the state.
 */
#include "ui/layers_panel.h"

#include "core/composite_op.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/layer_commands.h"
#include "ui/command_registry.h"
#include "ui/icons.h"
#include "ui/menu_spec.h"
#include "ui/number_box.h"
#include "ui/theme.h"
#include "ui/wrap_layout.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tc {
namespace {

// Row layout in pixels: the eye sits at x 4 to 24, the thumbnail starts at 28, and the mask
// thumbnail and the name follow from these widths.
constexpr int kThumb = 28;
constexpr int kMaskThumb = 14;

struct PanelButton {
    const char* symbol;
    const char* title;
    const char* command;
};
// A button is made only for the commands the registry has, so entries missing from it are simply
// left out of the row.
constexpr PanelButton kButtons[] = {
    {"+", "New Layer", "addLayer"},
    {"\U0001f4c1", "New Group", "addLayerGroup"},
    {"\u29c9", "Duplicate", "duplicateLayer"},
    {"\u25d0", "Add Mask", "addLayerMask"},
    {"\u2282", "Toggle Clipping Mask", "toggleClippingMask"},
    {"fx", "Layer Styles", "showLayerStyles"},
    {"\u2191", "Move Up", "moveLayerUp"},
    {"\u2193", "Move Down", "moveLayerDown"},
    {"\U0001f5d1", "Delete", "deleteLayer"},
    {"\u2611", "Toggle Multi-Select", "toggleMultiSelect"},
    {"\u270e", "Rename Layer", "renameActiveLayer"},
    {"\u2b07", "Export Layer as PNG", "exportLayer"},
};

// Names are drawn from their first characters only: shaping a whole name of megabytes on
// every paint would freeze the panel, and no row shows more than this.
constexpr int kNameShown = 300;

using K = MenuEntry::Kind;
// The labels are the ones fillMenu uses with the command registry when the menu is rebuilt on each
// right-click.
constexpr MenuEntry kLayerContext[] = {
    {K::Command, "exportLayer", "\u2b07 Export Layer as PNG"},
    {K::Command, "duplicateLayer", "\u29c9 Duplicate Layer"},
    {K::Command, "renameActiveLayer", "\u270e Rename Layer"},
    {K::Separator, ""},
    {K::Command, "addLayerMask", "\u25d0 Add Mask"},
    {K::Command, "toggleClippingMask", "\u2282 Clipping Mask"},
    {K::Command, "showLayerStyles", "fx Layer Styles"},
    {K::Separator, ""},
    {K::Command, "mergeDown", "\u229f Merge Down"},
    {K::Command, "flattenImage", "\u229f Flatten Image"},
    {K::Separator, ""},
    {K::Command, "deleteLayer", "\U0001f5d1 Delete Layer"},
};

} // namespace

// ---------------------------------------------------------------------------------------------

QPoint menuPositionInside(const QRect& window, QPoint at, QSize menu)
{
    // With no valid window geometry, the menu opens where it was asked for.
    if (!window.isValid())
        return at;
    // Qt keeps popups inside the screen; the menu belongs inside the window too.
    const int x = std::max(window.left(), std::min(at.x(), window.right() + 1 - menu.width() - 8));
    // Window top 0 and height 800 (bottom 799), a menu 300 high, requested y 700: min(700, 800 -
    // 300 - 8 = 492) gives 492. A menu taller than the window is pushed up to the window's top by
    // the max.
    const int y = std::max(window.top(), std::min(at.y(), window.bottom() + 1 - menu.height() - 8));
    return QPoint(x, y);
}

QString shownLayerName(const QString& name, const QString& suffix, const QFontMetrics& metrics, int width)
{
    // The suffix always shows: the name gives way to it.
    const int room = std::max(0, width - metrics.horizontalAdvance(suffix));
    // Width 200 and a suffix 50 pixels wide leave 150 pixels for the elided name; only its first
    // kNameShown characters are handed to elidedText.
    return metrics.elidedText(name.left(kNameShown), Qt::ElideRight, room) + suffix;
}

LayerRows::LayerRows(EditorState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_eyeOpen(themeIcon("view-visible")), m_eyeClosed(themeIcon("view-hidden"))
{
    setObjectName("layer-rows");
    setMouseTracking(false);
    // An 8x8 tile, grey with two white 4x4 squares on opposite corners, used as a brush to show
    // transparency behind layer thumbnails.
    m_checker = QPixmap(8, 8);
    m_checker.fill(QColor(0xcc, 0xcc, 0xcc));
    QPainter p(&m_checker);
    p.fillRect(0, 0, 4, 4, Qt::white);
    p.fillRect(4, 4, 4, 4, Qt::white);
}

QSize LayerRows::sizeHint() const
{
    // The hint is at least one row high, even when there are no layers.
    return QSize(220, std::max(1, int(m_state.layers.size())) * kRowHeight);
}

void LayerRows::rebuild()
{
    syncLayerSelection(m_state);
    // Forget thumbnails of layers that are gone.
    for (auto it = m_thumbs.begin(); it != m_thumbs.end();) {
        // Cache keys are (layer id, is-mask) pairs; an entry is dropped when no layer with that id
        // remains, which removes its mask thumbnail too.
        const bool alive = std::any_of(m_state.layers.begin(), m_state.layers.end(),
                                       [&](const Layer& l) { return l.id == it->first.first; });
        it = alive ? std::next(it) : m_thumbs.erase(it);
    }
    // A fixed height equal to the row count lets the resizable scroll area scroll over every row.
    setFixedHeight(std::max(1, int(m_state.layers.size())) * kRowHeight);
    update();
}

QRect LayerRows::rowRect(int index) const
{
    return QRect(0, index * kRowHeight, width(), kRowHeight);
}

int LayerRows::rowAt(QPoint pos) const
{
    const int i = pos.y() / kRowHeight;
    // Integer division truncates toward zero, so y = -10 gives row 0; the pos.y() >= 0 test turns
    // that into -1.
    return pos.y() >= 0 && i < int(m_state.layers.size()) ? i : -1;
}

QRect LayerRows::eyeRect(int index) const
{
    // A 20-pixel square with 8 pixels above and below fills the 36-pixel row.
    return QRect(4, index * kRowHeight + 8, 20, 20);
}

QRect LayerRows::maskRect(int index) const
{
    // x = 28 + 28 + 4 = 60 and y offset = (36 - 14) / 2 = 11. This rect ignores the 14-pixel shift
    // of clipped layers, so callers translate it themselves.
    return QRect(28 + kThumb + 4, index * kRowHeight + (kRowHeight - kMaskThumb) / 2, kMaskThumb, kMaskThumb);
}

QRect LayerRows::nameRect(int index) const
{
    const Layer& l = m_state.layers[size_t(index)];
    // Plain layer: 28 + 28 + 8 = 64. With a mask and a clip: 64 + 20 + 14 = 98. The last 50 pixels
    // of the row are left for the badges.
    const int left = 28 + kThumb + 8 + (l.mask ? kMaskThumb + 6 : 0) + (l.clippedTo ? 14 : 0);
    return QRect(left, index * kRowHeight, width() - left - 50, kRowHeight);
}

QRect LayerRows::fxBadgeRect(int index) const
{
    const QRect r(0, index * kRowHeight, width(), kRowHeight);
    // An 18x16 badge whose right edge sits 6 pixels inside the row.
    return QRect(r.right() - 6 - 18, r.top() + 10, 18, 16);
}

const QPixmap& LayerRows::thumbnail(const Layer& layer, bool mask)
{
    // A mask thumbnail is asked for only when the layer has a mask (paintEvent checks l.mask
    // first), so the dereference relies on that.
    const Surface& s = mask ? *layer.mask : layer.canvas;
    Thumb& t = m_thumbs[{layer.id, mask}];
    // A cached pixmap is reused as long as the surface reports the same content key.
    if (!t.pixmap.isNull() && t.key == s.contentKey())
        return t.pixmap;
    const int side = mask ? kMaskThumb : kThumb;
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (!mask)
        p.fillRect(pm.rect(), QBrush(m_checker));
    // A single scaled draw; smoothing samples only around each output pixel.
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!s.isNull())
        p.drawImage(QRect(0, 0, side, side), s.image());
    p.end();
    // The framed pixmap is what gets cached, together with the key it was drawn from.
    t = Thumb{s.contentKey(), framedThumbnail(pm, palette().color(QPalette::Mid))};
    return t.pixmap;
}

void LayerRows::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const auto& sel = m_state.selectedLayerIdxs;
    for (int i = 0; i < int(m_state.layers.size()); ++i) {
        const QRect r = rowRect(i);
        // Only rows that meet the area being repainted are drawn.
        if (!r.intersects(e->rect()))
            continue;
        const Layer& l = m_state.layers[size_t(i)];
        const bool active = i == m_state.activeLayerIdx;
        const bool selected = std::find(sel.begin(), sel.end(), i) != sel.end();
        // Colour priority: active, then selected, then group, then the plain base colour.
        QColor bg = pal.color(QPalette::Base);
        if (active)
            bg = pal.color(QPalette::Highlight);
        else if (selected)
            bg = pal.color(QPalette::Highlight).lighter(150);
        else if (l.isGroup)
            bg = pal.color(QPalette::AlternateBase);
        // The row being dragged is drawn faded.
        if (m_dragging && i == m_pressRow)
            bg.setAlpha(90);
        p.fillRect(r, bg);
        // The drop marker is a 2-pixel line at the bottom of the target row when moving down and
        // at its top when moving up, matching which side of it the layer will land on.
        if (m_dragging && i == m_dropRow && i != m_pressRow)
            p.fillRect(QRect(r.left(), i > m_pressRow ? r.bottom() - 1 : r.top(), r.width(), 2), pal.color(QPalette::Link));
        if (l.isAdjustment)
            p.fillRect(QRect(r.left(), r.top(), 3, r.height()), QColor(0x4f, 0x46, 0xe5));
        const QColor ink = active ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
        p.setPen(ink);
        const QIcon& eye = l.visible ? m_eyeOpen : m_eyeClosed;
        eye.paint(&p, eyeRect(i).adjusted(2, 2, -2, -2), Qt::AlignCenter, l.visible ? QIcon::Normal : QIcon::Disabled,
                  active ? QIcon::On : QIcon::Off);
        // Clipped layers shift 14 pixels right, and a corner arrow is drawn in the gap this opens.
        const QRect thumbRect(28 + (l.clippedTo ? 14 : 0), r.top() + (kRowHeight - kThumb) / 2, kThumb, kThumb);
        if (l.clippedTo)
            p.drawText(QRect(26, r.top(), 14, r.height()), Qt::AlignCenter, QStringLiteral("\u21b3"));
        if (l.isGroup)
            p.drawText(thumbRect, Qt::AlignCenter, QStringLiteral("\U0001f4c1"));
        else
            p.drawPixmap(thumbRect, thumbnail(l, false));
        if (l.mask) {
            // Painting and hit testing in mousePressEvent apply the same clip offset, so the box
            // drawn is the box that takes the click.
            QRect mr = maskRect(i).translated(l.clippedTo ? 14 : 0, 0);
            p.drawPixmap(mr, thumbnail(l, true));
            if (active && m_state.editingMask) {
                p.setPen(QPen(ink, 2)); // the active row is drawn in the highlight colour
                p.drawRect(mr.adjusted(-1, -1, 1, 1));
                p.setPen(ink);
            }
        }
        const QRect nr = nameRect(i);
        const QString suffix = active && l.mask && m_state.editingMask ? QStringLiteral(" [Mask]") : QString();
        p.drawText(nr, Qt::AlignVCenter | Qt::AlignLeft, shownLayerName(l.name, suffix, p.fontMetrics(), nr.width()));
        // When an "fx" badge is drawn, the selection count badge moves 22 pixels left so the two
        // sit side by side.
        int right = r.right() - 6;
        if (l.styles) {
            p.drawText(fxBadgeRect(i), Qt::AlignCenter, "fx");
            right -= 22;
        }
        // The count of selected layers shows only on the active row, and only when more than one
        // layer is selected.
        if (active && sel.size() > 1) {
            const QRect badge(right - 22, r.top() + 9, 22, 18);
            p.setBrush(pal.color(QPalette::Link));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(badge, 8, 8);
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, QString::number(sel.size()));
            p.setBrush(Qt::NoBrush);
        }
    }
}

void LayerRows::mousePressEvent(QMouseEvent* e)
{
    const int i = rowAt(e->pos());
    // Presses outside the rows, or with a button other than the left one, leave the press state
    // untouched.
    if (i < 0 || e->button() != Qt::LeftButton)
        return;
    // An eye click acts at once, without starting a click or a drag.
    if (eyeRect(i).contains(e->pos())) {
        toggleLayerVisibility(m_state, i);
        return;
    }
    const Layer& l = m_state.layers[size_t(i)];
    // A click on the mask thumbnail makes that layer the only selection before toggling mask
    // editing, so the toggle acts on it.
    if (l.mask && maskRect(i).translated(l.clippedTo ? 14 : 0, 0).contains(e->pos())) {
        m_state.activeLayerIdx = i;
        m_state.selectedLayerIdxs = {i};
        toggleMaskEdit(m_state);
        return;
    }
    // Ctrl or multi-select mode takes priority over Shift: a Ctrl+Shift press toggles.
    const bool multi = (e->modifiers() & Qt::ControlModifier) || m_state._multiSelectMode;
    // The click counts at the release, and only when the press did not become a drag.
    m_pressKind = multi ? RowClick::Toggle : (e->modifiers() & Qt::ShiftModifier) ? RowClick::Range : RowClick::Plain;
    m_pressRow = i;
    m_pressPos = e->pos();
    m_dragging = false;
}

void LayerRows::mouseMoveEvent(QMouseEvent* e)
{
    // m_pressRow is -1 unless a press began on a row, so moves after eye or mask clicks are
    // ignored.
    if (m_pressRow < 0 || !(e->buttons() & Qt::LeftButton))
        return;
    // A drag begins once the pointer has moved the platform's drag distance, measured as a
    // Manhattan length, from the press point.
    if (!m_dragging && (e->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging) {
        // Off the rows this is -1; a release there moves nothing.
        m_dropRow = rowAt(e->pos());
        update();
    }
}

void LayerRows::mouseReleaseEvent(QMouseEvent* e)
{
    // The press state is copied and cleared before any command runs, so a state change made by the
    // command never sees a half-finished drag. The update() removes the drop marker.
    const bool dropped = m_dragging;
    const int from = m_pressRow;
    const int to = rowAt(e->pos());
    m_dragging = false;
    m_pressRow = m_dropRow = -1;
    update();
    // A drop back onto its own row, or outside the rows, does nothing.
    if (!dropped && from >= 0)
        layerRowClicked(m_state, from, m_pressKind);
    else if (dropped && from >= 0 && to >= 0 && from != to)
        moveLayerTo(m_state, from, to);
}

void LayerRows::mouseDoubleClickEvent(QMouseEvent* e)
{
    const int i = rowAt(e->pos());
    if (i < 0)
        return;
    // Tested in order: the fx badge first, then an adjustment layer's name (edit its settings),
    // then any other name (rename).
    if (m_state.layers[size_t(i)].styles && fxBadgeRect(i).contains(e->pos()))
        emit stylesRequested(); // the click before made the layer active
    else if (nameRect(i).contains(e->pos()) && m_state.layers[size_t(i)].isAdjustment)
        emit adjustmentEditRequested(i);
    else if (nameRect(i).contains(e->pos()))
        emit renameRequested(i);
}

void LayerRows::contextMenuEvent(QContextMenuEvent* e)
{
    const int i = rowAt(e->pos());
    if (i >= 0)
        emit contextMenuRequested(i, e->globalPos());
}

// ---------------------------------------------------------------------------------------------

LayersPanel::LayersPanel(EditorState& state, CommandRegistry& commands, QWidget* parent)
    : QWidget(parent), m_state(state), m_commands(commands)
{
    setObjectName("panel-layers");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(3);

    // The row wraps rather than widening the panel column past the window.
    auto* buttonRow = new WrapRow(24);
    WrapLayout* buttons = buttonRow->rowLayout();
    buttons->setSpacing(0);
    for (const PanelButton& pb : kButtons) {
        // Buttons whose command the registry lacks are left out.
        if (!m_commands.has(pb.command))
            continue;
        auto* b = new QToolButton;
        b->setText(QString::fromUtf8(pb.symbol));
        b->setObjectName(QString("layers-btn-") + pb.command);
        // Compact enough that the whole row fits the column's default width on one line.
        b->setFixedSize(22, 22);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        bindButton(b, m_commands, pb.command, QString::fromUtf8(pb.title));
        buttons->addWidget(b);
    }
    body->addWidget(buttonRow);

    auto* controls = new QHBoxLayout;
    m_blend = new QComboBox;
    m_blend->setObjectName("layer-blend");
    for (const BlendModeInfo& m : kBlendModes)
        m_blend->addItem(QString::fromUtf8(m.label.data(), qsizetype(m.label.size())), int(m.op));
    // m_updating is raised while refreshControls sets the values, so only user edits write back.
    // The index is -1 when the combo is left with no current item.
    connect(m_blend, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_updating && i >= 0)
            setLayerBlend(m_state, CompositeOp(m_blend->itemData(i).toInt()));
    });
    m_opacity = new NumberBox;
    m_opacity->setObjectName("layer-opacity");
    m_opacity->setRange(0, 100);
    m_opacity->setValue(100);
    connect(m_opacity, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_updating)
            setLayerOpacity(m_state, QString::number(v));
    });
    controls->addWidget(m_blend, 1);
    controls->addWidget(new QLabel("Op"));
    controls->addWidget(m_opacity);
    body->addLayout(controls);

    m_rows = new LayerRows(m_state);
    m_scroll = new QScrollArea;
    m_scroll->setWidget(m_rows);
    m_scroll->setWidgetResizable(true);
    // Four rows at least, whatever the window's height.
    m_scroll->setMinimumHeight(4 * LayerRows::kRowHeight + 2 * m_scroll->frameWidth());
    body->addWidget(m_scroll, 1);
    layout->addWidget(m_body, 1);

    m_menu = new QMenu(this);
    m_menu->setObjectName("layer-context-menu");
    m_menu->setProperty("context", true);
    connect(m_rows, &LayerRows::contextMenuRequested, this, &LayersPanel::showContextMenu);
    connect(m_rows, &LayerRows::renameRequested, this, &LayersPanel::startRename);
    connect(m_rows, &LayerRows::adjustmentEditRequested, this, &LayersPanel::adjustmentEditRequested);
    connect(m_rows, &LayerRows::stylesRequested, this, [this] { m_commands.run("showLayerStyles"); });
    rebuild();
}

void LayersPanel::rebuild()
{
    m_rows->rebuild();
    refreshControls();
}

void LayersPanel::refreshControls()
{
    // The button exists only when the command is registered, since its object name is built from
    // the command name.
    if (auto* multi = findChild<QToolButton*>("layers-btn-toggleMultiSelect")) {
        multi->setCheckable(true);
        multi->setChecked(m_state._multiSelectMode);
    }
    const Layer* l = getActiveLayer(m_state);
    // With no active layer, the blend and opacity controls keep whatever they last showed.
    if (!l)
        return;
    m_updating = true;
    // findData returns -1 for a mode not in the list; the combo then has no current item, and the
    // i >= 0 check skips the write.
    m_blend->setCurrentIndex(m_blend->findData(int(l->blendMode)));
    // Opacity is stored as 0 to 1: 0.456 becomes 46.
    m_opacity->setValue(int(std::lround(l->opacity * 100)));
    m_updating = false;
}

void LayersPanel::showContextMenu(int index, QPoint globalPos)
{
    // A right-click makes the row the sole active selection before the menu is built, so its
    // commands act on that row.
    m_state.activeLayerIdx = index;
    m_state.selectedLayerIdxs = {index};
    notify(m_state, DocumentChange::Kind::LayersPanel);
    m_menu->clear();
    fillMenu(m_menu, kLayerContext, m_commands);
    if (QAction* del = m_menu->findChild<QAction*>("menu-deleteLayer"))
        del->setProperty("tone", "danger");
    // The menu pops up only when at least one action was added.
    if (!m_menu->actions().isEmpty())
        m_menu->popup(menuPositionInside(window()->geometry(), globalPos, m_menu->sizeHint()));
}

void LayersPanel::startRename(int index)
{
    if (index < 0 || index >= int(m_state.layers.size()))
        return;
    const QRect r = m_rows->nameRect(index);
    auto* edit = new QLineEdit(m_state.layers[size_t(index)].name, m_rows);
    edit->setObjectName("layer-rename");
    edit->setMaxLength(kMaxLayerNameLength);
    // The editor lies over the name area, inset by 6 pixels at the top and bottom.
    edit->setGeometry(r.adjusted(0, 6, 0, -6));
    edit->selectAll();
    edit->show();
    edit->setFocus();
    // The layer id is captured rather than the index, and the index is looked up again at commit
    // time in case the list changed meanwhile.
    const LayerId id = m_state.layers[size_t(index)].id;
    const QString old = m_state.layers[size_t(index)].name;
    // Enter fires returnPressed and then editingFinished, and losing focus fires editingFinished
    // again; the shared flag lets only the first of these rename and delete the editor.
    auto done = std::make_shared<bool>(false);
    auto commit = [this, edit, id, done](const QString& text) {
        if (*done)
            return;
        *done = true;
        renameLayer(m_state, layerIndexOf(m_state, id), text);
        edit->deleteLater();
        rebuild();
    };
    connect(edit, &QLineEdit::returnPressed, edit, [edit, commit] { commit(edit->text()); });
    connect(edit, &QLineEdit::editingFinished, edit, [edit, commit] { commit(edit->text()); });
    // Escape puts the old name back.
    auto* esc = new QAction(edit);
    esc->setShortcut(Qt::Key_Escape);
    esc->setShortcutContext(Qt::WidgetShortcut);
    edit->addAction(esc);
    // Escape commits the old name, which also sets the flag, so a later editingFinished changes
    // nothing.
    connect(esc, &QAction::triggered, edit, [commit, old] { commit(old); });
}

} // namespace tc
