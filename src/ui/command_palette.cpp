/*
 * Builds the palette's entries from the menu-bar spec, the tool table and a fixed list of extras,
 * and runs the overlay widget that searches them. The overlay is a child of the window that covers
 * all of it. Each opening rebuilds the entries, and each text change rebuilds the rows through
 * paletteRows. An event filter on the input handles the arrows, Enter and Escape. Running a row
 * saves its label at the front of the stored recent list, closes the palette, and runs the command
 * on the next event-loop turn.
 */
#include "ui/command_palette.h"

#include "io/local_store.h"
#include "tools/tool.h"
#include "ui/command_registry.h"
#include "ui/key_map.h"
#include "ui/menu_spec.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace tc {
namespace {

// Gives each menu category an icon; any category not in the table gets the default lightning icon.
QString categoryIcon(const QString& category)
{
    static const std::pair<const char*, const char*> kIcons[] = {
        {"File", "\U0001f4c4"}, {"Edit", "\u270f\ufe0f"}, {"Image", "\U0001f5bc"}, {"Layer", "\U0001f4d1"},
        {"Filter", "\U0001f3a8"}, {"Select", "\u25fb\ufe0f"}, {"View", "\U0001f441"},
    };
    for (const auto& [name, icon] : kIcons)
        if (category == QLatin1String(name))
            return QString::fromUtf8(icon);
    return QString::fromUtf8("\u26a1");
}

struct Extra {
    const char* label;
    const char* shortcut;
    const char* category;
    const char* icon;
    const char* command;
};
// Commands that no menu or tool lists. Each is added only when the registry has its command id.
constexpr Extra kExtras[] = {
    {"Auto Enhance", "", "Quick", "\u2728", "autoEnhance"},
    {"Toggle Rulers", "", "View", "\U0001f4cf", "toggleRulers"},
    {"Toggle Grid", "", "View", "\U0001f532", "toggleGrid"},
    {"Zoom to Fit", "Ctrl+0", "View", "\U0001f50d", "zoomFit"},
    {"Zoom 100%", "Ctrl+1", "View", "\U0001f50d", "zoom100"},
    {"Swap Colors", "X", "Edit", "\U0001f504", "swapColors"},
    {"FX \u2014 Presets & Effects", "", "Filter", "\u2726", "openFxSheet"},
    {"Back to Home", "", "File", "\U0001f3e0", "backToLanding"},
};

// A missing key yields an empty string, and text that is not a JSON array of strings yields an
// empty list.
QStringList storedRecent()
{
    return recentCommandsFromJson(localStore().get(QString::fromLatin1(kRecentCommandsKey)).value_or(QString()));
}

// positions are character indexes into label. Each character is HTML-escaped on its own, and
// matched ones are wrapped singly: "Crop" with {0, 1} gives "<b><u>C</u></b><b><u>r</u></b>op".
QString highlighted(const QString& label, const std::vector<int>& positions)
{
    QString out;
    for (int i = 0; i < label.size(); ++i) {
        const QString ch = QString(label[i]).toHtmlEscaped();
        out += std::find(positions.begin(), positions.end(), i) != positions.end() ? "<b><u>" + ch + "</u></b>" : ch;
    }
    return out;
}

// The label lets mouse events through, so hover and clicks reach the list item under it.
QLabel* rowLabel(const QString& text, const char* name)
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace

std::vector<PaletteEntry> paletteCommands(const CommandRegistry& commands)
{
    std::vector<PaletteEntry> list;
    for (const MenuSpec& menu : menuBarSpec()) {
        // The menu title's mnemonic "&" is removed, so "&File" becomes the category "File".
        const QString category = QString::fromUtf8(menu.title).remove('&');
        for (const MenuEntry& e : menu.entries) {
            // Only Command entries whose text names a registered command are taken; entries of any
            // other kind are skipped.
            const Command* c = e.kind == MenuEntry::Kind::Command ? commands.find(QString::fromUtf8(e.text)) : nullptr;
            if (!c)
                continue;
            // A label given in the menu spec wins over the command's own label.
            const QString label = e.label ? QString::fromUtf8(e.label) : c->label;
            addUnique(list, {label.trimmed(), shortcutLabel(c->id), category, categoryIcon(category), c->id});
        }
    }
    // A single letter in parentheses in a tooltip becomes the shortcut, and trailingKey strips it
    // from the end of the label: "Brush (B)" gives "Tool: Brush" with shortcut "B".
    static const QRegularExpression keyInParens(R"(\(([A-Za-z])\))");
    static const QRegularExpression trailingKey(R"(\s*\([A-Za-z]\)\s*$)");
    for (const ToolInfo& t : toolTable()) {
        const QString id = "tool:" + QString::fromUtf8(t.id.data(), qsizetype(t.id.size()));
        // Tools that are not on the toolbar, or have no registered command, are left out.
        if (!t.inToolbar || !commands.has(id))
            continue;
        const QString tooltip = QString::fromUtf8(t.tooltip.data(), qsizetype(t.tooltip.size()));
        const auto key = keyInParens.match(tooltip);
        addUnique(list, {"Tool: " + QString(tooltip).remove(trailingKey), key.hasMatch() ? key.captured(1) : QString(),
                         "Tools", QString::fromUtf8("\U0001f527"), id});
    }
    for (const Extra& x : kExtras)
        if (commands.has(QString::fromUtf8(x.command)))
            addUnique(list, {QString::fromUtf8(x.label), QString::fromUtf8(x.shortcut), QString::fromUtf8(x.category),
                             QString::fromUtf8(x.icon), QString::fromUtf8(x.command)});
    return list;
}

CommandPalette::CommandPalette(const CommandRegistry& commands, QWidget* window) : QWidget(window), m_commands(commands)
{
    setObjectName("cmd-palette-backdrop");
    m_panel = new QFrame(this);
    m_panel->setObjectName("cmd-palette");
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 8, 12, 8);
    m_input = new QLineEdit;
    m_input->setObjectName("cmd-input");
    m_input->setPlaceholderText(QString::fromUtf8("Type a command\u2026"));
    m_input->setFrame(false);
    QFont big = m_input->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    m_input->setFont(big);
    // The input's key presses go through eventFilter first, so navigation keys never reach the
    // text.
    m_input->installEventFilter(this);
    top->addWidget(m_input, 1);
    auto* hint = new QLabel("esc to close");
    hint->setObjectName("cmd-hint");
    hint->setEnabled(false);
    top->addWidget(hint);
    column->addLayout(top);

    m_list = new QListWidget;
    m_list->setObjectName("cmd-results");
    // The list never takes focus, so typing always stays in the input.
    m_list->setFocusPolicy(Qt::NoFocus);
    // Tracking on the viewport lets itemEntered fire on hover without a button held, which moves
    // the active row.
    m_list->setMouseTracking(true);
    m_list->viewport()->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(m_list, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { setActive(m_list->row(item)); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { runRow(m_list->row(item)); });
    column->addWidget(m_list, 1);

    auto* footer = new QLabel(QString::fromUtf8("\u2191\u2193 navigate    \u21b5 run    esc close"));
    footer->setObjectName("cmd-footer");
    footer->setEnabled(false);
    footer->setContentsMargins(12, 6, 12, 6);
    column->addWidget(footer);

    connect(m_input, &QLineEdit::textChanged, this, [this] { render(); });
    // Watching the window lets the overlay follow its size.
    window->installEventFilter(this);
    // Starts hidden; isOpen is simply visibility.
    hide();
}

void CommandPalette::toggle()
{
    if (isOpen())
        _cmdClose();
    else
        _cmdOpen();
}

void CommandPalette::_cmdOpen()
{
    if (isOpen())
        return;
    // Menu items added or relabelled since the last opening are picked up.
    m_entries = paletteCommands(m_commands);
    // Kept as a QPointer, so a widget deleted while the palette is open is not focused on close.
    m_focusBefore = QApplication::focusWidget();
    place();
    show();
    raise();
    // The list is drawn once below, not for the clearing as well.
    const QSignalBlocker quiet(m_input);
    m_input->clear();
    render();
    // At once, so keys typed right after Ctrl+K reach the search; again at the next frame, after
    // whatever the opening key's own handling focuses.
    m_input->setFocus(Qt::PopupFocusReason);
    QTimer::singleShot(0, this, [this] {
        if (isOpen())
            m_input->setFocus(Qt::PopupFocusReason);
    });
}

void CommandPalette::_cmdClose()
{
    hide();
    const QSignalBlocker quiet(m_input);
    m_input->clear();
    if (m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::PopupFocusReason);
}

void CommandPalette::place()
{
    const QWidget* window = parentWidget();
    setGeometry(window->rect());
    // The panel is at most 560 wide with 20 px clear on each side, sits at one seventh of the
    // height, and is at most 460 or five sevenths tall. A 1000 by 700 window gives x 220, y 100,
    // width 560 and height 460.
    const int width = std::min(560, window->width() - 40);
    m_panel->setGeometry((window->width() - width) / 2, window->height() / 7, width, std::min(460, window->height() * 5 / 7));
}

void CommandPalette::render()
{
    // Rows are rebuilt from the entries, the current text and the stored recent list on every
    // change.
    m_rows = paletteRows(m_entries, m_input->text(), storedRecent());
    m_list->clear();
    m_active = -1;
    for (const PaletteRow& row : m_rows) {
        auto* item = new QListWidgetItem(m_list);
        // Heading rows cannot be selected and show in a smaller bold font.
        if (!row.heading.isEmpty()) {
            item->setFlags(Qt::NoItemFlags);
            item->setText(row.heading);
            QFont f = item->font();
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() * 0.85);
            item->setFont(f);
            continue;
        }
        // row.entry indexes m_entries, the list that paletteRows was given.
        const PaletteEntry& e = m_entries[size_t(row.entry)];
        auto* w = new QWidget;
        w->setObjectName("cmd-row");
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* line = new QHBoxLayout(w);
        line->setContentsMargins(12, 4, 12, 4);
        auto* icon = rowLabel(e.icon, "cmd-icon");
        icon->setFixedWidth(24);
        line->addWidget(icon);
        auto* label = rowLabel(highlighted(e.label, row.highlight), "cmd-label");
        label->setTextFormat(Qt::RichText);
        line->addWidget(label, 1);
        if (!e.shortcut.isEmpty())
            line->addWidget(rowLabel(e.shortcut, "cmd-shortcut"));
        if (!e.category.isEmpty()) {
            auto* category = rowLabel(e.category, "cmd-category");
            category->setEnabled(false);
            line->addWidget(category);
        }
        // Commands the registry disables are still listed, shown greyed.
        w->setEnabled(m_commands.isEnabled(e.command));
        // Without the size hint the list would not give the row widget its height.
        item->setSizeHint(w->sizeHint());
        m_list->setItemWidget(item, w);
        // The first command row becomes active, so Enter runs the top result.
        if (m_active < 0)
            setActive(m_list->count() - 1);
    }
    // The placeholder is only a list item; m_rows stays empty, so setActive and runRow ignore it.
    if (m_rows.empty()) {
        auto* item = new QListWidgetItem("No commands found", m_list);
        item->setFlags(Qt::NoItemFlags);
        item->setTextAlignment(Qt::AlignCenter);
    }
}

void CommandPalette::setActive(int row)
{
    // Out-of-range rows and heading rows, whose entry is below 0, cannot become active.
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].entry < 0)
        return;
    m_active = row;
    m_list->setCurrentRow(row);
    m_list->scrollToItem(m_list->item(row));
}

void CommandPalette::step(int direction)
{
    // Walks past headings in the given direction and stops at either end without wrapping. From
    // -1, a step down lands on the first command.
    for (int r = m_active + direction; r >= 0 && r < int(m_rows.size()); r += direction)
        if (m_rows[size_t(r)].entry >= 0) {
            setActive(r);
            return;
        }
}

void CommandPalette::runRow(int row)
{
    // The same guard as setActive, so Enter with no active row (-1) does nothing.
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].entry < 0)
        return;
    const PaletteEntry& e = m_entries[size_t(m_rows[size_t(row)].entry)];
    if (!m_commands.isEnabled(e.command))
        return; // greyed: it cannot run now
    // A store that refuses the write only loses the recent list.
    localStore().set(QString::fromLatin1(kRecentCommandsKey), recentCommandsToJson(pushRecentCommand(storedRecent(), e.label)));
    _cmdClose();
    // After the palette is gone, so the command's own dialogs open over the editor.
    QTimer::singleShot(0, parentWidget(), [&commands = m_commands, id = e.command] { commands.run(id); });
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the overlay and the panel fitted to the window while it is open.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isOpen())
        place();
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Down:
            step(+1);
            return true;
        case Qt::Key_Up:
            step(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            runRow(m_active);
            return true;
        case Qt::Key_Escape:
            _cmdClose();
            return true;
        default:
            break;
        }
    }
    // Every other key reaches the line edit as usual.
    return QWidget::eventFilter(watched, event);
}

void CommandPalette::mousePressEvent(QMouseEvent* event)
{
    // Only the dimmed area gets here: the panel takes its own clicks.
    _cmdClose();
    // Accepted so the click does not also reach the window under the overlay.
    event->accept();
}

void CommandPalette::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A translucent black fill dims the editor behind the panel.
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

} // namespace tc
