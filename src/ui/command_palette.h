#pragma once

#include "ui/command_palette_model.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QLineEdit;
class QListWidget;

namespace tc {

class CommandRegistry;

// The palette's list, in order: every menu-bar item whose command exists (category = its menu),
// every toolbar tool ("Tool: " + its tooltip, category "Tools"), then the extra commands the
// registry has; a label and shortcut seen before is skipped.
std::vector<PaletteEntry> paletteCommands(const CommandRegistry& commands);

// The Ctrl+K search over every command: a dimmed layer over the whole window with the search box
// and its results. Commands run through the registry, so one it disables is shown greyed and
// does not run.
class CommandPalette : public QWidget {
    Q_OBJECT
public:
    CommandPalette(const CommandRegistry& commands, QWidget* window);

    bool isOpen() const { return isVisible(); }
    void toggle();
    void _cmdOpen();
    void _cmdClose();

    const std::vector<PaletteEntry>& entries() const { return m_entries; }
    const std::vector<PaletteRow>& rows() const { return m_rows; }
    // The highlighted row (an index into rows()), -1 when there is none.
    int activeRow() const { return m_active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void render();
    void setActive(int row);
    void step(int direction);
    void runRow(int row);

    const CommandRegistry& m_commands;
    QFrame* m_panel = nullptr;
    QLineEdit* m_input = nullptr;
    QListWidget* m_list = nullptr;
    std::vector<PaletteEntry> m_entries;
    std::vector<PaletteRow> m_rows;
    int m_active = -1;
    QPointer<QWidget> m_focusBefore;
};

} // namespace tc
