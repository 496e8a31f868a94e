#pragma once

#include "TavrelBuildConfig.h"

#include <QString>

// The program's crash-report mode. After a crash the crash handler starts
// the program again as
//     tavrel-video-player --crash-report <result text> <dump path>
// (an empty dump path when no dump file could be created). That process
// tells the user where the dump is and logs the outcome in the HTML log,
// which the crashed process itself cannot safely do.
class VPCrashReport {
public:
    static constexpr const char *kOption = "--crash-report";
    static constexpr const char *kApplicationId = "tavrel-video-player";
    static constexpr const char *kVersion = TAVREL_VERSION_TEXT;

    static bool isRequested(int argc, char **argv);
    // Runs the mode; its result is the process's exit code.
    static int run(int argc, char **argv);

    // The text shown to the user for a dump saved at `dumpPath`.
    static QString userMessage(const QString &dumpPath);
    static QString resultLine(const QString &resultText);
};
