/*
 * Registers the fcfg command. It dispatches on its first argument through a table of subcommands,
 * each giving its argument text, its exact argument count and its runner. The same table builds
 * the one-line usage text and the usage lines printed when nothing matches.
 */
#include "FcfgBuild.h"
#include "FcfgDump.h"
#include "ToolCommand.h"

#include <cstdio>
#include <string>

namespace {
struct FcfgSubcommand {
    const char *name;
    const char *arguments;
    int argumentCount;
    int (*run)(const QStringList &arguments);
};

const FcfgSubcommand subcommands[] = {
    {"dump", "FILE", 1, runFcfgDump},
    {"build", "SOURCE OUT", 2, runFcfgBuild},
};

std::string subcommandUsage(const FcfgSubcommand &subcommand)
{
    return std::string(subcommand.name) + " " + subcommand.arguments;
}

// One line for the tool's usage: "fcfg dump FILE | other ARGS ...".
std::string commandUsage()
{
    std::string usage = "fcfg ";
    for (const FcfgSubcommand &subcommand : subcommands) {
        // Comparing addresses skips the separator before the first entry, giving "fcfg dump FILE |
        // build SOURCE OUT".
        if (&subcommand != subcommands)
            usage += " | ";
        usage += subcommandUsage(subcommand);
    }
    return usage;
}

int runFcfg(const QStringList &arguments)
{
    for (const FcfgSubcommand &subcommand : subcommands) {
        // The name and the exact count must both match, so "build a" falls through to the usage
        // lines.
        if (!arguments.isEmpty() && arguments.first() == QLatin1String(subcommand.name)
            && arguments.size() - 1 == subcommand.argumentCount)
            return subcommand.run(arguments.mid(1));
    }
    for (const FcfgSubcommand &subcommand : subcommands)
        fprintf(stderr, "usage: tavrel-tool fcfg %s\n", subcommandUsage(subcommand).c_str());
    // Status 2 marks a usage error, unlike the subcommands' own failures.
    return 2;
}

// Defined in this order so that the usage text exists before it is registered.
const std::string fcfgUsage = commandUsage();
// fcfgUsage lives until the program ends, so the pointer from c_str stays valid for the command.
const ToolCommand fcfgCommand("fcfg", fcfgUsage.c_str(), runFcfg);
}
