#include "MediaCommandSupport.h"
#include "ToolCommand.h"
#include "ZTAudioFrame.h"
#include "ZTDemuxerSource.h"
#include "ZTRef.h"
#include "ZTVideoFrame.h"

#include <QElapsedTimer>

#include <limits>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
const char DecodeUsage[] = "decode FILE [--seek US]";
// A decoder that keeps answering without a frame and without reaching the
// end would otherwise hold the command forever.
const int MaxFramelessPulls = 10000;

struct KindTally {
    bool done = false;
    int framelessPulls = 0;
    qint64 frames = 0;
    qint64 samples = 0;
    int64_t first = 0;
    int64_t last = std::numeric_limits<int64_t>::min();

    void count(int64_t time, int frameSamples)
    {
        if (frames == 0)
            first = time;
        ++frames;
        samples += frameSamples;
        last = time;
        framelessPulls = 0;
    }
    void noFrame(bool atEnd) { done = atEnd || ++framelessPulls > MaxFramelessPulls; }
    QJsonObject json(bool withSamples) const
    {
        QJsonObject object{{"frames", frames},
                           {"first_us", jsonTime(first, frames > 0)},
                           {"last_us", jsonTime(last, frames > 0)}};
        if (withSamples)
            object.insert("samples", samples);
        return object;
    }
};

// Pulls video and audio in time order, as a player or converter would, so
// neither kind's packets wait long in the source's queues.
void pullAll(ZTDemuxerSource *source, KindTally &video, KindTally &audio)
{
    video.done = !source->hasVideoDecoder();
    audio.done = !source->hasAudioDecoder();
    while (!video.done || !audio.done) {
        if (!video.done && (audio.done || video.last <= audio.last)) {
            ZTRef<ZTVideoFrame> frame = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
            if (frame)
                video.count(frame->presentationTime(), 0);
            else
                video.noFrame(source->isEndOfStream(ZTMediaKind::Video));
        } else {
            ZTRef<ZTAudioFrame> frame = ZTRef<ZTAudioFrame>::adopt(source->nextAudioFrame());
            if (frame)
                audio.count(frame->presentationTime(), frame->avFrame()->nb_samples);
            else
                audio.noFrame(source->isEndOfStream(ZTMediaKind::Audio));
        }
    }
}

// "decode FILE [--seek US]": every video and audio frame through the demuxer
// source, with counts, first and last times and the wall time it took.
int runDecode(const QStringList &arguments)
{
    bool seek = false;
    qint64 seekTarget = 0;
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--seek"))
        seekTarget = arguments.at(2).toLongLong(&seek);
    if (arguments.size() != 1 && !seek)
        return printCommandUsage(DecodeUsage);

    QElapsedTimer timer;
    timer.start();
    MediaCommandOutput output;
    ZTRef<ZTDemuxerSource> source = output.openSource(arguments.first());
    if (!source)
        return 1;
    QJsonObject &object = output.object();
    if (seek)
        object.insert("seek", source->seekTo(seekTarget));
    KindTally video;
    KindTally audio;
    pullAll(source.get(), video, audio);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    object.insert("video", video.json(false));
    object.insert("audio", audio.json(true));
    object.insert("seconds", seconds);
    object.insert("video_fps", seconds > 0 ? static_cast<double>(video.frames) / seconds : 0.0);
    return output.finish(0);
}

const ToolCommand decodeCommand("decode", DecodeUsage, runDecode);
}
