/*
 * Registered commands are kept in a singly linked list. Each ToolCommand constructor pushes itself
 * onto the head, find walks the list comparing names, and usageLines collects and sorts every
 * usage string.
 */
#include "ToolCommand.h"

namespace {
// Head of the list of registered commands; filled during static
// initialisation, before main() runs.
const ToolCommand *&registeredCommands()
{
    // A function-local static is initialised on first use, so the head is ready for whichever
    // static ToolCommand is constructed first, whatever the file order.
    static const ToolCommand *head = nullptr;
    return head;
}
}

ToolCommand::ToolCommand(const char *name, const char *usage, Runner runner)
    : m_name(name), m_usage(usage), m_runner(runner), m_next(registeredCommands())
{
    registeredCommands() = this;
}

const ToolCommand *ToolCommand::find(const QString &name)
{
    for (const ToolCommand *command = registeredCommands(); command; command = command->m_next) {
        if (name == QLatin1String(command->m_name))
            return command;
    }
    return nullptr;
}

QStringList ToolCommand::usageLines()
{
    QStringList lines;
    for (const ToolCommand *command = registeredCommands(); command; command = command->m_next)
        lines << QString::fromUtf8(command->m_usage);
    // List order is the reverse of construction order, which varies across files, so the lines are
    // sorted.
    lines.sort();
    return lines;
}
