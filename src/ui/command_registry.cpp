/*
 * Keeps commands by id in a map and their first-registration order in a separate list, so lookups
 * go by id while all() and commandListing report registration order. run checks isEnabled, then
 * calls the before-run hook, then the command's run function. bindButton ties a button's click to
 * run and re-reads the enabled state on every statesChanged.
 */
#include "ui/command_registry.h"

#include "ui/key_map.h"
#include "ui/menu_spec.h"

#include <QAbstractButton>

namespace tc {

void CommandRegistry::add(Command command)
{
    const QString id = command.id;
    // Re-adding an id replaces the command but keeps its first place in the order, so m_order
    // never holds an id twice.
    if (!m_commands.count(id))
        m_order.push_back(id);
    m_commands[id] = std::move(command);
}

const Command* CommandRegistry::find(const QString& id) const
{
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : &it->second;
}

bool CommandRegistry::isEnabled(const QString& id) const
{
    const Command* c = find(id);
    // A command with no run function counts as disabled, while an empty enabled predicate counts
    // as enabled.
    return c && c->run && (!c->enabled || c->enabled());
}

bool CommandRegistry::run(const QString& id) const
{
    if (!isEnabled(id))
        return false;
    if (m_beforeRun)
        m_beforeRun(id);
    find(id)->run();
    return true;
}

std::vector<const Command*> CommandRegistry::all() const
{
    std::vector<const Command*> out;
    for (const QString& id : m_order)
        out.push_back(&m_commands.at(id));
    return out;
}

void bindButton(QAbstractButton* button, const CommandRegistry& commands, const QString& id, const QString& tooltip)
{
    if (!tooltip.isEmpty()) {
        button->setToolTip(tooltip);
    } else if (const Command* c = commands.find(id)) {
        const QString keys = shortcutLabel(id);
        button->setToolTip(keys.isEmpty() ? c->label : c->label + " (" + keys + ")");
    }
    // The lambdas hold the registry by reference, so the registry must outlive the button.
    QObject::connect(button, &QAbstractButton::clicked, button, [&commands, id] { commands.run(id); });
    const auto follow = [button, &commands, id] { button->setEnabled(commands.isEnabled(id)); };
    QObject::connect(&commands, &CommandRegistry::statesChanged, button, follow);
    follow();
}

QString commandListing(const CommandRegistry& commands)
{
    QString out;
    for (const Command* c : commands.all())
        out += QStringList{c->id, menuPaths(c->id, commands).join("; "), c->label, shortcutLabel(c->id)}.join('\t') + '\n';
    return out;
}

} // namespace tc
