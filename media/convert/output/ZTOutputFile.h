#pragma once

#include "ZTAVPointers.h"

#include <cstdint>
#include <string>

// The file a conversion writes. It is made under a hidden temporary name in
// the output folder, locked while this object holds it, and gets its final
// name only in commit, which never replaces an existing file. Until then a
// failed or cancelled conversion leaves nothing that looks like an output;
// the temporary file of a run that was killed is recognised by the lost
// lock and removed by removeStaleTemporaries.
//
// Errors are kept as text (the system's own, such as "No space left on
// device"); the first one stays. Used by one thread at a time.
class ZTOutputFile {
public:
    // Ends every temporary name (which also begins with a dot).
    static const char *const TemporarySuffix;

    // wantedPath: the final path in UTF-8; nothing is made yet.
    explicit ZTOutputFile(const std::string &wantedPath);
    // Abandons the file unless it was committed.
    ~ZTOutputFile();

    // Creates the temporary file exclusively, beside the wanted path, and
    // the I/O context that writes it. False (error set) when the folder does
    // not take it.
    bool create();
    // Borrowed; null until created and after commit or abandon.
    AVIOContext *ioContext() const { return m_io.get(); }
    // Writes what the I/O context holds and makes the data durable: write
    // errors that the system reports only at this point surface here.
    bool flush();
    // Moves the temporary file to the wanted path, or to the first free
    // "stem (n).ext" beside it when that is taken meanwhile.
    bool commit();
    // Closes and deletes the temporary file.
    void abandon();

    const std::string &wantedPath() const { return m_wantedPath; }
    const std::string &temporaryPath() const { return m_temporaryPath; }
    // After commit: the path the file got.
    const std::string &finalPath() const { return m_finalPath; }
    bool hasError() const { return !m_error.empty(); }
    const std::string &error() const { return m_error; }

    // wanted when nothing has that name (a dangling link counts as a name),
    // else "stem (n).ext" with the first such n from 1 on.
    static std::string freePath(const std::string &wanted);
    // Deletes the temporary files in folder that no living writer holds
    // (left by a run that was killed); the number deleted.
    static int removeStaleTemporaries(const std::string &folder);

private:
    ZTOutputFile(const ZTOutputFile &) = delete;
    ZTOutputFile &operator=(const ZTOutputFile &) = delete;

    // Keeps the first error: what failed and the system's reason.
    void noteError(const char *what, int error);
    bool moveToFreeName();
    void closeFile();

    static int writeData(void *opaque, unsigned char *data, int size);
    static int readData(void *opaque, unsigned char *data, int size);
    static int64_t seekData(void *opaque, int64_t offset, int whence);

    // Used on one thread at a time: that of the destination owning it.
    std::string m_wantedPath;
    std::string m_temporaryPath;
    std::string m_finalPath;
    std::string m_error;
    int m_descriptor;
    ZTAVIOContextPtr m_io;
    bool m_committed;
};
