#pragma once

#include <QWidget>

#include <map>
#include <string>

class QToolButton;

namespace tc {

struct EditorState;
class CommandRegistry;

// The tools column: one button per tool of the tool table, then the colour swatches with the
// swap button. Every button runs a command.
class ToolBar : public QWidget {
    Q_OBJECT
public:
    ToolBar(EditorState& state, const CommandRegistry& commands, QWidget* parent = nullptr);
    // Re-reads the current tool and the colours.
    void refresh();
    // The "🎨" button that toggles the palette popup.
    QToolButton* paletteButton() const { return m_palette; }

private:
    EditorState& m_state;
    std::map<std::string, QToolButton*> m_buttons;
    QToolButton* m_fg;
    QToolButton* m_bg;
    QToolButton* m_palette;
};

} // namespace tc
