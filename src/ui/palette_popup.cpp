/*
 * A floating palette panel: a draggable header whose buttons run registered commands, a grid of
 * swatches showing the editor state's palette grid, a message shown in the grid's place when it is
 * empty, and the list of saved palettes. Extraction, source switching, previews and loading are
 * passed to free functions over EditorState, and refresh reads the result back into the swatches,
 * message and source label. Saved palettes are one JSON array in the local store, read again on
 * each use; rows refer to entries by their position in it. The panel closes on presses elsewhere
 * in its window and sizes itself to what it shows.
 */
#include "ui/palette_popup.h"

#include "ui/command_registry.h"

#include "core/color.h"
#include "core/editor_state.h"
#include "core/palette.h"
#include "io/format_codecs.h"
#include "io/local_store.h"
#include "io/save_file.h"
#include "ui/icons.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

// The local store key under which the saved palettes are kept as one JSON array.
const QString kSavedKey = "tinctora_palettes_v1";

QToolButton* headerButton(const QString& text, const QString& tip, const char* name)
{
    auto* b = new QToolButton;
    b->setText(text);
    b->setToolTip(tip);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A saved palette's row: hovering previews it, a click loads it.
class SavedRow : public QWidget {
public:
    // One 10 px square per colour, painted by placing the colour string in a style sheet, then the
    // name and a delete button.
    SavedRow(PalettePopup& popup, int index, const QStringList& colors, const QString& name) : m_popup(popup), m_index(index)
    {
        setObjectName("palette-saved-row");
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(2, 1, 2, 1);
        row->setSpacing(1);
        for (const QString& c : colors) {
            auto* sq = new QLabel;
            sq->setFixedSize(10, 10);
            sq->setStyleSheet("background: " + c + ";");
            row->addWidget(sq);
        }
        auto* label = new QLabel(name.left(64)); // saved as 24 characters; the store may hold more
        label->setObjectName("palette-saved-name");
        label->setTextFormat(Qt::PlainText); // named after a document
        row->addSpacing(6);
        row->addWidget(label, 1);
        auto* del = makeCloseButton("Delete");
        del->setObjectName("palette-saved-delete");
        // The index is captured by value: the row it came from is about to be destroyed.
        QObject::connect(del, &QToolButton::clicked, &popup, [&popup, index] {
            // The row is destroyed by the redraw that follows.
            QTimer::singleShot(0, &popup, [&popup, index] { popup._deleteSaved(index); });
        });
        row->addWidget(del);
    }

protected:
    // Hovering a row previews its colours; leaving ends the preview.
    void enterEvent(QEnterEvent*) override { m_popup._previewSaved(m_index); }
    void leaveEvent(QEvent*) override { m_popup._endPreview(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Only a left release inside the row loads it, so moving off the row before releasing
        // cancels. The load is deferred so that the row is no longer handling its own event when
        // it runs.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            QTimer::singleShot(0, &m_popup, [p = &m_popup, i = m_index] { p->_loadSaved(i); });
    }

private:
    PalettePopup& m_popup;
    int m_index;
};

} // namespace

PalettePopup::PalettePopup(EditorState& state, const CommandRegistry& commands, QToolButton* button, Actions actions,
                           QWidget* parent)
    : QFrame(parent), m_state(state), m_button(button), m_actions(std::move(actions))
{
    setObjectName("palette-popup");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setFixedWidth(250);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);

    m_header = new QWidget;
    m_header->setObjectName("palette-header");
    // The header is the drag handle; mousePressEvent starts a drag only inside its geometry.
    m_header->setCursor(Qt::SizeAllCursor);
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel("PALETTE");
    m_title->setObjectName("palette-title");
    head->addWidget(m_title, 1);
    m_source = headerButton("CANVAS", "Extract from the canvas or the active layer", "palette-source");
    bindButton(m_source, commands, "togglePaletteSource", m_source->toolTip());
    head->addWidget(m_source);
    auto* saveButton = headerButton(QString::fromUtf8("\U0001f4be"), "Save palette", "palette-save");
    bindButton(saveButton, commands, "savePalette", saveButton->toolTip());
    head->addWidget(saveButton);
    auto* copyButton = headerButton(QString::fromUtf8("\U0001f4cb"), "Copy as code", "palette-copy");
    bindButton(copyButton, commands, "copyPaletteMenu", copyButton->toolTip());
    head->addWidget(copyButton);
    auto* exportButton = headerButton(QString::fromUtf8("\U0001f5bc"), "Export as PNG", "palette-export");
    bindButton(exportButton, commands, "exportPalettePng", exportButton->toolTip());
    head->addWidget(exportButton);
    layout->addWidget(m_header);

    m_grid = new QWidget;
    m_grid->setObjectName("palette-grid");
    auto* gridLayout = new QGridLayout(m_grid);
    gridLayout->setContentsMargins(0, 4, 0, 4);
    gridLayout->setSpacing(4);
    // The number of swatches is fixed here from _palCount, with at least one; refresh hides any
    // beyond the current grid. Six per row: swatch 7 goes to row 1, column 1.
    for (int i = 0; i < std::max(1, m_state._palCount); ++i) {
        auto* sw = new QToolButton;
        sw->setObjectName("palette-swatch");
        sw->setToolTip("Click to set as foreground (shift+click to copy hex)");
        sw->setFixedSize(34, 34);
        sw->setFocusPolicy(Qt::NoFocus);
        // The colour is read at the click: the swatch shows whatever the grid holds then.
        connect(sw, &QToolButton::clicked, this, [this, i] {
            // The grid may hold fewer colours than there are swatches, so the index is checked at
            // the click.
            if (i < int(m_state._paletteGrid.size()))
                _pickPaletteColor(m_state._paletteGrid[size_t(i)],
                                  QApplication::keyboardModifiers() & Qt::ShiftModifier ? CopyHex::Yes : CopyHex::No);
        });
        gridLayout->addWidget(sw, i / 6, i % 6, Qt::AlignLeft);
        m_swatches.push_back(sw);
    }
    layout->addWidget(m_grid);
    m_message = new QLabel;
    m_message->setObjectName("palette-message");
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextFormat(Qt::PlainText);
    layout->addWidget(m_message);

    m_savedBox = new QWidget;
    m_savedBox->setObjectName("palette-saved");
    m_savedRows = new QVBoxLayout(m_savedBox);
    m_savedRows->setContentsMargins(0, 4, 0, 0);
    m_savedRows->setSpacing(0);
    layout->addWidget(m_savedBox);
    _renderSavedPalettes();
    refresh();

    hide();
    qApp->installEventFilter(this);
}

PalettePopup::~PalettePopup() { qApp->removeEventFilter(this); }

void PalettePopup::togglePalette()
{
    if (isVisible()) {
        hide();
        return;
    }
    // A popup still at (0, 0) is placed beside its button; once moved, it reopens where it was
    // left.
    if (pos().isNull() && parentWidget()) {
        // First opening: beside the button that opened it.
        const QPoint at = m_button->mapTo(parentWidget(), QPoint(m_button->width() + 6, 0));
        // The top is kept no lower than 360 px above the parent's bottom, nor above 0: in a parent
        // 600 tall, a button at y 500 gives 240.
        move(at.x(), std::max(0, std::min(at.y(), parentWidget()->height() - 360)));
    }
    // The saved list is read again on each opening, then the palette is extracted once the popup
    // is visible.
    _renderSavedPalettes();
    show();
    raise();
    _extractPalette();
}

void PalettePopup::_extractPalette()
{
    tc::_extractPalette(m_state);
}

void PalettePopup::togglePaletteSource()
{
    tc::togglePaletteSource(m_state);
}

void PalettePopup::refresh()
{
    const std::vector<QString>& colors = m_state._paletteGrid;
    for (size_t i = 0; i < m_swatches.size(); ++i) {
        QToolButton* sw = m_swatches[i];
        if (i < colors.size())
            sw->setStyleSheet("QToolButton { background: " + colors[i] +
                              "; border: 1px solid rgba(255,255,255,60); border-radius: 4px; }");
        // A swatch is shown only while the grid has a colour at its index.
        sw->setVisible(i < colors.size());
    }
    m_grid->setVisible(!colors.empty());
    m_message->setText(m_state._paletteMessage);
    // The message replaces the grid only when the grid is empty.
    m_message->setVisible(colors.empty());
    m_source->setText(layerSource() ? "LAYER" : "CANVAS");
    fitToContent();
}

const std::vector<QString>& PalettePopup::lastPalette() const
{
    return m_state._lastPalette;
}

bool PalettePopup::layerSource() const
{
    return m_state._palSource == "layer";
}

std::vector<QString> PalettePopup::shownColors() const
{
    return m_state._paletteGrid;
}

void PalettePopup::_pickPaletteColor(const QString& hex, CopyHex copy)
{
    if (copy == CopyHex::Yes)
        QApplication::clipboard()->setText(hex.toUpper());
    else
        setFgColor(m_state, hex);
}

void PalettePopup::copyPaletteMenu(QWidget* below)
{
    if (m_state._lastPalette.empty())
        return;
    QMenu menu(this);
    const char* labels[] = {"Hex list", "CSS variables", "Tailwind", "JSON"};
    // The index is cast to PaletteCodeFormat in _doCopyPalette, so the label order has to follow
    // that enum's order.
    for (int i = 0; i < 4; ++i)
        menu.addAction(labels[i], this, [this, i] { _doCopyPalette(i); });
    // A modal menu opened just below the given widget; with no palette, none opens.
    menu.exec(below->mapToGlobal(QPoint(0, below->height())));
}

void PalettePopup::fitToContent()
{
    // Floating outside any layout: the popup sizes itself to what it now shows.
    layout()->activate();
    adjustSize();
}

QString PalettePopup::gridMessage() const
{
    return m_state._paletteGrid.empty() ? m_state._paletteMessage : QString();
}

QJsonArray PalettePopup::savedList() const
{
    // A missing key, text that is not JSON, or JSON that is not an array all give an empty list.
    const auto text = localStore().get(kSavedKey);
    if (!text)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray{};
}

void PalettePopup::writeSaved(const QJsonArray& list)
{
    // A store that refuses the write loses only this list.
    localStore().set(kSavedKey, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

void PalettePopup::savePalette()
{
    if (m_state._lastPalette.empty()) {
        m_actions.alert("Extract a palette first");
        return;
    }
    const QJsonArray list = savedList();
    QString name;
    // The name is the active document's file name without its last suffix ("poster.v2.png" gives
    // "poster.v2"), cut to 24 characters.
    if (m_state.activeTabIdx >= 0 && m_state.activeTabIdx < int(m_state.projects.size()))
        name = QFileInfo(m_state.projects[m_state.activeTabIdx].name).completeBaseName().left(24);
    if (name.isEmpty())
        name = QString("Palette %1").arg(list.size() + 1);
    writeSaved(addSavedPalette(list, name, m_state._lastPalette, QDateTime::currentMSecsSinceEpoch()));
    _renderSavedPalettes();
}

void PalettePopup::_renderSavedPalettes()
{
    // A row may be under the pointer or handling its own click: it goes once the event is done.
    while (QLayoutItem* item = m_savedRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // The layout item is deleted at once; only its widget waits for deleteLater.
        delete item;
    }
    const QJsonArray list = savedList();
    m_savedBox->setVisible(!list.isEmpty());
    if (list.isEmpty())
        return;
    auto* heading = new QLabel("Saved");
    heading->setObjectName("palette-saved-heading");
    m_savedRows->addWidget(heading);
    // Each row gets its position in this list; preview, load and delete re-read the store and use
    // that position.
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject entry = list[i].toObject();
        QStringList colors;
        for (const QJsonValue& c : entry.value("colors").toArray())
            colors << c.toString();
        m_savedRows->addWidget(new SavedRow(*this, i, colors, entry.value("name").toString()));
    }
    // Shown now, not when the event loop gets to them, so that the popup's size counts them.
    for (int i = 0; i < m_savedRows->count(); ++i)
        m_savedRows->itemAt(i)->widget()->show();
    // The popup's size follows the saved list too.
    fitToContent();
}

// An index outside the list gives no colours; colours are lower-cased.
static std::vector<QString> savedColors(const QJsonArray& list, int index)
{
    std::vector<QString> colors;
    if (index < 0 || index >= list.size())
        return colors;
    for (const QJsonValue& c : list[index].toObject().value("colors").toArray())
        colors.push_back(c.toString().toLower());
    return colors;
}

void PalettePopup::_previewSaved(int index)
{
    tc::_previewSaved(m_state, savedColors(savedList(), index));
}

void PalettePopup::_endPreview()
{
    tc::_endPreview(m_state);
}

void PalettePopup::_loadSaved(int index)
{
    tc::_loadSaved(m_state, savedColors(savedList(), index));
}

void PalettePopup::_deleteSaved(int index)
{
    QJsonArray list = savedList();
    if (index < 0 || index >= list.size())
        return;
    list.removeAt(index);
    writeSaved(list);
    // Any preview is ended, in case the deleted row was the one being previewed, before the rows
    // are rebuilt.
    _endPreview();
    _renderSavedPalettes();
}

void PalettePopup::_doCopyPalette(int format)
{
    if (m_state._lastPalette.empty())
        return;
    QApplication::clipboard()->setText(paletteAsCode(m_state._lastPalette, PaletteCodeFormat(format)));
    m_title->setText(QString::fromUtf8("COPIED \u2713"));
    // The title shows the confirmation for 900 ms and then returns to "PALETTE".
    QTimer::singleShot(900, this, [this] { m_title->setText("PALETTE"); });
}

void PalettePopup::exportPalettePng()
{
    if (m_state._lastPalette.empty()) {
        m_actions.alert("Extract a palette first");
        return;
    }
    const QString path = m_actions.savePath("palette.png");
    // An empty path means the user cancelled the save dialog.
    if (path.isEmpty())
        return;
    const auto png = codec::encodePng(renderPaletteImage(m_state._lastPalette));
    // A failed encoding and a failed write both produce the same alert, naming the file.
    if (!png || !saveFileAtomically(path, *png))
        m_actions.alert("Could not write " + QFileInfo(path).fileName());
}

bool PalettePopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Menus and dialogs the popup opens are windows of their own; clicks in them stay inside.
        if (w && w->window() == window() && w != this && !isAncestorOf(w) && w != m_button && !m_button->isAncestorOf(w))
            hide();
    }
    return QFrame::eventFilter(watched, event);
}

void PalettePopup::mousePressEvent(QMouseEvent* event)
{
    // The offset is the press point in popup coordinates, kept so the popup moves with the pointer
    // at that spot.
    if (event->button() == Qt::LeftButton && m_header->geometry().contains(event->position().toPoint())) {
        m_dragging = true;
        m_dragOffset = event->position().toPoint();
    }
}

void PalettePopup::mouseMoveEvent(QMouseEvent* event)
{
    // There is no release handler: the drag ends at the first move seen without the left button
    // held.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        m_dragging = false;
        return;
    }
    // The new top-left corner is the pointer, in parent coordinates, less the press offset.
    QPoint to = mapToParent(event->position().toPoint() - m_dragOffset);
    if (QWidget* p = parentWidget()) {
        // The popup stays fully inside the parent horizontally, and its top stays at least 40 px
        // above the parent's bottom: in a parent 700 tall, the top goes no lower than 660.
        to.setX(std::clamp(to.x(), 0, std::max(0, p->width() - width())));
        to.setY(std::clamp(to.y(), 0, std::max(0, p->height() - 40)));
    }
    move(to);
}

} // namespace tc
