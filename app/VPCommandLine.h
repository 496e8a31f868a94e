#pragma once

#include <QString>

// The one optional command-line argument: a local media file.
class VPCommandLine {
public:
    // The file named by the command line as a local path, or an empty text
    // when the argument count is not exactly 2. The argument is decoded from
    // the system's 8-bit encoding (UTF-8 on Linux), independent of the locale
    // text codec that start-up selects, and made absolute against the
    // working folder.
    static QString fileArgument(int argc, char **argv);
};
