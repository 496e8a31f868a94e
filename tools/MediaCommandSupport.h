#pragma once

#include "ZTRef.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>

class ZTDemuxerSource;

// What the media input commands (info, decode, subs) share. Their standard
// output is one JSON object, while the framework writes its notes to
// standard output too; those go to standard error until the object is out.
class MediaCommandOutput {
public:
    MediaCommandOutput();
    ~MediaCommandOutput();

    // Opens path with a demuxer source and records the result as "open".
    // Empty (after the object was printed) when the file cannot be used.
    ZTRef<ZTDemuxerSource> openSource(const QString &path);

    QJsonObject &object() { return m_object; }
    // One line on the real standard output, ahead of the object.
    void printLine(const QByteArray &line);
    // Prints the object on the real standard output; returns exitCode.
    int finish(int exitCode);

private:
    MediaCommandOutput(const MediaCommandOutput &) = delete;
    MediaCommandOutput &operator=(const MediaCommandOutput &) = delete;

    void restoreStandardOutput();

    // Used on one thread at a time: the command's.
    QJsonObject m_object;
    int m_savedStandardOutput;
};

// ticks x num / den seconds in microseconds, exact; 0 for a zero den.
int64_t ticksToMicroseconds(int64_t ticks, int num, int den);
// A time as JSON: null for FFmpeg's no-time value.
QJsonValue jsonTime(int64_t microseconds, bool known = true);
// Reads "FILE [--NAME VALUE]...": the file into *file, each option through
// take(name, value), which answers whether it knows the option and its value
// is good. False for a missing file or value, or an option take refuses.
bool parseFileAndOptions(const QStringList &arguments, QString *file,
                         const std::function<bool(const QString &name, const QString &value)> &take);
// Prints "usage: tavrel-tool USAGE" on standard error and returns 2.
int printCommandUsage(const char *usage);
