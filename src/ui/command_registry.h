#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QAbstractButton;

namespace tc {

// One command: what menus, context menus, buttons, shortcuts and the command palette show and
// run. Each command is registered once, by the feature that provides it; a menu entry or a
// button exists only once its command does. Its shortcut comes from the key table (ui/key_map).
struct Command {
    QString id;
    QString label;
    std::function<void()> run;
    std::function<bool()> enabled; // empty: always enabled
};

class CommandRegistry : public QObject {
    Q_OBJECT
public:
    void add(Command command);
    const Command* find(const QString& id) const;
    bool has(const QString& id) const { return find(id) != nullptr; }
    // Whether the command exists and can run now.
    bool isEnabled(const QString& id) const;
    // Runs the command when it exists and is enabled; returns whether it ran.
    bool run(const QString& id) const;
    // Runs before every command (the text editor commits what is typed).
    void setBeforeRun(std::function<void(const QString& id)> hook) { m_beforeRun = std::move(hook); }
    // In the order registered.
    std::vector<const Command*> all() const;

    // The state commands depend on may have changed: bound controls re-read whether their
    // command can run.
    void refreshStates() { emit statesChanged(); }

signals:
    void statesChanged();

private:
    std::map<QString, Command> m_commands;
    std::vector<QString> m_order;
    std::function<void(const QString&)> m_beforeRun;
};

// Makes a button run a command: it is greyed out while the command cannot run, and its tooltip
// is `tooltip`, or the command's label with its shortcut in brackets.
void bindButton(QAbstractButton* button, const CommandRegistry& commands, const QString& id, const QString& tooltip = {});

// The registry for scripts and documentation: one command a line, tab-separated: id, menu path
// (each place in the menu bar, "Edit > Select All; Select > All"), label, shortcut.
QString commandListing(const CommandRegistry& commands);

} // namespace tc
