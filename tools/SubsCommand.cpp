/*
 * Prints one JSON object per picture of a file's selected subtitle stream, giving its start and
 * end in microseconds and its size. It pulls frames from the demuxer source until that stream
 * reports its end, turning each frame's ticks into microseconds through the stream's time base.
 */
#include "MediaCommandSupport.h"
#include "ToolCommand.h"
#include "ZTDemuxerSource.h"
#include "ZTIOSource.h"
#include "ZTRef.h"
#include "ZTSubtitleFrame.h"

#include <QJsonArray>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
}

namespace {
const char SubsUsage[] = "subs FILE";

// "subs FILE": the pictures of the selected DVD subtitle stream.
int runSubs(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return printCommandUsage(SubsUsage);
    MediaCommandOutput output;
    ZTRef<ZTDemuxerSource> source = output.openSource(arguments.first());
    if (!source)
        return 1;
    // With no time base for the stream, num and den stay 0 and go to ticksToMicroseconds as they
    // are.
    const AVRational *timeBase = source->ioSource()->streamTimeBase(source->subtitleStreamIndex());
    const int num = timeBase ? timeBase->num : 0;
    const int den = timeBase ? timeBase->den : 0;
    QJsonArray pictures;
    // Null comes both while a subtitle is incomplete and at the end.
    while (source->hasSubtitleStream()) {
        ZTRef<ZTSubtitleFrame> frame = ZTRef<ZTSubtitleFrame>::adopt(source->nextSubtitleFrame());
        // A null frame ends the loop only once the subtitle stream reports its end; otherwise the
        // loop asks again.
        if (!frame) {
            if (source->isEndOfStream(ZTMediaKind::Subtitle))
                break;
            continue;
        }
        // AV_NOPTS_VALUE marks a frame with no known end, so jsonTime is told the end is unknown.
        const int64_t end = frame->endTime();
        pictures.append(QJsonObject{{"start_us", jsonTime(ticksToMicroseconds(frame->startTime(), num, den))},
                                    {"end_us", jsonTime(ticksToMicroseconds(end, num, den), end != AV_NOPTS_VALUE)},
                                    {"width", frame->picture()->width},
                                    {"height", frame->picture()->height}});
    }
    output.object().insert("pictures", pictures);
    return output.finish(0);
}

const ToolCommand subsCommand("subs", SubsUsage, runSubs);
}
