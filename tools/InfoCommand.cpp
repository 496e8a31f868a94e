/*
 * Implements the "info FILE" command, which prints one JSON object describing a media file.
 * MediaCommandOutput opens the file with a demuxer source and keeps framework notes off standard
 * output while runInfo fills in the object. The object holds the container format, duration,
 * stream counts and languages, the streams the source selected, the frame rate and the codecs.
 * insertMediaItemTexts then builds a second view of the same file through VPMediaInfo and VPMedia,
 * adding what the player shows of it. subtitleTracks pairs each subtitle track with the entry at
 * the same position in the media's list of subtitle track names. The command registers itself
 * through a static ToolCommand.
 */
#include "MediaCommandSupport.h"
#include "ToolCommand.h"
#include "VPMedia.h"
#include "VPMediaInfo.h"
#include "ZTDemuxerSource.h"
#include "ZTIOSource.h"
#include "ZTRef.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QUrl>

extern "C" {
#include <libavutil/avutil.h>
}

namespace {
const char InfoUsage[] = "info FILE";

// The file's own subtitle tracks, as the subtitle menu lists them.
QJsonArray subtitleTracks(VPMedia *media)
{
    QJsonArray tracks;
    const QStringList names = media->subtitleTrackNames();
    // n is the track's position in both lists, so the name list is read as lining up one to one
    // with subtitleTracks().
    int n = 0;
    for (const ZTSubtitleTrack &track : media->subtitleTracks()) {
        tracks.append(QJsonObject{
            {"index", n},
            {"stream", track.streamIndex},
            {"name", names.at(n)},
            {"language", track.language.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(track.language))},
            {"title", track.title.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(track.title))},
            {"codec", QString::fromStdString(track.codecName)},
            {"kind", track.bitmap ? "bitmap" : "text"}});
        ++n;
    }
    return tracks;
}

// What the player shows of the file: the media item's display texts, its
// audio track names and its subtitle tracks.
void insertMediaItemTexts(QJsonObject &object, const QString &path)
{
    // The path is made absolute first, because QUrl::fromLocalFile keeps a relative path relative.
    VPMediaInfo info(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    auto media = ZTRef<VPMedia>::adopt(new VPMedia(&info));
    object.insert("texts", QJsonObject{{"resolution", info.resolution()},
                                       {"fps", info.fps()},
                                       {"dataRate", info.dataRate()},
                                       {"dataSize", info.dataSize()},
                                       {"format", info.format()}});
    object.insert("audio_tracks", QJsonArray::fromStringList(media->audioStreamList()->entries()));
    object.insert("subtitle_tracks", subtitleTracks(media.get()));
}

// "info FILE": the container, its streams and what the source selected.
int runInfo(const QStringList &arguments)
{
    // No argument, or more than one, prints the usage line and returns 2.
    if (arguments.size() != 1)
        return printCommandUsage(InfoUsage);
    MediaCommandOutput output;
    ZTRef<ZTDemuxerSource> source = output.openSource(arguments.first());
    // openSource has already printed the object with its "open" result and restored standard
    // output, so only the exit code remains to be returned.
    if (!source)
        return 1;
    ZTIOSource *input = source->ioSource();
    QJsonObject &object = output.object();
    object.insert("format", QString::fromUtf8(source->formatName()));
    const int64_t duration = source->duration();
    // AV_NOPTS_VALUE, FFmpeg's no-time value, is written as null instead of a large negative
    // number.
    object.insert("duration_us", jsonTime(duration, duration != AV_NOPTS_VALUE));
    object.insert("streams", QJsonObject{{"video", input->videoStreamCount()},
                                         {"audio", input->audioStreamCount()},
                                         {"subtitle", input->subtitleStreamCount()}});
    object.insert("selected", QJsonObject{{"video", source->videoStreamIndex()},
                                          {"audio", source->audioStreamIndex()},
                                          {"subtitle", source->subtitleStreamIndex()}});
    // Written as the pair [num, den], for example [30000, 1001], so the exact ratio is kept
    // instead of a rounded rate.
    object.insert("frame_rate", QJsonArray{source->frameRateNum(), source->frameRateDen()});
    QJsonArray languages;
    for (int i = 0; i < input->streamCount(); ++i) {
        const char *language = input->streamLanguage(i);
        // The array index is the stream index, and a stream without a language gives null.
        languages.append(language ? QJsonValue(QString::fromUtf8(language)) : QJsonValue(QJsonValue::Null));
    }
    object.insert("languages", languages);
    object.insert("video_codec", source->videoCodec());
    object.insert("audio_codec", source->audioCodec());
    insertMediaItemTexts(object, arguments.first());
    // finish restores the real standard output before printing, and the command exits with 0.
    return output.finish(0);
}

const ToolCommand infoCommand("info", InfoUsage, runInfo);
}
