#pragma once

#include "ZTObject.h"

#include <cstdint>

// Sends the process's standard error and standard output, where the media
// framework prints its diagnostics, to a plain text file.
class ZTLogConfig : public ZTObject {
public:
    ZTLogConfig();

    // Appends both streams to `path`, a plain file of this user (created
    // readable by the user alone; a symbolic link is not followed). A stream
    // that cannot be redirected stays where it was and "error redirecting
    // stdout" is printed.
    void redirectOutput(const char *path);

    const char *redirectionPath() const { return m_path; }

private:
    // Written by redirectOutput(); the object is used by one thread at a time.
    char m_path[2048];
    // Unused; zero.
    int64_t m_reserved1;
    int64_t m_reserved2;
};
