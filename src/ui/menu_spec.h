#pragma once

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

class QMenu;
class QMenuBar;

namespace tc {

class CommandRegistry;

// A row of a menu: a command (by id), a separator, or a caption that runs nothing.
struct MenuEntry {
    enum class Kind { Command, Separator, Caption };
    Kind kind;
    const char* text;            // command id, or caption text
    const char* label = nullptr; // the command's own label unless given
    bool accent = false;
};

struct MenuSpec {
    const char* title; // with "&" before the letter that opens it with Alt
    std::span<const MenuEntry> entries;
};

// The seven menus of the menu bar and the canvas context menu, in display order.
std::span<const MenuSpec> menuBarSpec();
std::span<const MenuEntry> canvasContextMenuSpec();

// Fills a menu with the entries whose commands exist; separators never lead, trail or repeat.
void fillMenu(QMenu* menu, std::span<const MenuEntry> entries, const CommandRegistry& commands);
void buildMenuBar(QMenuBar* bar, const CommandRegistry& commands);

// Where the menu bar lists a command: "Edit > Select All" for each place, in menu-bar order.
QStringList menuPaths(const QString& id, const CommandRegistry& commands);

// The labels a menu shows, in order ("—" for a separator), for tests and the palette.
std::vector<QString> menuLabels(const QMenu* menu);

} // namespace tc
