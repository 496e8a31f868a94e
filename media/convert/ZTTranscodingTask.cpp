#include "ZTTranscodingTask.h"

#include "ZTAVPointers.h"
#include "ZTAudioFrame.h"
#include "ZTDeinterlacer.h"
#include "ZTFrameDescription.h"
#include "ZTIOSource.h"
#include "ZTMediaKind.h"
#include "ZTRef.h"
#include "ZTTime.h"
#include "ZTTranscodingDestination.h"
#include "ZTTranscodingSource.h"
#include "ZTTranscodingTaskDelegate.h"
#include "ZTVideoFrame.h"

#include <algorithm>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

namespace {
constexpr float MaxRunningProgress = 0.999f;
const AVRational Microseconds{1, static_cast<int>(ZTTime::UnitsPerSecond)};

AVRational timeBaseOf(const ZTFrame *frame)
{
    const ZTFrameDescription *description = frame->description();
    return AVRational{description->timeBaseNum(), description->timeBaseDen()};
}

// The frame's time in microseconds, exact (long conversions must not drift).
int64_t frameTime(const ZTFrame *frame)
{
    const AVRational timeBase = timeBaseOf(frame);
    if (timeBase.num <= 0 || timeBase.den <= 0)
        return frame->presentationTime();
    return av_rescale_q(frame->pts(), timeBase, Microseconds);
}

double samplesDuration(int64_t samples, int sampleRate)
{
    return sampleRate > 0 ? static_cast<double>(samples) * 1000000.0 / sampleRate : 0.0;
}

// count samples of silence in the format of like, ending where like begins.
ZTAudioFrame *silenceBefore(const ZTAudioFrame *like, int64_t count, int64_t samplesAfter)
{
    const AVFrame *model = like->avFrame();
    ZTAVFramePtr silence(av_frame_alloc());
    if (!silence)
        return nullptr;
    silence->format = model->format;
    silence->sample_rate = model->sample_rate;
    silence->nb_samples = static_cast<int>(count);
    if (av_channel_layout_copy(&silence->ch_layout, &model->ch_layout) < 0 || av_frame_get_buffer(silence.get(), 0) < 0)
        return nullptr;
    av_samples_set_silence(silence->extended_data, 0, silence->nb_samples, silence->ch_layout.nb_channels,
                           static_cast<AVSampleFormat>(silence->format));
    const AVRational timeBase = timeBaseOf(like);
    const int64_t lead = samplesAfter + count;
    silence->pts =
        model->pts - (timeBase.num > 0 ? av_rescale_q(lead, AVRational{1, model->sample_rate}, timeBase) : lead);
    auto *frame = new ZTAudioFrame(silence.release(), nullptr);
    frame->setTimeBase(timeBase.num, timeBase.den);
    return frame;
}
}

struct ZTTranscodingTask::Progress {
    int64_t duration = 0;
    int64_t frameDuration = 0;
    // Source time of the output's 0 (microseconds).
    int64_t origin = 0;
    // Microseconds of audio written (sum of exact block lengths).
    double audioPosition = 0.0;
    // Pictures written, and where the next one's slot starts.
    int64_t videoSlots = 0;
    int64_t videoPosition = 0;
    ZTRef<ZTVideoFrame> current;
    // No preset encodes interlaced pictures: interlaced sources are
    // deinterlaced on their way in, one picture per frame.
    ZTRef<ZTDeinterlacer> deinterlacer = ZTRef<ZTDeinterlacer>::adopt(new ZTDeinterlacer(false));
    int64_t currentTime = 0;
    bool audioDone = false;
    bool videoDone = false;
    int emptyAudioTurns = 0;
    int emptyVideoTurns = 0;
    int result = ZTTranscodingComplete_success;
    float lastProgress = 0.0f;
};

ZTTranscodingTask::ZTTranscodingTask(ZTTranscodingSource *source, ZTTranscodingDestination *destination)
    : m_source(ZTRef<ZTTranscodingSource>::share(source)),
      m_destination(ZTRef<ZTTranscodingDestination>::adopt(destination)),
      m_delegate(nullptr),
      m_stop(false),
      m_result(ZTTranscodingComplete_success),
      m_committing(false),
      m_state(ZTTranscodingState_Idle)
{
}

ZTTranscodingTask::~ZTTranscodingTask() = default;

void ZTTranscodingTask::setDelegate(ZTTranscodingTaskDelegate *delegate)
{
    m_delegate = delegate;
}

int ZTTranscodingTask::startTranscoding()
{
    // A task converts once: its output is already made.
    if (m_state != ZTTranscodingState_Idle || !m_source || !m_destination)
        return -1;
    if (!m_destination->prepareEncoders(nullptr)) {
        m_failure = m_destination->failure();
        return -1;
    }
    if (m_destination->openOutput() < 0) {
        m_failure = m_destination->failure();
        m_destination->discardOutput();
        return -2;
    }
    switchOffUnusedStreams();
    m_state = ZTTranscodingState_Running;
    if (!start(nullptr)) {
        m_state = ZTTranscodingState_Finished;
        m_failure = "The conversion could not start";
        m_destination->discardOutput();
        return -2;
    }
    return 0;
}

void ZTTranscodingTask::switchOffUnusedStreams()
{
    // A kind the output does not take is not read from the file at all.
    ZTIOSource *input = m_source->ioSource();
    if (!input)
        return;
    if (!m_destination->hasVideoStream())
        input->setVideoStream(-1);
    if (!m_destination->hasAudioStream())
        input->setAudioStream(-1);
}

const char *ZTTranscodingTask::finalPath() const
{
    return m_destination ? m_destination->finalPath() : "";
}

bool ZTTranscodingTask::stop()
{
    std::lock_guard<std::mutex> lock(m_commitLock);
    m_stop = true;
    return !m_committing;
}

void ZTTranscodingTask::run(void *)
{
    m_state = ZTTranscodingState_Running;
    if (ZTTranscodingTaskDelegate *delegate = m_delegate.load())
        delegate->onTranscodingStarted();

    Progress progress;
    progress.frameDuration = m_destination->videoFrameDuration();
    progress.videoDone = progress.frameDuration < 1;
    progress.audioDone = !m_destination->hasAudioStream();
    progress.duration = m_source->duration();
    progress.origin = m_destination->origin();
    m_destination->setStopFlag(&m_stop);
    ZTIOSource *input = m_source->ioSource();
    if (const AVCodecParameters *video = input ? input->videoParameters() : nullptr)
        progress.deinterlacer->setFieldOrder(video->field_order);

    while (!(progress.audioDone && progress.videoDone) && progress.result == ZTTranscodingComplete_success) {
        if (m_stop) {
            progress.result = ZTTranscodingComplete_cancel;
            break;
        }
        // Audio follows the video position; the first turn is a video turn.
        const bool audioTurnDue =
            progress.videoDone
            || (!progress.audioDone && progress.audioPosition < static_cast<double>(progress.videoPosition));
        if (audioTurnDue) {
            audioTurn(progress);
            reportProgress(progress, static_cast<int64_t>(progress.audioPosition));
        } else {
            videoTurn(progress);
            reportProgress(progress, progress.videoPosition);
        }
    }
    progress.current.reset();
    finish(progress);
    m_result = progress.result;
    m_state = ZTTranscodingState_Finished;
    ZTTranscodingTaskDelegate *delegate = m_delegate.load();
    if (delegate) {
        if (progress.result == ZTTranscodingComplete_success)
            delegate->onTranscodingProgress(1.0f);
        // Last: the delegate may release this task.
        delegate->onTranscodingComplete(progress.result);
    }
}

void ZTTranscodingTask::finish(Progress &progress)
{
    // Only a whole, checked output gets its name; anything else leaves no file.
    if (progress.result == ZTTranscodingComplete_success) {
        if (m_destination->finishOutput() < 0 || !m_destination->verifyOutput())
            progress.result = m_stop ? ZTTranscodingComplete_cancel : ZTTranscodingComplete_failure;
    }
    if (progress.result == ZTTranscodingComplete_success) {
        // Past this point a stop comes too late: the output gets its name.
        {
            std::lock_guard<std::mutex> lock(m_commitLock);
            if (m_stop)
                progress.result = ZTTranscodingComplete_cancel;
            else
                m_committing = true;
        }
        if (m_committing && !m_destination->commitOutput())
            progress.result = ZTTranscodingComplete_failure;
    }
    if (progress.result != ZTTranscodingComplete_success)
        m_destination->discardOutput();
    if (progress.result == ZTTranscodingComplete_failure && !*m_destination->failure())
        m_failure = "The source could not be read to its end";
    else
        m_failure = m_destination->failure();
}

void ZTTranscodingTask::audioTurn(Progress &progress)
{
    ZTRef<ZTAudioFrame> frame = ZTRef<ZTAudioFrame>::adopt(m_source->nextAudioFrame());
    if (!frame) {
        noteEmptyTurn(ZTMediaKind::Audio, &progress.emptyAudioTurns, &progress.audioDone, progress);
        return;
    }
    progress.emptyAudioTurns = 0;
    const AVFrame *samples = frame->avFrame();
    const AVRational timeBase = timeBaseOf(frame.get());
    if (timeBase.num > 0 && timeBase.den > 0)
        frame->setPts(frame->pts() - av_rescale_q(progress.origin, Microseconds, timeBase));
    const double duration = samplesDuration(samples->nb_samples, samples->sample_rate);
    const int64_t time = frameTime(frame.get());
    // Sound that starts after the output's 0, or jumps ahead, is preceded by
    // silence, so that it keeps its place against the pictures. A gap at
    // the start is filled however short; later ones from a frame's length on.
    const double gap = static_cast<double>(time) - progress.audioPosition;
    const double threshold = progress.audioPosition == 0.0 ? samplesDuration(1, samples->sample_rate) : duration;
    if (gap >= threshold && !fillAudioGap(progress, frame.get(), time))
        return;
    if (m_destination->encodeAudioFrame(frame.get()) < 0)
        progress.result = ZTTranscodingComplete_failure;
    else
        progress.audioPosition += duration;
}

void ZTTranscodingTask::noteEmptyTurn(int kind, int *emptyTurns, bool *done, Progress &progress)
{
    if (m_source->isEndOfStream(kind)) {
        *done = true;
    } else if (++*emptyTurns >= EmptyTurnLimit) {
        *done = true;
        progress.result = ZTTranscodingComplete_failure;
    }
}

bool ZTTranscodingTask::fillAudioGap(Progress &progress, ZTAudioFrame *frame, int64_t frameTime)
{
    const int sampleRate = frame->avFrame()->sample_rate;
    const int64_t missing = static_cast<int64_t>(
        static_cast<double>(sampleRate) * (static_cast<double>(frameTime) - progress.audioPosition) / 1000000.0);
    // Long gaps go in blocks of at most a second, so a jump in the time
    // stamps never asks for one huge buffer, and a cancel is heard between
    // blocks.
    int64_t left = missing;
    while (left > 0) {
        if (m_stop) {
            progress.result = ZTTranscodingComplete_cancel;
            return false;
        }
        const int64_t count = std::min<int64_t>(left, sampleRate);
        ZTRef<ZTAudioFrame> silence = ZTRef<ZTAudioFrame>::adopt(silenceBefore(frame, count, left - count));
        if (!silence || m_destination->encodeAudioFrame(silence.get()) < 0) {
            progress.result = ZTTranscodingComplete_failure;
            return false;
        }
        progress.audioPosition += samplesDuration(count, sampleRate);
        left -= count;
        reportProgress(progress, static_cast<int64_t>(progress.audioPosition));
    }
    return true;
}

void ZTTranscodingTask::videoTurn(Progress &progress)
{
    const double halfFrame = static_cast<double>(progress.frameDuration) * 0.5;
    const double slotStart = static_cast<double>(progress.videoPosition) - halfFrame;
    // A picture that fell behind the slot is dropped for a newer one.
    if (progress.current && static_cast<double>(progress.currentTime - progress.origin) < slotStart)
        progress.current.reset();
    if (!progress.current) {
        progress.current = ZTRef<ZTVideoFrame>::adopt(
            progress.deinterlacer->next([this] { return m_source->nextVideoFrame(); },
                                        [this] { return m_source->isEndOfStream(ZTMediaKind::Video); }));
        if (!progress.current) {
            noteEmptyTurn(ZTMediaKind::Video, &progress.emptyVideoTurns, &progress.videoDone, progress);
            return;
        }
        progress.emptyVideoTurns = 0;
        progress.currentTime = frameTime(progress.current.get());
    }
    if (slotStart > static_cast<double>(progress.currentTime - progress.origin))
        return;

    // The current picture stays for later slots until a newer one is due.
    ZTRef<ZTVideoFrame> copy = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(*progress.current));
    if (m_destination->encodeVideoFrame(copy.get()) < 0) {
        progress.result = ZTTranscodingComplete_failure;
        return;
    }
    ++progress.videoSlots;
    progress.videoPosition = m_destination->videoSlotTime(progress.videoSlots);
}

void ZTTranscodingTask::reportProgress(Progress &progress, int64_t position)
{
    ZTTranscodingTaskDelegate *delegate = m_delegate.load();
    if (!delegate)
        return;
    if (progress.duration <= 0)
        return;
    // A container may tell less than the file holds: the whole is reported
    // only once the output is done.
    const float fraction =
        std::min(MaxRunningProgress, static_cast<float>(position) / static_cast<float>(progress.duration));
    if (fraction - progress.lastProgress > 0.001f) {
        progress.lastProgress = fraction;
        delegate->onTranscodingProgress(fraction);
    }
}
