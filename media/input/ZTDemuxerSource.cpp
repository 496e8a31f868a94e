#include "ZTDemuxerSource.h"

#include "ZTAVPointers.h"
#include "ZTAudioDescription.h"
#include "ZTAudioFrame.h"
#include "ZTAutoLock.h"
#include "ZTBufferSrcParameter.h"
#include "ZTCodecCatalog.h"
#include "ZTCriticalSection.h"
#include "ZTDecoderCache.h"
#include "ZTFileIOSource.h"
#include "ZTMediaKind.h"
#include "ZTRef.h"
#include "ZTTime.h"
#include "ZTVOBSubDecoder.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
}

namespace {
const int NoVideoCodec = 101;
const int NoAudioCodec = 1;
const int NoPacket = -1;
// A seek that lands past its target tries again this far back, twice as far
// each time, at most MaxFurtherBackSeeks times.
const int64_t FurtherBackStepUs = 1000000;
const int MaxFurtherBackSeeks = 6;

// Seek target (µs) in a stream time base, truncating at each step.
int64_t toTimeBase(int64_t timeUs, int num, int den)
{
    if (num == 0)
        return 0;
    return static_cast<int64_t>(static_cast<__int128>(timeUs) * den / num / ZTTime::UnitsPerSecond);
}
}

ZTDemuxerSource::ZTDemuxerSource(const char *path)
    : m_fileSource(ZTRef<ZTFileIOSource>::adopt(new ZTFileIOSource(path))),
      m_useCache(false),
      m_lastVideoTime(0),
      m_waitForKeyFrame(false),
      m_videoTimesValid(true),
      m_lastAudioTime(0),
      m_seekTarget(0),
      m_audioTimeFromSeek(false),
      m_contexts{nullptr, nullptr, nullptr},
      m_contextsLock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_seekLock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_seekGeneration(0),
      m_videoGeneration(0),
      m_videoDropping(false),
      m_videoFirstAfterFlush(false),
      m_videoTargetTicks(0),
      m_furtherBackSeeks(0),
      m_audioDropping(false),
      m_audioTarget(0)
{
}

ZTDemuxerSource::~ZTDemuxerSource()
{
    // The cache's thread decodes with the contexts and the file source:
    // it ends first.
    stopCache();
    m_subtitleDecoder.reset();
    for (auto &slot : m_contexts)
        slot.store(nullptr);
    m_openedContexts.clear();
    dropHeldPictures();
}

// ---- opening and switching ------------------------------------------------

int ZTDemuxerSource::open(int allowHardware)
{
    const int result = m_fileSource->open(allowHardware);
    if (result < 0)
        return result;
    const bool hadMedia = m_fileSource->videoStream() >= 0 || m_fileSource->audioStream() >= 0;
    openDecoder(ZTMediaKind::Video);
    openDecoder(ZTMediaKind::Audio);
    openDecoder(ZTMediaKind::Subtitle);
    // The time line begins with what can be played.
    m_fileSource->chooseTimeOrigin(context(ZTMediaKind::Video) != nullptr, context(ZTMediaKind::Audio) != nullptr);
    if (context(ZTMediaKind::Video) || context(ZTMediaKind::Audio))
        return 0;
    // A file whose pictures and sound cannot be decoded has nothing to play,
    // even with a subtitle stream; a subtitle file on its own opens.
    return !hadMedia && context(ZTMediaKind::Subtitle) ? 0 : -1;
}

int ZTDemuxerSource::openDecoder(int kind)
{
    ZTAVCodecContextPtr created;
    const AVCodec *decoder = nullptr;
    switch (kind) {
    case ZTMediaKind::Video:
        created.reset(m_fileSource->createVideoContext());
        decoder = m_fileSource->videoDecoder();
        break;
    case ZTMediaKind::Audio:
        created.reset(m_fileSource->createAudioContext());
        decoder = m_fileSource->audioDecoder();
        break;
    default:
        created.reset(m_fileSource->createSubtitleContext());
        decoder = m_fileSource->subtitleDecoder();
        break;
    }
    int result = -1;
    if (created) {
        result = avcodec_open2(created.get(), decoder, nullptr);
        if (result < 0) {
            fprintf(stderr, "Failed to open codec %d\n", kind);
            created.reset();
        }
    }
    // A stream that cannot be decoded is left out: its packets are no longer
    // read or kept, and its kind ends at once instead of never.
    if (!created) {
        switch (kind) {
        case ZTMediaKind::Video:
            m_fileSource->setVideoStream(-1);
            break;
        case ZTMediaKind::Audio:
            m_fileSource->setAudioStream(-1);
            break;
        default:
            m_fileSource->setSubtitleStream(-1);
            break;
        }
    }
    // The old context stays open: a decode may still be running with it.
    AVCodecContext *current = created.get();
    if (created) {
        ZTAutoLock lock(m_contextsLock.get());
        m_openedContexts.push_back(std::move(created));
    }
    m_contexts[kind].store(current);
    return result;
}

int ZTDemuxerSource::selectStream(int kind, int streamIndex)
{
    switch (kind) {
    case ZTMediaKind::Video:
        m_fileSource->setVideoStream(streamIndex);
        break;
    case ZTMediaKind::Audio:
        m_fileSource->setAudioStream(streamIndex);
        break;
    default:
        m_fileSource->setSubtitleStream(streamIndex);
        break;
    }
    return openDecoder(kind);
}

int ZTDemuxerSource::selectVideoStream(int streamIndex)
{
    return selectStream(ZTMediaKind::Video, streamIndex);
}

int ZTDemuxerSource::selectAudioStream(int streamIndex)
{
    return selectStream(ZTMediaKind::Audio, streamIndex);
}

int ZTDemuxerSource::selectSubtitleStream(int streamIndex)
{
    return selectStream(ZTMediaKind::Subtitle, streamIndex);
}

int ZTDemuxerSource::videoStreamIndex()
{
    return m_fileSource->videoStream();
}

int ZTDemuxerSource::audioStreamIndex()
{
    return m_fileSource->audioStream();
}

int ZTDemuxerSource::subtitleStreamIndex()
{
    return m_fileSource->subtitleStream();
}

// ---- decoding -------------------------------------------------------------

bool ZTDemuxerSource::feedDecoder(int kind, int *sendResult)
{
    AVPacket *packet = nullptr;
    bool flushed = false;
    for (;;) {
        packet = kind == ZTMediaKind::Video ? m_fileSource->nextVideoPacket() : m_fileSource->nextAudioPacket();
        if (!packet || !ZTIOSource::isFlushMarker(packet))
            break;
        if (flushed)
            continue;
        flushed = true;
        if (AVCodecContext *current = context(kind))
            avcodec_flush_buffers(current);
        if (kind == ZTMediaKind::Video) {
            m_waitForKeyFrame = true;
            beginVideoSeek();
            if (m_useCache && m_cache)
                m_cache->setAccepting(true);
        } else {
            beginAudioSeek();
        }
    }
    if (!packet)
        return false;
    const ZTAVPacketPtr owned(packet);
    AVCodecContext *current = context(kind);
    if (current && kind == ZTMediaKind::Video)
        current->skip_frame = canSkip(packet) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    *sendResult = current ? avcodec_send_packet(current, packet) : AVERROR(EINVAL);
    if (kind == ZTMediaKind::Audio && flushed)
        m_audioTimeFromSeek = true;
    return true;
}

int ZTDemuxerSource::sendPacket(int kind)
{
    if (kind != ZTMediaKind::Video && kind != ZTMediaKind::Audio)
        return 0;
    int result = 0;
    return feedDecoder(kind, &result) ? result : NoPacket;
}

AVFrame *ZTDemuxerSource::receive(AVCodecContext *decoder, int kind)
{
    if (!decoder)
        return nullptr;
    ZTAVFramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    // After a seek the decoder may still hold pictures or samples of the old
    // place: it is flushed before anything more comes out of it.
    if (m_fileSource->isFlushPending(kind)) {
        int sent = 0;
        feedDecoder(kind, &sent);
    }
    for (;;) {
        const int received = avcodec_receive_frame(decoder, frame.get());
        if (received == 0)
            break;
        if (received != AVERROR(EAGAIN) && received != AVERROR_EOF)
            return nullptr;
        int sent = 0;
        if (!feedDecoder(kind, &sent)) {
            // No packets left: drain the pictures and samples that the
            // decoder holds back (frame threads, reordering). Once drained it
            // answers end of file until a seek flushes it.
            if (received == AVERROR_EOF || avcodec_send_packet(decoder, nullptr) < 0)
                return nullptr;
            continue;
        }
        if (sent < 0)
            return nullptr;
    }
    if (kind == ZTMediaKind::Video && frame->format == m_fileSource->hardwarePixelFormat()) {
        ZTAVFramePtr software(av_frame_alloc());
        if (!software)
            return nullptr;
        if (av_hwframe_transfer_data(software.get(), frame.get(), 0) < 0)
            fputs("Error transferring the data to system memory\n", stderr);
        // The transfer moves the pixels only: time, key-frame flag, aspect,
        // colour description and side data come along here.
        if (av_frame_copy_props(software.get(), frame.get()) < 0)
            software->pts = frame->pts;
        frame = std::move(software);
    }
    return frame.release();
}

int64_t ZTDemuxerSource::estimateVideoTime(int64_t lastTime, int tbNum, int tbDen, int rateNum, int rateDen)
{
    if (tbNum == 0)
        return lastTime;
    if (rateNum != 0 && rateDen != 0) {
        const float period = static_cast<float>(rateDen) / static_cast<float>(rateNum);
        const float ticks = static_cast<float>(tbDen) * period / static_cast<float>(tbNum);
        return lastTime + ZTTime::truncateToInt64(static_cast<float>(static_cast<double>(ticks) + 1.0));
    }
    const double assumedPeriod = static_cast<double>(0.04f);
    return lastTime + ZTTime::truncateToInt64(static_cast<double>(tbDen) * assumedPeriod / tbNum);
}

int64_t ZTDemuxerSource::estimateAudioTime(int64_t lastTime, int tbNum, int tbDen, int samples, int sampleRate)
{
    if (tbNum == 0 || sampleRate == 0)
        return lastTime;
    const float ticksPerSecond = static_cast<float>(tbDen) / static_cast<float>(tbNum);
    const float seconds = static_cast<float>(samples) / static_cast<float>(sampleRate);
    return lastTime + ZTTime::truncateToInt64(static_cast<double>(ticksPerSecond) * static_cast<double>(seconds));
}

ZTVideoFrame *ZTDemuxerSource::decodeStampedPicture()
{
    AVCodecContext *decoder = context(ZTMediaKind::Video);
    ZTAVFramePtr picture;
    for (;;) {
        picture.reset(receive(decoder, ZTMediaKind::Video));
        if (!picture)
            return nullptr;
        if (!m_waitForKeyFrame || picture->key_frame)
            break;
    }
    m_waitForKeyFrame = false;
    const int stream = m_fileSource->videoStream();
    const AVRational *timeBase = m_fileSource->streamTimeBase(stream);
    int64_t time = 0;
    if (m_fileSource->isStillCover(stream)) {
        // The container stamps a cover with whatever its clock read when the
        // picture was queued again (before the file's start after a rewind):
        // it is on show from where decoding starts.
        time = timeBase ? ZTTime::toTicks(m_seekTarget.load(), timeBase->num, timeBase->den) : 0;
    } else if (picture->pts != AV_NOPTS_VALUE) {
        time = picture->pts - m_fileSource->originTicks(stream);
        m_videoTimesValid = true;
    } else if (picture->pkt_dts != AV_NOPTS_VALUE) {
        time = picture->pkt_dts - m_fileSource->originTicks(stream);
        m_videoTimesValid = true;
    } else {
        // Without audio to follow, such a stream can only be rewound to 0.
        if (!context(ZTMediaKind::Audio))
            m_videoTimesValid = false;
        time = estimateVideoTime(m_lastVideoTime, timeBase ? timeBase->num : 0, timeBase ? timeBase->den : 0,
                                 decoder->framerate.num, decoder->framerate.den);
    }
    picture->pts = time;
    m_lastVideoTime = time;
    const AVRational aspect = decoder->sample_aspect_ratio;
    if (aspect.num != 1 && aspect.den != 1)
        picture->sample_aspect_ratio = aspect;
    return new ZTVideoFrame(picture.release(), timeBase);
}

ZTVideoFrame *ZTDemuxerSource::decodeVideoFrame()
{
    if (m_lookahead) {
        auto next = std::move(m_lookahead);
        if (m_videoGeneration == m_seekGeneration.load())
            return next.take();
        // A seek came since: it belongs to the old place and goes.
    }
    for (;;) {
        auto picture = ZTRef<ZTVideoFrame>::adopt(decodeStampedPicture());
        if (!picture) {
            // Nothing decodable came after the seek (it landed after the
            // last key frame, as a search by time in a transport stream
            // can): start further back.
            if (m_videoDropping && m_videoFirstAfterFlush && seekFurtherBack())
                continue;
            // The video ended before the target: its last picture is shown.
            m_videoDropping = false;
            return m_candidate.take();
        }
        if (!m_videoDropping)
            return picture.take();
        const int64_t pts = picture->pts();
        const bool first = m_videoFirstAfterFlush;
        m_videoFirstAfterFlush = false;
        if (first && pts > m_videoTargetTicks && seekFurtherBack())
            continue;
        if (pts <= m_videoTargetTicks) {
            m_candidate = std::move(picture);
            continue;
        }
        m_videoDropping = false;
        if (!m_candidate)
            return picture.take();
        m_lookahead = std::move(picture);
        return m_candidate.take();
    }
}

bool ZTDemuxerSource::canSkip(const AVPacket *packet)
{
    // On the way to a seek target, a picture no other picture refers to
    // need not be decoded when it ends two of its lengths before the target:
    // a later picture is then the one on show there.
    if (!m_videoDropping || packet->pts == AV_NOPTS_VALUE || packet->duration <= 0)
        return false;
    const int64_t time = packet->pts - m_fileSource->originTicks(packet->stream_index);
    return time + 2 * packet->duration <= m_videoTargetTicks;
}

void ZTDemuxerSource::beginVideoSeek()
{
    const int generation = m_seekGeneration.load();
    if (generation != m_videoGeneration) {
        m_videoGeneration = generation;
        m_furtherBackSeeks = 0;
    }
    dropHeldPictures();
    const AVRational *timeBase = m_fileSource->streamTimeBase(m_fileSource->videoStream());
    m_videoTargetTicks = timeBase ? ZTTime::toTicks(m_seekTarget.load(), timeBase->num, timeBase->den) : 0;
    m_videoDropping = true;
    m_videoFirstAfterFlush = true;
}

bool ZTDemuxerSource::seekFurtherBack()
{
    const int64_t target = m_seekTarget.load();
    if (m_furtherBackSeeks >= MaxFurtherBackSeeks || target <= 0 || !m_videoTimesValid)
        return false;
    const int64_t earlier = std::max<int64_t>(0, target - (FurtherBackStepUs << m_furtherBackSeeks));
    ++m_furtherBackSeeks;
    if (earlier == 0)
        m_furtherBackSeeks = MaxFurtherBackSeeks; // the start is as far back as it goes
    ZTAutoLock lock(m_seekLock.get());
    // A newer seek has already moved the file.
    if (m_seekGeneration.load() != m_videoGeneration)
        return false;
    m_lastVideoTime = 0;
    return m_fileSource->seekTo(earlier);
}

void ZTDemuxerSource::dropHeldPictures()
{
    m_candidate.reset();
    m_lookahead.reset();
}

void ZTDemuxerSource::beginAudioSeek()
{
    m_audioTarget = m_seekTarget.load();
    m_audioDropping = true;
}

ZTVideoFrame *ZTDemuxerSource::nextVideoFrame()
{
    if (!context(ZTMediaKind::Video))
        return nullptr;
    if (m_useCache && m_cache)
        return m_cache->pop();
    return decodeVideoFrame();
}

ZTAudioFrame *ZTDemuxerSource::nextAudioFrame()
{
    AVCodecContext *decoder = context(ZTMediaKind::Audio);
    if (!decoder)
        return nullptr;
    const int stream = m_fileSource->audioStream();
    const AVRational *timeBase = m_fileSource->streamTimeBase(stream);
    const int num = timeBase ? timeBase->num : 0;
    const int den = timeBase ? timeBase->den : 0;
    for (;;) {
        AVFrame *frame = receive(decoder, ZTMediaKind::Audio);
        if (!frame)
            return nullptr;
        if (frame->pts != AV_NOPTS_VALUE) {
            frame->pts -= m_fileSource->originTicks(stream);
            m_lastAudioTime = frame->pts;
        } else {
            int64_t time = 0;
            if (m_audioTimeFromSeek) {
                time = toTimeBase(m_seekTarget, num, den);
                m_audioTimeFromSeek = false;
            } else {
                time = estimateAudioTime(m_lastAudioTime, num, den, frame->nb_samples, frame->sample_rate);
            }
            frame->pts = time;
            m_lastAudioTime = time;
        }
        auto block = ZTRef<ZTAudioFrame>::adopt(new ZTAudioFrame(frame, timeBase));
        if (!m_audioDropping)
            return block.take();
        // After a seek the sound starts where the picture does.
        if (block->endTime() <= m_audioTarget)
            continue;
        m_audioDropping = false;
        if (ZTAudioFrame *kept = block->cutBefore(m_audioTarget))
            return kept;
    }
}

ZTSubtitleFrame *ZTDemuxerSource::nextSubtitleFrame()
{
    for (;;) {
        AVPacket *packet = m_fileSource->nextSubtitlePacket();
        if (!packet)
            return nullptr;
        if (!m_subtitleDecoder) {
            m_subtitleDecoder = ZTRef<ZTVOBSubDecoder>::adopt(new ZTVOBSubDecoder(m_fileSource->hasSubtitlePalette()));
            if (const uint32_t *palette = m_fileSource->subtitlePalette())
                m_subtitleDecoder->setPalette(palette);
            if (const AVRational *timeBase = m_fileSource->streamTimeBase(m_fileSource->subtitleStream()))
                m_subtitleDecoder->setTimeBase(timeBase->num, timeBase->den);
        }
        if (ZTIOSource::isFlushMarker(packet))
            continue;
        const ZTAVPacketPtr owned(packet);
        m_subtitleDecoder->decodePacket(packet);
        return m_subtitleDecoder->completedFrame();
    }
}

// ---- seeking and cache mode -----------------------------------------------

bool ZTDemuxerSource::seekTo(int64_t timeUs)
{
    if (!m_videoTimesValid && timeUs != 0)
        return false;
    ZTAutoLock lock(m_seekLock.get());
    m_lastVideoTime = 0;
    ZTDecoderCache *cache = m_useCache ? m_cache.get() : nullptr;
    if (cache)
        cache->prepareForSeek();
    m_seekTarget = timeUs;
    m_seekGeneration.fetch_add(1);
    const bool sought = m_fileSource->seekTo(timeUs);
    // A seek that failed may still have rewound (a stream without time
    // stamps): nothing is to be dropped then.
    if (!sought)
        m_seekTarget = 0;
    if (!sought && cache)
        cache->setAccepting(true);
    m_lastAudioTime = 0;
    return sought;
}

void ZTDemuxerSource::stopCache()
{
    if (!m_cache)
        return;
    m_cache->setAccepting(false);
    m_cache->setStop(true);
    // Releasing the last reference waits for the cache's thread.
    m_cache.reset();
}

void ZTDemuxerSource::setUseDecoderCache(bool on)
{
    m_useCache = on;
    // A cache left running with cache mode off would decode on the same
    // decoder as the caller's thread.
    stopCache();
    if (on)
        m_cache = ZTRef<ZTDecoderCache>::adopt(new ZTDecoderCache(this));
}

// ---- queries --------------------------------------------------------------

int64_t ZTDemuxerSource::duration()
{
    return m_fileSource->duration();
}

ZTMetadata *ZTDemuxerSource::metadata()
{
    return m_fileSource->metadata();
}

int ZTDemuxerSource::subtitleCodecId()
{
    AVCodecContext *subtitle = context(ZTMediaKind::Subtitle);
    return subtitle ? subtitle->codec_id : 0;
}

int ZTDemuxerSource::audioCodec()
{
    AVCodecContext *audio = context(ZTMediaKind::Audio);
    return audio ? codecForAVCodecId(audio->codec_id) : NoAudioCodec;
}

int ZTDemuxerSource::videoCodec()
{
    AVCodecContext *video = context(ZTMediaKind::Video);
    return video ? codecForAVCodecId(video->codec_id) : NoVideoCodec;
}

bool ZTDemuxerSource::videoIsStillCover()
{
    return m_fileSource->isStillCover(m_fileSource->videoStream());
}

const char *ZTDemuxerSource::uncataloguedCodecName(int kind)
{
    if (kind != ZTMediaKind::Video && kind != ZTMediaKind::Audio)
        return nullptr;
    const AVCodecContext *decoder = context(kind);
    if (!decoder)
        return nullptr;
    const int number = codecForAVCodecId(decoder->codec_id);
    return avCodecIdForCodec(number) == decoder->codec_id ? nullptr : avcodec_get_name(decoder->codec_id);
}

bool ZTDemuxerSource::hasSubtitleStream()
{
    // Stream 0 is a subtitle stream too (a subtitle file opened on its own).
    return m_fileSource->subtitleStream() >= 0;
}

const char *ZTDemuxerSource::sourcePath()
{
    return m_fileSource->path();
}

ZTIOSource *ZTDemuxerSource::ioSource()
{
    return m_fileSource.get();
}

AVBufferRef *ZTDemuxerSource::videoHardwareDevice()
{
    AVCodecContext *video = context(ZTMediaKind::Video);
    return video ? video->hw_device_ctx : nullptr;
}

ZTBufferSrcParameter *ZTDemuxerSource::bufferSourceParameter(int streamIndex)
{
    AVCodecContext *decoder = nullptr;
    if (streamIndex == -1 || streamIndex == m_fileSource->videoStream())
        decoder = context(ZTMediaKind::Video);
    else if (streamIndex == m_fileSource->audioStream())
        decoder = context(ZTMediaKind::Audio);
    if (!decoder)
        return nullptr;
    auto *parameter = new ZTBufferSrcParameter();
    parameter->setHardwareDevice(decoder->hw_device_ctx);
    return parameter;
}

ZTAudioDescription *ZTDemuxerSource::audioDescription()
{
    AVCodecContext *audio = context(ZTMediaKind::Audio);
    return audio ? new ZTAudioDescription(audio) : nullptr;
}

ZTVideoDescription *ZTDemuxerSource::videoDescription()
{
    AVCodecContext *video = context(ZTMediaKind::Video);
    return video ? new ZTVideoDescription(video) : nullptr;
}

bool ZTDemuxerSource::hasVideoDecoder()
{
    return context(ZTMediaKind::Video) != nullptr;
}

bool ZTDemuxerSource::hasAudioDecoder()
{
    return context(ZTMediaKind::Audio) != nullptr;
}

bool ZTDemuxerSource::isEndOfStream(int kind)
{
    int stream = 0;
    if (kind == ZTMediaKind::Video)
        stream = m_fileSource->videoStream();
    else if (kind == ZTMediaKind::Audio)
        stream = m_fileSource->audioStream();
    else if (kind == ZTMediaKind::Subtitle)
        stream = m_fileSource->subtitleStream();
    return m_fileSource->isStreamAtEnd(stream);
}

float ZTDemuxerSource::frameRate()
{
    const int num = frameRateNum();
    const int den = frameRateDen();
    if (num == 0 || den == 0)
        return 0.0f;
    return static_cast<float>(num) / static_cast<float>(den);
}

int ZTDemuxerSource::frameRateNum()
{
    return m_fileSource->frameRateNum();
}

int ZTDemuxerSource::frameRateDen()
{
    return m_fileSource->frameRateDen();
}

const char *ZTDemuxerSource::formatName()
{
    return m_fileSource->formatName();
}

int64_t ZTDemuxerSource::startTime(int kind)
{
    const int stream = kind == ZTMediaKind::Audio ? m_fileSource->audioStream() : m_fileSource->videoStream();
    return m_fileSource->streamStartOnTimeLine(stream);
}
