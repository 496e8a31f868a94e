#pragma once

#include <QString>
#include <QStringList>

// One sub-command of tavrel-tool. A command file defines a static
// ToolCommand, which registers itself; main() dispatches on the first word.
class ToolCommand {
public:
    using Runner = int (*)(const QStringList &arguments);

    ToolCommand(const char *name, const char *usage, Runner runner);

    static const ToolCommand *find(const QString &name);
    static QStringList usageLines();

    const char *name() const { return m_name; }
    const char *usage() const { return m_usage; }
    int run(const QStringList &arguments) const { return m_runner(arguments); }

private:
    // Set in the constructor, during static initialisation; read-only once
    // main() runs.
    const char *m_name;
    const char *m_usage;
    Runner m_runner;
    const ToolCommand *m_next;
};
