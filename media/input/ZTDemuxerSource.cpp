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
#include "ZTTime.h"
#include "ZTVOBSubDecoder.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
}

namespace {
const int VideoKind = ZTIOSource::VideoKind;
const int AudioKind = ZTIOSource::AudioKind;
const int SubtitleKind = ZTIOSource::SubtitleKind;
const int NoVideoCodec = 101;
const int NoAudioCodec = 1;
const int NoPacket = -1;

// Seek target (µs) in a stream time base, truncating at each step.
int64_t toTimeBase(int64_t timeUs, int num, int den)
{
    if (num == 0)
        return 0;
    return static_cast<int64_t>(static_cast<__int128>(timeUs) * den / num / ZTTime::UnitsPerSecond);
}
}

ZTDemuxerSource::ZTDemuxerSource(const char *path)
    : m_fileSource(new ZTFileIOSource(path)),
      m_cache(nullptr),
      m_useCache(false),
      m_lastVideoTime(0),
      m_waitForKeyFrame(false),
      m_videoTimesValid(true),
      m_lastAudioTime(0),
      m_seekTarget(0),
      m_audioTimeFromSeek(false),
      m_contexts{nullptr, nullptr, nullptr},
      m_setAsideLock(new ZTCriticalSection),
      m_subtitleDecoder(nullptr)
{
}

ZTDemuxerSource::~ZTDemuxerSource()
{
    stopCache();
    if (m_subtitleDecoder)
        m_subtitleDecoder->release();
    for (auto &slot : m_contexts) {
        AVCodecContext *context = slot.exchange(nullptr);
        avcodec_free_context(&context);
    }
    for (AVCodecContext *context : m_setAside)
        avcodec_free_context(&context);
    m_setAsideLock->release();
    m_fileSource->release();
}

// ---- opening and switching ------------------------------------------------

int ZTDemuxerSource::open(int allowHardware)
{
    const int result = m_fileSource->open(allowHardware);
    if (result < 0)
        return result;
    openDecoder(VideoKind);
    openDecoder(AudioKind);
    openDecoder(SubtitleKind);
    if (context(VideoKind) || context(AudioKind) || context(SubtitleKind))
        return 0;
    return -1;
}

int ZTDemuxerSource::openDecoder(int kind)
{
    AVCodecContext *created = nullptr;
    const AVCodec *decoder = nullptr;
    switch (kind) {
    case VideoKind:
        created = m_fileSource->createVideoContext();
        decoder = m_fileSource->videoDecoder();
        break;
    case AudioKind:
        created = m_fileSource->createAudioContext();
        decoder = m_fileSource->audioDecoder();
        break;
    default:
        created = m_fileSource->createSubtitleContext();
        decoder = m_fileSource->subtitleDecoder();
        break;
    }
    int result = -1;
    if (created) {
        result = avcodec_open2(created, decoder, nullptr);
        if (result < 0)
            fprintf(stderr, "Failed to open codec %d\n", kind);
    }
    // The old context is only set aside: a decode may still be running with it.
    AVCodecContext *old = m_contexts[kind].exchange(created);
    if (old) {
        ZTAutoLock lock(m_setAsideLock);
        m_setAside.push_back(old);
    }
    return result;
}

int ZTDemuxerSource::selectStream(int kind, int streamIndex)
{
    switch (kind) {
    case VideoKind:
        m_fileSource->setVideoStream(streamIndex);
        break;
    case AudioKind:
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
    return selectStream(VideoKind, streamIndex);
}

int ZTDemuxerSource::selectAudioStream(int streamIndex)
{
    return selectStream(AudioKind, streamIndex);
}

int ZTDemuxerSource::selectSubtitleStream(int streamIndex)
{
    return selectStream(SubtitleKind, streamIndex);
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
        packet = kind == VideoKind ? m_fileSource->nextVideoPacket() : m_fileSource->nextAudioPacket();
        if (!packet || !ZTIOSource::isFlushMarker(packet))
            break;
        if (flushed)
            continue;
        flushed = true;
        if (AVCodecContext *current = context(kind))
            avcodec_flush_buffers(current);
        if (kind == VideoKind) {
            m_waitForKeyFrame = true;
            if (m_useCache && m_cache)
                m_cache->setAccepting(true);
        }
    }
    if (!packet)
        return false;
    AVCodecContext *current = context(kind);
    *sendResult = current ? avcodec_send_packet(current, packet) : AVERROR(EINVAL);
    av_packet_free(&packet);
    if (kind == AudioKind && flushed)
        m_audioTimeFromSeek = true;
    return true;
}

int ZTDemuxerSource::sendPacket(int kind)
{
    if (kind != VideoKind && kind != AudioKind)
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
    if (kind == VideoKind && frame->format == m_fileSource->hardwarePixelFormat()) {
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

ZTVideoFrame *ZTDemuxerSource::decodeVideoFrame()
{
    AVCodecContext *decoder = context(VideoKind);
    ZTAVFramePtr picture;
    for (;;) {
        picture.reset(receive(decoder, VideoKind));
        if (!picture)
            return nullptr;
        if (!m_waitForKeyFrame || picture->key_frame)
            break;
    }
    m_waitForKeyFrame = false;
    const AVRational *timeBase = m_fileSource->streamTimeBase(m_fileSource->videoStream());
    int64_t time = 0;
    if (picture->pts != AV_NOPTS_VALUE) {
        time = picture->pts;
        m_videoTimesValid = true;
    } else if (picture->pkt_dts != AV_NOPTS_VALUE) {
        time = picture->pkt_dts;
        m_videoTimesValid = true;
    } else {
        // Without audio to follow, such a stream can only be rewound to 0.
        if (!context(AudioKind))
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

ZTVideoFrame *ZTDemuxerSource::nextVideoFrame()
{
    if (!context(VideoKind))
        return nullptr;
    if (m_useCache && m_cache)
        return m_cache->pop();
    return decodeVideoFrame();
}

ZTAudioFrame *ZTDemuxerSource::nextAudioFrame()
{
    AVCodecContext *decoder = context(AudioKind);
    if (!decoder)
        return nullptr;
    const AVRational *timeBase = m_fileSource->streamTimeBase(m_fileSource->audioStream());
    const int num = timeBase ? timeBase->num : 0;
    const int den = timeBase ? timeBase->den : 0;
    AVFrame *frame = receive(decoder, AudioKind);
    if (!frame)
        return nullptr;
    if (frame->pts != AV_NOPTS_VALUE) {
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
    return new ZTAudioFrame(frame, timeBase);
}

ZTSubtitleFrame *ZTDemuxerSource::nextSubtitleFrame()
{
    for (;;) {
        AVPacket *packet = m_fileSource->nextSubtitlePacket();
        if (!packet)
            return nullptr;
        if (!m_subtitleDecoder) {
            m_subtitleDecoder = new ZTVOBSubDecoder(m_fileSource->hasSubtitlePalette());
            if (const uint32_t *palette = m_fileSource->subtitlePalette())
                m_subtitleDecoder->setPalette(palette);
            if (const AVRational *timeBase = m_fileSource->streamTimeBase(m_fileSource->subtitleStream()))
                m_subtitleDecoder->setTimeBase(timeBase->num, timeBase->den);
        }
        if (ZTIOSource::isFlushMarker(packet))
            continue;
        m_subtitleDecoder->decodePacket(packet);
        av_packet_free(&packet);
        return m_subtitleDecoder->completedFrame();
    }
}

// ---- seeking and cache mode -----------------------------------------------

bool ZTDemuxerSource::seekTo(int64_t timeUs)
{
    if (!m_videoTimesValid && timeUs != 0)
        return false;
    m_lastVideoTime = 0;
    ZTDecoderCache *cache = m_useCache ? m_cache : nullptr;
    if (cache)
        cache->prepareForSeek();
    m_seekTarget = timeUs;
    const bool sought = m_fileSource->seekTo(timeUs);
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
    m_cache->release();
    m_cache = nullptr;
}

void ZTDemuxerSource::setUseDecoderCache(bool on)
{
    m_useCache = on;
    // A cache left running with cache mode off would decode on the same
    // decoder as the caller's thread.
    stopCache();
    if (on)
        m_cache = new ZTDecoderCache(this);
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
    AVCodecContext *subtitle = context(SubtitleKind);
    return subtitle ? subtitle->codec_id : 0;
}

int ZTDemuxerSource::audioCodec()
{
    AVCodecContext *audio = context(AudioKind);
    return audio ? codecForAVCodecId(audio->codec_id) : NoAudioCodec;
}

int ZTDemuxerSource::videoCodec()
{
    AVCodecContext *video = context(VideoKind);
    return video ? codecForAVCodecId(video->codec_id) : NoVideoCodec;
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
    return m_fileSource;
}

AVBufferRef *ZTDemuxerSource::videoHardwareDevice()
{
    AVCodecContext *video = context(VideoKind);
    return video ? video->hw_device_ctx : nullptr;
}

ZTBufferSrcParameter *ZTDemuxerSource::bufferSourceParameter(int streamIndex)
{
    AVCodecContext *decoder = nullptr;
    if (streamIndex == -1 || streamIndex == m_fileSource->videoStream())
        decoder = context(VideoKind);
    else if (streamIndex == m_fileSource->audioStream())
        decoder = context(AudioKind);
    if (!decoder)
        return nullptr;
    auto *parameter = new ZTBufferSrcParameter();
    parameter->setHardwareDevice(decoder->hw_device_ctx);
    return parameter;
}

ZTAudioDescription *ZTDemuxerSource::audioDescription()
{
    AVCodecContext *audio = context(AudioKind);
    return audio ? new ZTAudioDescription(audio) : nullptr;
}

ZTVideoDescription *ZTDemuxerSource::videoDescription()
{
    AVCodecContext *video = context(VideoKind);
    return video ? new ZTVideoDescription(video) : nullptr;
}

bool ZTDemuxerSource::hasVideoDecoder()
{
    return context(VideoKind) != nullptr;
}

bool ZTDemuxerSource::hasAudioDecoder()
{
    return context(AudioKind) != nullptr;
}

bool ZTDemuxerSource::isEndOfStream(int kind)
{
    int stream = 0;
    if (kind == VideoKind)
        stream = m_fileSource->videoStream();
    else if (kind == AudioKind)
        stream = m_fileSource->audioStream();
    else if (kind == SubtitleKind)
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
    const int stream = kind == AudioKind ? m_fileSource->audioStream() : m_fileSource->videoStream();
    return m_fileSource->streamStartTime(stream);
}
