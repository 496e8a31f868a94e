// Runs the media input and its glue on a mutated media file (seeds: tiny MP4,
// Matroska and MPEG-TS clips with pictures and sound, made by
// seeds/media/media.fixtures): open it as the player does, pull pictures
// and sound in time order, seek into it and pull again, switch the audio and
// video streams, turn the pictures through a rotation and a scaling graph
// and the sound through the audio output's converter, then rewind.
// Any crash, sanitizer report or hang is a fault; what the file holds may be
// any garbage, so nothing about the frames themselves is asserted beyond
// what every frame handed out must be.
#include "ZTAudioDescription.h"
#include "ZTAudioFrame.h"
#include "ZTAudioFrameToolQT.h"
#include "ZTBufferSrcParameter.h"
#include "ZTDemuxerSource.h"
#include "ZTFilterGraph.h"
#include "ZTFlipHFilterParameter.h"
#include "ZTIOSource.h"
#include "ZTRef.h"
#include "ZTRotateFilterParameter.h"
#include "ZTScaleFilterGraph.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {
// Bounds on the work one input may cause.
const int FramesPerPull = 24;
const int EmptyPullsAllowed = 64;
// Pictures larger than this go through the decoders but not the graphs.
const int64_t LargestFilteredPicture = 1920 * 1088;

// Every frame handed out has real contents.
void checkFrame(const ZTFrame *frame)
{
    const AVFrame *data = frame->avFrame();
    if (!data)
        __builtin_trap();
}

// Feeds a copy of the picture to a configured graph and takes all it gives.
template <typename Graph>
void pushAndDrain(Graph *graph, const ZTVideoFrame *frame)
{
    auto copy = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(*frame));
    if (!graph->push(copy.get()))
        return;
    while (ZTFrame *out = graph->pull()) {
        checkFrame(out);
        out->release();
    }
}

// Turns a picture through the rotation and flip chain the play controller
// builds, and through the converter's scaling graph.
void filterPicture(ZTVideoFrame *frame)
{
    const AVFrame *picture = frame->avFrame();
    if (picture->width <= 0 || picture->height <= 0
        || static_cast<int64_t>(picture->width) * picture->height > LargestFilteredPicture)
        return;
    auto turned =
        ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(new ZTBufferSrcParameter(frame->videoDescription(), nullptr)));
    auto rotation = ZTRef<ZTRotateFilterParameter>::adopt(
        new ZTRotateFilterParameter(90, static_cast<uint64_t>(picture->height), static_cast<uint64_t>(picture->width)));
    auto flip = ZTRef<ZTFlipHFilterParameter>::adopt(new ZTFlipHFilterParameter);
    turned->addParameter(rotation.get());
    turned->addParameter(flip.get());
    if (turned->configure())
        pushAndDrain(turned.get(), frame);

    ZTVideoDescription target;
    target.setWidth(64);
    target.setHeight(48);
    target.setFormat(AV_PIX_FMT_YUV420P);
    auto scaled = ZTRef<ZTScaleFilterGraph>::adopt(new ZTScaleFilterGraph(frame->videoDescription(), &target, 0));
    if (scaled->configure(nullptr))
        pushAndDrain(scaled.get(), frame);
}

// Pulls pictures and sound in time order, as the player and the converter
// do, until both kinds ended or the bounds are reached.
void pull(ZTDemuxerSource *source, ZTAudioFrameToolQT *converter, bool filter)
{
    bool videoDone = !source->hasVideoDecoder();
    bool audioDone = !source->hasAudioDecoder();
    int pictures = 0;
    int sounds = 0;
    int empty = 0;
    int64_t videoTime = INT64_MIN;
    int64_t audioTime = INT64_MIN;
    while ((!videoDone || !audioDone) && empty < EmptyPullsAllowed) {
        if (!videoDone && (audioDone || videoTime <= audioTime)) {
            auto frame = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
            if (!frame) {
                videoDone = source->isEndOfStream(ZTMediaKind::Video);
                ++empty;
                continue;
            }
            checkFrame(frame.get());
            videoTime = frame->presentationTime();
            if (filter && pictures < 2)
                filterPicture(frame.get());
            videoDone = ++pictures >= FramesPerPull;
        } else {
            auto frame = ZTRef<ZTAudioFrame>::adopt(source->nextAudioFrame());
            if (!frame) {
                audioDone = source->isEndOfStream(ZTMediaKind::Audio);
                ++empty;
                continue;
            }
            checkFrame(frame.get());
            audioTime = frame->presentationTime();
            int size = 0;
            ZTAudioFrameToolQT::freeBuffer(converter->convert(frame.get(), &size));
            audioDone = ++sounds >= FramesPerPull;
        }
        empty = 0;
    }
}

// The input as a file the container reader can open by name.
class MemoryFile {
public:
    MemoryFile(const uint8_t *data, size_t size) : m_fd(memfd_create("fuzz_media", 0))
    {
        if (m_fd >= 0 && write(m_fd, data, size) == static_cast<ssize_t>(size))
            m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    const std::string &path() const { return m_path; }

private:
    int m_fd;
    std::string m_path;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The framework's notes on standard output and FFmpeg's complaints about
    // broken files would drown the fuzzer's own.
    av_log_set_level(AV_LOG_QUIET);
    if (!freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 16)
        return 0;
    MemoryFile file(data, size);
    if (file.path().empty())
        return 0;
    auto source = ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(file.path().c_str()));
    if (source->open(0) != 0)
        return 0;
    auto converter = ZTRef<ZTAudioFrameToolQT>::adopt(new ZTAudioFrameToolQT);

    pull(source.get(), converter.get(), true);

    // Into the middle, and to a place the input picks.
    const int64_t duration = source->duration();
    const int64_t length = duration > 0 && duration < INT64_C(1) << 40 ? duration : 2000000;
    source->seekTo(length / 2);
    pull(source.get(), converter.get(), false);
    const uint32_t pick = static_cast<uint32_t>(data[size - 1]) << 8 | data[size / 2];
    source->seekTo(static_cast<int64_t>(pick) * length / 65536);
    converter->reset();
    pull(source.get(), converter.get(), false);

    // Other streams of the same kinds, then the ones chosen at first again.
    ZTIOSource *input = source->ioSource();
    const int audio = source->audioStreamIndex();
    const int video = source->videoStreamIndex();
    for (int n = 0; n < input->audioStreamCount() && n < 3; ++n)
        source->selectAudioStream(input->audioStreamAt(n));
    source->selectAudioStream(audio);
    source->selectVideoStream(video);
    pull(source.get(), converter.get(), true);

    source->seekTo(0);
    pull(source.get(), converter.get(), false);
    return 0;
}
