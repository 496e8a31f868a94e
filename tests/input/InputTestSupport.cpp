#include "InputTestSupport.h"

#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ZTAudioFrame.h"
#include "ZTVideoFrame.h"

#include <gtest/gtest.h>

#include <limits>

extern "C" {
#include <libavutil/frame.h>
}

ZTRef<ZTDemuxerSource> openDemuxer(const QString &fixture, int allowHardware)
{
    ZTRef<ZTDemuxerSource> source =
        ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(fixturePathUtf8(fixture).c_str()));
    EXPECT_EQ(source->open(allowHardware), 0) << fixture.toStdString();
    return source;
}

PulledMedia pullMedia(ZTDemuxerSource *source, int limit)
{
    PulledMedia pulled;
    bool videoDone = !source->hasVideoDecoder();
    bool audioDone = !source->hasAudioDecoder();
    int64_t videoTime = std::numeric_limits<int64_t>::min();
    int64_t audioTime = std::numeric_limits<int64_t>::min();
    // A decoding error gives one null without the end; a run of them that
    // long means the source stopped making progress.
    int nullRun = 0;
    while ((!videoDone || !audioDone) && nullRun < 1000) {
        if (limit > 0 && static_cast<int>(pulled.videoPts.size() + pulled.audioPts.size()) >= limit)
            break;
        if (!videoDone && (audioDone || videoTime <= audioTime)) {
            ZTRef<ZTVideoFrame> frame = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
            if (!frame) {
                videoDone = source->isEndOfStream(0);
                ++nullRun;
                continue;
            }
            videoTime = frame->presentationTime();
            pulled.videoPts.push_back(frame->pts());
        } else {
            ZTRef<ZTAudioFrame> frame = ZTRef<ZTAudioFrame>::adopt(source->nextAudioFrame());
            if (!frame) {
                audioDone = source->isEndOfStream(1);
                ++nullRun;
                continue;
            }
            audioTime = frame->presentationTime();
            pulled.audioPts.push_back(frame->pts());
            pulled.audioSamples += frame->avFrame()->nb_samples;
            pulled.audioSampleRates.push_back(frame->avFrame()->sample_rate);
        }
        nullRun = 0;
    }
    EXPECT_LT(nullRun, 1000) << "the source stopped delivering without reaching the end";
    return pulled;
}
