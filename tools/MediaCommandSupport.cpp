/*
 * Reserves a media command's standard output for its single JSON object. The constructor points
 * descriptor 1 at standard error and keeps a duplicate of the real one, so anything the framework
 * prints meanwhile lands on standard error. printLine writes straight to the saved descriptor, and
 * finish puts the real descriptor back before printing the object. The free helpers convert stream
 * ticks to microseconds, parse "FILE --NAME VALUE" arguments and print usage.
 */
#include "MediaCommandSupport.h"

#include "ToolOutput.h"
#include "ZTDemuxerSource.h"

#include <cstdio>
#include <unistd.h>

MediaCommandOutput::MediaCommandOutput() : m_savedStandardOutput(-1)
{
    // Flushing first sends text that stdio already buffered to the real standard output and not to
    // standard error.
    fflush(stdout);
    m_savedStandardOutput = dup(STDOUT_FILENO);
    // If dup fails, nothing is redirected: the field stays negative, restoring does nothing, and
    // printLine falls back to stdout.
    if (m_savedStandardOutput >= 0)
        dup2(STDERR_FILENO, STDOUT_FILENO);
}

MediaCommandOutput::~MediaCommandOutput()
{
    restoreStandardOutput();
}

void MediaCommandOutput::restoreStandardOutput()
{
    if (m_savedStandardOutput < 0)
        return;
    // This flushes what stdio buffered while descriptor 1 was standard error, so that text reaches
    // standard error and not the object's output.
    fflush(stdout);
    dup2(m_savedStandardOutput, STDOUT_FILENO);
    close(m_savedStandardOutput);
    m_savedStandardOutput = -1;
}

ZTRef<ZTDemuxerSource> MediaCommandOutput::openSource(const QString &path)
{
    auto source = ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(path.toUtf8().constData()));
    const int result = source->open(1);
    m_object.insert(QStringLiteral("open"), result);
    if (result == 0)
        return source;
    // Gone before the object is printed: what it says on closing stays off
    // the real standard output.
    source.reset();
    // Failure prints the object here, so callers only return 1.
    finish(1);
    return {};
}

void MediaCommandOutput::printLine(const QByteArray &line)
{
    const QByteArray text = line + '\n';
    if (m_savedStandardOutput < 0) {
        fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        fflush(stdout);
        return;
    }
    if (write(m_savedStandardOutput, text.constData(), static_cast<size_t>(text.size())) < 0)
        perror("standard output");
}

int MediaCommandOutput::finish(int exitCode)
{
    restoreStandardOutput();
    printJsonLine(m_object);
    return exitCode;
}

int64_t ticksToMicroseconds(int64_t ticks, int num, int den)
{
    if (den == 0)
        return 0;
    // The 128-bit product cannot overflow before the division. For example, ticks 90000 with num 1
    // and den 90000 gives 90000 × 1 × 1000000 / 90000 = 1000000 µs; the result is truncated toward
    // zero.
    return static_cast<int64_t>(static_cast<__int128>(ticks) * num * 1000000 / den);
}

QJsonValue jsonTime(int64_t microseconds, bool known)
{
    return known ? QJsonValue(static_cast<qint64>(microseconds)) : QJsonValue(QJsonValue::Null);
}

bool parseFileAndOptions(const QStringList &arguments, QString *file,
                         const std::function<bool(const QString &name, const QString &value)> &take)
{
    if (arguments.isEmpty())
        return false;
    *file = arguments.first();
    // Options are taken in pairs, so a name without a value makes the parse fail.
    for (int i = 1; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size() || !take(arguments.at(i), arguments.at(i + 1)))
            return false;
    }
    return true;
}

int printCommandUsage(const char *usage)
{
    fprintf(stderr, "usage: tavrel-tool %s\n", usage);
    return 2;
}
