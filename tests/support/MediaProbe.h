#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// ffprobe's view of a media file, so that tests compare the framework with
// the reference tool instead of with numbers written into the test.

// ffprobe -v error -of json OPTIONS PATH, parsed; an empty object (and a
// failed expectation) when ffprobe did not answer.
QJsonObject probeMedia(const QString &path, const QStringList &options);
// The "streams" array (with nb_read_frames when countFrames).
QJsonArray probeStreams(const QString &path, bool countFrames = false);
// The "frames" or "packets" of one stream with the given entries.
QJsonArray probeFrames(const QString &path, int streamIndex, const QString &entries);
QJsonArray probePackets(const QString &path, int streamIndex, const QString &entries);

// ffprobe writes some numbers as text ("125", "25/1", "5.000000").
qint64 probeInteger(const QJsonValue &value, qint64 missing = -1);
// "num/den" parts; 0/0 when absent.
int probeRationalPart(const QJsonValue &value, int part);
// A decimal seconds text as exact microseconds; -1 when absent ("N/A").
qint64 probeMicroseconds(const QJsonValue &value);
// Where the file's time line begins, as ffprobe's start_time: the earliest
// start_time of the given streams (microseconds, to ffprobe's rounding),
// else the container's; 0 when neither is known.
qint64 probeTimeOrigin(const QString &path, const QList<int> &streams);
// The length of that time line: the container's start plus its duration,
// less the origin; -1 when the container does not know its duration.
qint64 probeTimeLineLength(const QString &path, const QList<int> &streams);
// The stream's "language" tag, or a null string.
QString probeLanguage(const QJsonObject &stream);
