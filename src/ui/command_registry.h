#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace tc {

// One command: what menus, context menus, shortcuts and the command palette show and run.
// Each command is registered once, by the feature that provides it; a menu entry exists only
// once its command does.
struct Command {
    QString id;
    QString label;
    QString shortcutLabel; // shown at the right of a menu entry
    std::function<void()> run;
    std::function<bool()> enabled; // empty: always enabled
};

class CommandRegistry {
public:
    void add(Command command);
    const Command* find(const QString& id) const;
    bool has(const QString& id) const { return find(id) != nullptr; }
    // Runs the command when it exists and is enabled; returns whether it ran.
    bool run(const QString& id) const;
    std::vector<const Command*> all() const;

private:
    std::map<QString, Command> m_commands;
    std::vector<QString> m_order;
};

} // namespace tc
