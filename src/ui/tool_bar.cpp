/*
 * Builds the tool column from the tool table. Each tool marked for the toolbar becomes a checkable
 * button bound to "tool:" plus its id; the foreground and background swatches, a swap button and
 * the palette button follow, all bound through the command registry. The buttons hold no state of
 * their own: refresh re-reads the current tool and the colours from the shared editor state, so it
 * must run whenever those change.
 */
#include "ui/tool_bar.h"

#include "core/editor_state.h"
#include "tools/tool.h"
#include "ui/command_registry.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

// A short glyph per tool; the tooltip carries the name and key.
QString glyphFor(std::string_view id)
{
    // Built once, on first use. Keys are views of string literals, so a lookup compares contents,
    // not addresses.
    static const std::map<std::string_view, const char*> glyphs{
        {"move", "\u2725"}, {"select-rect", "\u2b1a"}, {"select-ellipse", "\u25cc"}, {"lasso", "\u27b0"},
        {"lasso-poly", "\u2b20"}, {"magic-wand", "\u2728"}, {"brush", "\u270e"}, {"eraser", "\u232b"},
        {"pencil", "\u270f"}, {"zoom", "\U0001f50d"}, {"hand", "\u270b"}, {"eyedropper", "\U0001f4a7"},
        {"fill-bucket", "\U0001faa3"}, {"gradient", "\u25a4"}, {"shape", "\u25ad"}, {"pen", "\u2712"}, {"text", "T"},
        {"quick-select", "\u25ce"}, {"clone-stamp", "\u2398"}, {"heal", "\u271a"}, {"patch", "\u25a3"},
        {"dodge", "\u25d0"}, {"burn", "\u25d1"}, {"smudge", "\u261d"}, {"blur-brush", "\u224b"}, {"liquify", "\u3030"},
    };
    const auto it = glyphs.find(id);
    // An id without a glyph shows its first two bytes, so an id "crop" would show "cr".
    return it == glyphs.end() ? QString::fromUtf8(std::string(id.substr(0, 2)).c_str()) : QString::fromUtf8(it->second);
}

} // namespace

ToolBar::ToolBar(EditorState& state, const CommandRegistry& commands, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName("toolbar");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    // Starts at -1 so no gap comes before the first button. After that, an 8-pixel gap separates
    // neighbouring tools whose sections differ, so each section's tools must be listed together in
    // the table.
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
        b->setText(glyphFor(info.id));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(34, 30);
        bindButton(b, commands, QString::fromStdString("tool:" + id), QString::fromUtf8(info.tooltip.data(), qsizetype(info.tooltip.size())));
        layout->addWidget(b);
        // Keyed by the same id string that refresh compares with the current tool.
        m_buttons[id] = b;
    }
    layout->addSpacing(12);

    m_fg = new QToolButton;
    m_fg->setObjectName("fg-swatch");
    bindButton(m_fg, commands, "pickForegroundColor", "Foreground color");
    m_bg = new QToolButton;
    m_bg->setObjectName("bg-swatch");
    bindButton(m_bg, commands, "pickBackgroundColor", "Background color");
    // The swatches have no text; their colour comes only from the style sheets set in refresh.
    for (QToolButton* sw : {m_fg, m_bg}) {
        sw->setFixedSize(26, 26);
        sw->setFocusPolicy(Qt::NoFocus);
    }
    auto* swap = new QToolButton;
    swap->setObjectName("swap-colors");
    swap->setText("\u21c4");
    bindButton(swap, commands, "swapColors", "Swap colors (X)");
    swap->setAutoRaise(true);
    swap->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_fg, 0, Qt::AlignHCenter);
    layout->addWidget(m_bg, 0, Qt::AlignHCenter);
    layout->addWidget(swap, 0, Qt::AlignHCenter);
    m_palette = new QToolButton;
    m_palette->setObjectName("palette-btn");
    m_palette->setText(QString::fromUtf8("\U0001f3a8"));
    bindButton(m_palette, commands, "togglePalette", "Extract color palette from image");
    m_palette->setAutoRaise(true);
    m_palette->setFocusPolicy(Qt::NoFocus);
    layout->addSpacing(6);
    layout->addWidget(m_palette, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Sets the checks and swatch colours at once; without this, nothing shows as checked until the
    // first outside refresh.
    refresh();
}

void ToolBar::refresh()
{
    // One button ends up checked when the current tool is on the toolbar, and none otherwise.
    for (auto& [id, b] : m_buttons)
        b->setChecked(id == m_state.tool);
    // The colour string is pasted into the style sheet as it is, so it must be a colour the style
    // sheet syntax accepts.
    m_fg->setStyleSheet("QToolButton { background: " + m_state.fgColor + "; border: 1px solid #888; }");
    m_bg->setStyleSheet("QToolButton { background: " + m_state.bgColor + "; border: 1px solid #888; }");
}

} // namespace tc
