#include "ZTLogConfig.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Small buffers keep what reaches the file close to what was printed when
// the process dies.
char g_outputBuffer[10];
char g_errorBuffer[10];

bool appendStreamTo(FILE *stream, const char *path)
{
    // The log names the files played: for the user's eyes only. A link put
    // in its place is not followed, and only a plain file of this user is
    // written to.
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0)
        return false;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        close(fd);
        return false;
    }
    fflush(stream);
    const bool moved = dup2(fd, fileno(stream)) >= 0;
    close(fd);
    return moved;
}

} // namespace

ZTLogConfig::ZTLogConfig() : m_path{}, m_reserved1(0), m_reserved2(0)
{
}

void ZTLogConfig::redirectOutput(const char *path)
{
    strncpy(m_path, path, sizeof m_path - 1);
    m_path[sizeof m_path - 1] = '\0';

    setvbuf(stdout, g_outputBuffer, _IOFBF, sizeof g_outputBuffer);
    setvbuf(stderr, g_errorBuffer, _IOFBF, sizeof g_errorBuffer);

    if (!appendStreamTo(stderr, m_path))
        fprintf(stderr, "error redirecting stdout\n");
    printf("This will go into a file.\n");
    if (!appendStreamTo(stdout, m_path))
        fprintf(stderr, "error redirecting stdout\n");
}
