/*
 * Opens fixture clips through the demuxer source, pulls their decoded frames interleaved by
 * presentation time, and computes per-picture MD5s both from decoded frames and from an ffmpeg run
 * so tests can compare the two. pullMedia keeps the last time of each kind and asks next for the
 * kind that is behind.
 */
#include "InputTestSupport.h"

#include "MediaProbe.h"
#include "TestFixtures.h"
#include "TestProcess.h"
#include "ZTAudioFrame.h"
#include "ZTVideoFrame.h"

#include <gtest/gtest.h>

#include <limits>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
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
    // A kind without a decoder counts as done from the start, so an audio-only clip pulls only
    // audio.
    bool videoDone = !source->hasVideoDecoder();
    bool audioDone = !source->hasAudioDecoder();
    // Both times start at the minimum, so the first frame asked for is video; ties also go to
    // video.
    int64_t videoTime = std::numeric_limits<int64_t>::min();
    int64_t audioTime = std::numeric_limits<int64_t>::min();
    // A decoding error gives one null without the end; a run of them that
    // long means the source stopped making progress.
    int nullRun = 0;
    while ((!videoDone || !audioDone) && nullRun < 1000) {
        if (limit > 0 && static_cast<int>(pulled.videoPts.size() + pulled.audioPts.size()) >= limit)
            break;
        // Video is pulled while its last time is not later than audio's, or alone once audio is
        // done.
        if (!videoDone && (audioDone || videoTime <= audioTime)) {
            ZTRef<ZTVideoFrame> frame = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
            if (!frame) {
                // A null frame ends this kind only when the source reports end of stream;
                // otherwise the loop retries and the run grows.
                videoDone = source->isEndOfStream(ZTMediaKind::Video);
                ++nullRun;
                continue;
            }
            videoTime = frame->presentationTime();
            pulled.videoPts.push_back(frame->pts());
        } else {
            ZTRef<ZTAudioFrame> frame = ZTRef<ZTAudioFrame>::adopt(source->nextAudioFrame());
            if (!frame) {
                audioDone = source->isEndOfStream(ZTMediaKind::Audio);
                ++nullRun;
                continue;
            }
            audioTime = frame->presentationTime();
            pulled.audioPts.push_back(frame->pts());
            pulled.audioSamples += frame->avFrame()->nb_samples;
            pulled.audioSampleRates.push_back(frame->avFrame()->sample_rate);
        }
        // Any delivered frame resets the run of nulls.
        nullRun = 0;
    }
    EXPECT_LT(nullRun, 1000) << "the source stopped delivering without reaching the end";
    return pulled;
}

std::string pictureMd5(const AVFrame *frame)
{
    const auto format = static_cast<AVPixelFormat>(frame->format);
    // Alignment 1 packs rows without padding: a 3x2 yuv420p picture takes 6 + 2 + 2 = 10 bytes.
    const int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
    std::vector<uint8_t> packed(static_cast<size_t>(size));
    av_image_copy_to_buffer(packed.data(), size, frame->data, frame->linesize, format, frame->width, frame->height, 1);
    uint8_t digest[16];
    av_md5_sum(digest, packed.data(), size);
    char text[33];
    // Each snprintf writes two hex digits and a terminator that the next pair overwrites; the last
    // terminator ends the 32-digit string.
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

std::vector<std::string> referenceMd5s(const QString &path, const QString &filters)
{
    QStringList arguments = {"-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough"};
    if (!filters.isEmpty())
        arguments << "-vf" << filters;
    arguments << "-c:v"
              << "rawvideo"
              << "-f"
              << "framemd5"
              << "-";
    const TestProcessResult result = runTestProcess("ffmpeg", arguments);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    std::vector<std::string> sums;
    // Lines beginning with '#' are framemd5's header; each data line ends with the hash after its
    // last comma.
    for (const QByteArray &line : result.standardOutput.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        sums.push_back(line.split(',').last().trimmed().toStdString());
    }
    return sums;
}
