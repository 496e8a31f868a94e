#include "ZTOutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

const char *const ZTOutputFile::TemporarySuffix = ".tavrel-partial";

namespace {
constexpr int IoBufferSize = 32768;
constexpr int NameAttempts = 100;
// Room left in a file name for the dot, the random part and the suffix.
constexpr size_t TemporaryNameBase = 200;

std::string systemText(int error)
{
    char buffer[128];
    return strerror_r(error, buffer, sizeof buffer);
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// At most limit bytes of name, not cut inside a UTF-8 sequence.
std::string shortened(const std::string &name, size_t limit)
{
    if (name.size() <= limit)
        return name;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

std::string randomPart()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::string part(6, 'x');
    for (char &c : part)
        c = letters[device() % (sizeof letters - 1)];
    return part;
}

// Whether path names something (a dangling link too). A folder that cannot
// be looked into answers false: creating or moving there reports why.
bool isTaken(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

bool endsWith(const std::string &text, const char *suffix)
{
    const size_t length = strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

void syncFolder(const std::string &folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

// Links from to the free name to without ever replacing a file: an atomic
// rename where the file system offers one, else a hard link, else (a file
// system with neither) a checked rename. 0 or the errno value.
int moveWithoutReplacing(const std::string &from, const std::string &to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    if (isTaken(to))
        return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
}

ZTOutputFile::ZTOutputFile(const std::string &wantedPath)
    : m_wantedPath(wantedPath), m_descriptor(-1), m_committed(false)
{
}

ZTOutputFile::~ZTOutputFile()
{
    if (!m_committed)
        abandon();
}

void ZTOutputFile::noteError(const char *what, int error)
{
    if (m_error.empty())
        m_error = std::string(what) + ": " + systemText(error);
}

bool ZTOutputFile::create()
{
    if (m_descriptor >= 0)
        return true;
    const std::string prefix =
        folderOf(m_wantedPath) + "/." + shortened(fileNameOf(m_wantedPath), TemporaryNameBase) + ".";
    int error = EEXIST;
    for (int attempt = 0; attempt < NameAttempts && error == EEXIST; ++attempt) {
        m_temporaryPath = prefix + randomPart() + TemporarySuffix;
        // Exclusive: never an existing file, never through a link.
        m_descriptor = open(m_temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = m_descriptor < 0 ? errno : 0;
    }
    if (m_descriptor < 0) {
        m_temporaryPath.clear();
        noteError("Could not create the output file", error);
        return false;
    }
    // The lock tells a later run that this file still has a writer.
    flock(m_descriptor, LOCK_EX | LOCK_NB);
    std::unique_ptr<unsigned char, ZTAVMemoryDeleter> buffer(static_cast<unsigned char *>(av_malloc(IoBufferSize)));
    if (buffer)
        m_io.reset(avio_alloc_context(buffer.get(), IoBufferSize, 1, this, readData, writeData, seekData));
    if (!m_io) {
        noteError("Could not create the output file", ENOMEM);
        abandon();
        return false;
    }
    // The context holds the buffer now and frees it with itself.
    buffer.release();
    return true;
}

int ZTOutputFile::writeData(void *opaque, unsigned char *data, int size)
{
    auto *file = static_cast<ZTOutputFile *>(opaque);
    int written = 0;
    while (written < size) {
        const ssize_t result = write(file->m_descriptor, data + written, static_cast<size_t>(size - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0) {
            const int error = result < 0 ? errno : EIO;
            file->noteError("Could not write the output file", error);
            return AVERROR(error);
        }
        written += static_cast<int>(result);
    }
    return written;
}

int ZTOutputFile::readData(void *opaque, unsigned char *data, int size)
{
    auto *file = static_cast<ZTOutputFile *>(opaque);
    for (;;) {
        const ssize_t result = read(file->m_descriptor, data, static_cast<size_t>(size));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return AVERROR(errno);
        return result == 0 ? AVERROR_EOF : static_cast<int>(result);
    }
}

int64_t ZTOutputFile::seekData(void *opaque, int64_t offset, int whence)
{
    auto *file = static_cast<ZTOutputFile *>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat status;
        return fstat(file->m_descriptor, &status) == 0 ? status.st_size : AVERROR(errno);
    }
    const off_t position = lseek(file->m_descriptor, offset, whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : position;
}

bool ZTOutputFile::flush()
{
    if (!m_io)
        return false;
    avio_flush(m_io.get());
    if (m_io->error < 0 && !hasError())
        noteError("Could not write the output file", AVUNERROR(m_io->error));
    // Some file systems report a full disk only when the data reaches it.
    if (!hasError() && fsync(m_descriptor) != 0)
        noteError("Could not write the output file", errno);
    return !hasError();
}

bool ZTOutputFile::commit()
{
    if (m_descriptor < 0 || hasError())
        return false;
    if (!moveToFreeName())
        return false;
    m_committed = true;
    syncFolder(folderOf(m_finalPath));
    closeFile();
    return true;
}

bool ZTOutputFile::moveToFreeName()
{
    // Another program may take a name between the look and the move: the
    // move refuses then, and the next free name is tried.
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const std::string candidate = freePath(m_wantedPath);
        const int error = moveWithoutReplacing(m_temporaryPath, candidate);
        if (error == 0) {
            m_finalPath = candidate;
            return true;
        }
        if (error != EEXIST) {
            noteError("Could not name the output file", error);
            return false;
        }
    }
    noteError("Could not name the output file", EEXIST);
    return false;
}

void ZTOutputFile::closeFile()
{
    m_io.reset();
    if (m_descriptor >= 0)
        close(m_descriptor);
    m_descriptor = -1;
}

void ZTOutputFile::abandon()
{
    // Deleted while still locked, so no other run takes it for stale.
    if (m_descriptor >= 0 && !m_committed)
        unlink(m_temporaryPath.c_str());
    closeFile();
}

std::string ZTOutputFile::freePath(const std::string &wanted)
{
    if (!isTaken(wanted))
        return wanted;
    const std::string name = fileNameOf(wanted);
    const size_t dot = name.rfind('.');
    const size_t split = dot == std::string::npos || dot == 0 ? wanted.size() : wanted.size() - (name.size() - dot);
    const std::string stem = wanted.substr(0, split);
    const std::string extension = wanted.substr(split);
    for (int n = 1;; ++n) {
        const std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
        if (!isTaken(candidate))
            return candidate;
    }
}

int ZTOutputFile::removeStaleTemporaries(const std::string &folder)
{
    DIR *directory = opendir(folder.c_str());
    if (!directory)
        return 0;
    int removed = 0;
    while (const dirent *entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() < 2 || name[0] != '.' || !endsWith(name, TemporarySuffix))
            continue;
        const std::string path = folder + "/" + name;
        struct stat before;
        if (lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) || before.st_uid != geteuid())
            continue;
        const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat opened;
        // A writer that is alive holds the lock.
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &opened) == 0
            && opened.st_ino == before.st_ino && opened.st_dev == before.st_dev && unlink(path.c_str()) == 0) {
            fprintf(stderr, "Removed the unfinished output of an earlier run: %s\n", path.c_str());
            ++removed;
        }
        close(descriptor);
    }
    closedir(directory);
    return removed;
}
