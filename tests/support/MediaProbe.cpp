/*
 * Runs ffprobe with JSON output and picks its answers apart for tests. probeMedia is the one place
 * that starts the tool and parses its output; the stream, frame, packet and time line helpers each
 * build an option list and read one member of the resulting object. The number helpers turn
 * ffprobe's mix of text and JSON numbers into integers, and probeMicroseconds does exact decimal
 * arithmetic that the time line helpers build on.
 */
#include "MediaProbe.h"

#include "TestProcess.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

QJsonObject probeMedia(const QString &path, const QStringList &options)
{
    const QStringList arguments = QStringList{"-v", "error", "-of", "json"} + options + QStringList{path};
    const TestProcessResult result = runTestProcess(QStringLiteral("ffprobe"), arguments);
    EXPECT_TRUE(result.finished) << "ffprobe did not finish on " << path.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.standardOutput, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.standardError.toStdString();
    // On a parse failure the document is null and object() is empty, so callers get empty arrays
    // and missing values instead of a crash.
    return document.object();
}

QJsonArray probeStreams(const QString &path, bool countFrames)
{
    QStringList options{"-show_streams"};
    if (countFrames)
        options << "-count_frames";
    return probeMedia(path, options).value("streams").toArray();
}

QJsonArray probeFrames(const QString &path, int streamIndex, const QString &entries)
{
    return probeMedia(path, {"-select_streams", QString::number(streamIndex), "-show_entries", "frame=" + entries})
        .value("frames")
        .toArray();
}

QJsonArray probePackets(const QString &path, int streamIndex, const QString &entries)
{
    return probeMedia(path, {"-select_streams", QString::number(streamIndex), "-show_entries", "packet=" + entries})
        .value("packets")
        .toArray();
}

qint64 probeInteger(const QJsonValue &value, qint64 missing)
{
    // JSON numbers are truncated toward zero; text such as "125" is parsed, and anything else,
    // "N/A" included, gives missing.
    if (value.isDouble())
        return static_cast<qint64>(value.toDouble());
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    return ok ? number : missing;
}

int probeRationalPart(const QJsonValue &value, int part)
{
    const QStringList parts = value.toString().split('/');
    // For "25/1", part 0 gives 25 and part 1 gives 1; text without exactly one slash gives 0.
    return parts.size() == 2 ? parts.at(part).toInt() : 0;
}

qint64 probeMicroseconds(const QJsonValue &value)
{
    const QString text = value.toString();
    const int dot = text.indexOf('.');
    if (text.isEmpty() || text == QLatin1String("N/A"))
        return -1;
    if (dot < 0)
        return text.toLongLong() * 1000000;
    // The fraction is padded or cut to six digits so it reads as microseconds: "1.5" gives
    // 1,500,000 and "-1.25" gives -1,000,000 - 250,000. The sign comes from the text because the
    // whole part of "-0.5" is 0.
    const QString fraction = text.mid(dot + 1).leftJustified(6, '0').left(6);
    const qint64 whole = text.left(dot).toLongLong();
    return whole * 1000000 + (text.startsWith('-') ? -fraction.toLongLong() : fraction.toLongLong());
}

QString probeLanguage(const QJsonObject &stream)
{
    const QJsonValue language = stream.value("tags").toObject().value("language");
    return language.isString() ? language.toString() : QString();
}

qint64 probeTimeOrigin(const QString &path, const QList<int> &streams)
{
    const QJsonObject probed = probeMedia(path, {"-show_streams", "-show_format"});
    const QJsonArray all = probed.value("streams").toArray();
    qint64 origin = 0;
    bool found = false;
    // Indices outside the probed streams and streams without a start_time are skipped; the
    // smallest remaining start wins.
    for (int index : streams) {
        if (index < 0 || index >= all.size())
            continue;
        const QJsonValue start = all.at(index).toObject().value("start_time");
        if (!start.isString() || start.toString() == QLatin1String("N/A"))
            continue;
        const qint64 time = probeMicroseconds(start);
        if (!found || time < origin)
            origin = time;
        found = true;
    }
    if (found)
        return origin;
    const QJsonValue start = probed.value("format").toObject().value("start_time");
    return start.isString() && start.toString() != QLatin1String("N/A") ? probeMicroseconds(start) : 0;
}

qint64 probeTimeLineLength(const QString &path, const QList<int> &streams)
{
    const QJsonObject format = probeMedia(path, {"-show_format"}).value("format").toObject();
    const qint64 duration = probeMicroseconds(format.value("duration"));
    if (duration < 0)
        return -1;
    const QJsonValue start = format.value("start_time");
    const qint64 containerStart =
        start.isString() && start.toString() != QLatin1String("N/A") ? probeMicroseconds(start) : 0;
    // Example: a container start of 1.4 s, a duration of 10 s and an origin of 1.5 s give
    // 9,900,000 microseconds.
    return containerStart + duration - probeTimeOrigin(path, streams);
}
