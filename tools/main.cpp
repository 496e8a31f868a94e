/*
 * Entry point of tavrel-tool. It answers --version and --help/-h itself; any other first argument
 * names a ToolCommand, which receives the remaining arguments and whose result becomes the exit
 * code. Missing or unknown commands print the usage to stderr and exit with 2.
 */
#include "ToolCommand.h"

#include "TavrelBuildConfig.h"

#include <QCoreApplication>

#include <cstdio>

static void printUsage(FILE *stream)
{
    fputs("usage: tavrel-tool --version\n", stream);
    for (const QString &line : ToolCommand::usageLines())
        fprintf(stream, "       tavrel-tool %s\n", line.toUtf8().constData());
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrel-tool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION_TEXT));

    // Drops the program's own name.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        printUsage(stderr);
        return 2;
    }
    // Removed here, so that run() sees only the command's own arguments.
    const QString first = arguments.takeFirst();
    if (first == QLatin1String("--version")) {
        printf("tavrel-tool %s\n", TAVREL_VERSION_TEXT);
        return 0;
    }
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        printUsage(stdout);
        return 0;
    }
    const ToolCommand *command = ToolCommand::find(first);
    if (!command) {
        fprintf(stderr, "tavrel-tool: unknown command '%s'\n", first.toUtf8().constData());
        printUsage(stderr);
        return 2;
    }
    return command->run(arguments);
}
