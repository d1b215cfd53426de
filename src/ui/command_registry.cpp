#include "ui/command_registry.h"

namespace tc {

void CommandRegistry::add(Command command)
{
    const QString id = command.id;
    if (!m_commands.count(id))
        m_order.push_back(id);
    m_commands[id] = std::move(command);
}

const Command* CommandRegistry::find(const QString& id) const
{
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : &it->second;
}

bool CommandRegistry::run(const QString& id) const
{
    const Command* c = find(id);
    if (!c || !c->run || (c->enabled && !c->enabled()))
        return false;
    c->run();
    return true;
}

std::vector<const Command*> CommandRegistry::all() const
{
    std::vector<const Command*> out;
    for (const QString& id : m_order)
        out.push_back(&m_commands.at(id));
    return out;
}

} // namespace tc
