#include "ui/tool_bar.h"

#include "core/color.h"
#include "core/editor_state.h"
#include "tools/tool.h"
#include "tools/tool_controller.h"
#include "ui/icons.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

// The icon of each tool, by freedesktop name; the tooltip carries the name and key. A tool
// without one shows its first two letters.
QIcon iconFor(std::string_view id)
{
    static const std::map<std::string_view, const char*> icons{
        {"move", "transform-move"},       {"select-rect", "select-rectangular"},
        {"select-ellipse", "tool_elliptical_selection"}, {"lasso", "edit-select-lasso"},
        {"lasso-poly", "draw-polyline"},  {"brush", "draw-brush"},
        {"eraser", "draw-eraser"},        {"pencil", "draw-freehand"},
        {"zoom", "edit-find"},            {"hand", "transform-browse"},
    };
    const auto it = icons.find(id);
    return it == icons.end() ? QIcon() : themeIcon(it->second);
}

} // namespace

ToolBar::ToolBar(EditorState& state, ToolController& tools, QWidget* parent) : QWidget(parent), m_state(state), m_tools(tools)
{
    setObjectName("toolbar");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    int section = -1;
    for (const ToolInfo& info : toolTable()) {
        if (!info.inToolbar)
            continue;
        if (section >= 0 && info.section != section)
            layout->addSpacing(8);
        section = info.section;
        auto* b = new QToolButton;
        const std::string id(info.id);
        b->setObjectName(QString::fromStdString("tool-" + id));
        b->setToolTip(QString::fromUtf8(info.tooltip.data(), qsizetype(info.tooltip.size())));
        const QIcon icon = iconFor(info.id);
        if (icon.isNull())
            b->setText(QString::fromUtf8(std::string(info.id.substr(0, 2)).c_str()));
        b->setIcon(icon);
        b->setIconSize(QSize(20, 20));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(34, 30);
        connect(b, &QToolButton::clicked, this, [this, id] { m_tools.setTool(id); });
        layout->addWidget(b);
        m_buttons[id] = b;
    }
    layout->addSpacing(12);

    m_fg = new QToolButton;
    m_fg->setObjectName("fg-swatch");
    m_fg->setToolTip("Foreground color");
    m_bg = new QToolButton;
    m_bg->setObjectName("bg-swatch");
    m_bg->setToolTip("Background color");
    for (QToolButton* sw : {m_fg, m_bg}) {
        sw->setFixedSize(26, 26);
        sw->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_fg, &QToolButton::clicked, this, [this] { emit pickColorRequested(true); });
    connect(m_bg, &QToolButton::clicked, this, [this] { emit pickColorRequested(false); });
    auto* swap = new QToolButton;
    swap->setObjectName("swap-colors");
    swap->setIcon(themeIcon("exchange-positions"));
    swap->setIconSize(QSize(16, 16));
    swap->setToolTip("Swap colors (X)");
    swap->setAutoRaise(true);
    swap->setFocusPolicy(Qt::NoFocus);
    connect(swap, &QToolButton::clicked, this, [this] { swapColors(m_state); });
    layout->addWidget(m_fg, 0, Qt::AlignHCenter);
    layout->addWidget(m_bg, 0, Qt::AlignHCenter);
    layout->addWidget(swap, 0, Qt::AlignHCenter);
    m_palette = new QToolButton;
    m_palette->setObjectName("palette-btn");
    m_palette->setIcon(themeIcon("color-management"));
    m_palette->setIconSize(QSize(20, 20));
    m_palette->setToolTip("Extract color palette from image");
    m_palette->setAutoRaise(true);
    m_palette->setFocusPolicy(Qt::NoFocus);
    layout->addSpacing(6);
    layout->addWidget(m_palette, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    refresh();
}

void ToolBar::refresh()
{
    for (auto& [id, b] : m_buttons)
        b->setChecked(id == m_state.tool);
    m_fg->setStyleSheet("QToolButton { background: " + m_state.fgColor + "; border: 1px solid #888; }");
    m_bg->setStyleSheet("QToolButton { background: " + m_state.bgColor + "; border: 1px solid #888; }");
}

} // namespace tc
