#include "ZTThumbnailExtractor.h"

#include "ZTRef.h"
#include "ZTThumbnail.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

namespace {
const AVRational Microseconds{1, 1000000};
// Without an index, a backward seek that lands after the wanted key frame
// is retried this much earlier each time (seconds), then from the start.
const int64_t RetrySteps[] = {0, 1, 4, 16, 64};
// Pictures are never taller than this many times their width (a broken
// aspect must not ask for a huge picture).
const int MaxHeightPerWidth = 4;

using AlignedBuffer = std::unique_ptr<uint8_t, ZTAVMemoryDeleter>;

int64_t orderOf(const AVPacket *packet)
{
    return packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
}

int64_t presentationOf(const AVPacket *packet)
{
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}
}

struct ZTThumbnailExtractor::Scan {
    // The latest key frame at or before the time.
    ZTAVPacketPtr candidate;
    // The first key frame after the time.
    ZTAVPacketPtr firstAfter;
};

ZTThumbnailExtractor::ZTThumbnailExtractor(const char *path, int width, int64_t cacheBytes,
                                           const std::atomic<bool> *interrupt)
    : m_path(path ? path : ""),
      m_width(std::max(1, width)),
      m_interrupt(interrupt),
      m_videoStream(-1),
      m_audioStream(-1),
      m_timeBase{1, 1000000},
      m_duration(0),
      m_origin(0),
      m_pictureWidth(0),
      m_pictureHeight(0),
      m_indexBegun(false),
      m_indexStartTicks(0),
      m_indexEndTicks(0),
      m_cache(cacheBytes),
      m_decodedPictures(0)
{
}

ZTThumbnailExtractor::~ZTThumbnailExtractor()
{
    m_cache.clear();
    m_indexFormat.reset();
    m_format.reset();
}

int ZTThumbnailExtractor::interruptCallback(void *opaque)
{
    const auto *self = static_cast<const ZTThumbnailExtractor *>(opaque);
    return self->m_interrupt && self->m_interrupt->load() ? 1 : 0;
}

ZTAVInputFormatContextPtr ZTThumbnailExtractor::openContainer(int *result)
{
    AVFormatContext *context = avformat_alloc_context();
    if (!context) {
        *result = AVERROR(ENOMEM);
        return nullptr;
    }
    // A stop must not wait for a slow read to finish.
    context->interrupt_callback.callback = &ZTThumbnailExtractor::interruptCallback;
    context->interrupt_callback.opaque = this;
    // avformat_open_input frees the context when it fails.
    *result = avformat_open_input(&context, m_path.c_str(), nullptr, nullptr);
    if (*result < 0)
        return nullptr;
    ZTAVInputFormatContextPtr opened(context);
    const int info = avformat_find_stream_info(context, nullptr);
    if (info < 0)
        fprintf(stderr, "thumbnails: no stream information in %s (%d)\n", m_path.c_str(), info);
    *result = 0;
    return opened;
}

int ZTThumbnailExtractor::open()
{
    if (m_format)
        return 0;
    int result = 0;
    m_format = openContainer(&result);
    if (!m_format)
        return result;
    chooseStreams();
    m_duration = m_format->duration != AV_NOPTS_VALUE ? std::max<int64_t>(0, m_format->duration) : 0;
    if (m_videoStream >= 0 && openDecoder() < 0) {
        fprintf(stderr, "thumbnails: cannot decode the video of %s\n", m_path.c_str());
        m_videoStream = -1;
    }
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        m_format->streams[i]->discard = static_cast<int>(i) == m_videoStream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    if (m_videoStream >= 0) {
        const AVStream *stream = m_format->streams[m_videoStream];
        m_orientation = ZTDisplayOrientation::ofStream(stream);
        displaySize(stream->codecpar->width, stream->codecpar->height,
                    av_guess_sample_aspect_ratio(m_format.get(), const_cast<AVStream *>(stream), nullptr),
                    m_orientation, m_width, &m_pictureWidth, &m_pictureHeight);
    }
    return 0;
}

void ZTThumbnailExtractor::chooseStreams()
{
    // The streams the player picks; a cover picture is no video to preview.
    m_videoStream = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_videoStream >= 0 && (m_format->streams[m_videoStream]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        m_videoStream = -1;
        for (unsigned i = 0; i < m_format->nb_streams; ++i) {
            const AVStream *stream = m_format->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
                && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                m_videoStream = static_cast<int>(i);
                break;
            }
        }
    }
    m_audioStream = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);

    // Time 0 is where the earliest of those streams starts.
    int64_t origin = std::numeric_limits<int64_t>::max();
    for (const int index : {m_videoStream, m_audioStream}) {
        if (index < 0)
            continue;
        const AVStream *stream = m_format->streams[index];
        if (stream->start_time != AV_NOPTS_VALUE)
            origin = std::min(origin, av_rescale_q(stream->start_time, stream->time_base, Microseconds));
    }
    if (origin == std::numeric_limits<int64_t>::max())
        origin = m_format->start_time != AV_NOPTS_VALUE ? m_format->start_time : 0;
    m_origin = origin;
    if (m_videoStream >= 0)
        m_timeBase = m_format->streams[m_videoStream]->time_base;
}

int ZTThumbnailExtractor::openDecoder()
{
    const AVStream *stream = m_format->streams[m_videoStream];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return -1;
    ZTAVCodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return -1;
    context->pkt_timebase = stream->time_base;
    // One picture at a time: frame threads would only hold it back, and a
    // single thread keeps the preview from competing with playback.
    context->thread_count = 1;
    context->skip_frame = AVDISCARD_NONKEY;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return -1;
    m_decoder = std::move(context);
    return 0;
}

void ZTThumbnailExtractor::displaySize(int storedWidth, int storedHeight, AVRational sampleAspect,
                                       const ZTDisplayOrientation &orientation, int width, int *outWidth,
                                       int *outHeight)
{
    double shownWidth = storedWidth;
    if (sampleAspect.num > 0 && sampleAspect.den > 0)
        shownWidth = storedWidth * av_q2d(sampleAspect);
    double shownHeight = storedHeight;
    if (orientation.rotation() == 90 || orientation.rotation() == 270)
        std::swap(shownWidth, shownHeight);
    *outWidth = width;
    long height = shownWidth > 0 && shownHeight > 0 ? std::lround(width * shownHeight / shownWidth) : width;
    *outHeight = static_cast<int>(std::clamp<long>(height, 1, static_cast<long>(width) * MaxHeightPerWidth));
}

int64_t ZTThumbnailExtractor::ticksOf(int64_t timeUs) const
{
    // Down: a time just before a key frame must not round onto it.
    return av_rescale_q_rnd(timeUs + m_origin, Microseconds, m_timeBase, AV_ROUND_DOWN);
}

int64_t ZTThumbnailExtractor::microsecondsOf(int64_t ticks) const
{
    return av_rescale_q(ticks, m_timeBase, Microseconds) - m_origin;
}

// ---- pictures ---------------------------------------------------------------

ZTThumbnail *ZTThumbnailExtractor::thumbnailAt(int64_t timeUs)
{
    if (!m_format || m_videoStream < 0)
        return nullptr;
    const int64_t ticks = ticksOf(std::max<int64_t>(0, timeUs));
    int position = -1;
    if (m_index.covers(ticks)) {
        position = m_index.lastAtOrBefore(ticks);
        // The key frame to show (the first one for a time before it) is
        // known: no reading at all when its picture is held.
        const int shown = std::max(position, 0);
        if (shown < m_index.size() && m_index.at(shown).pts != ZTKeyFrameIndex::UnknownTime) {
            if (ZTThumbnail *held = m_cache.find(m_index.at(shown).pts))
                return held;
        }
    }
    ZTAVPacketPtr key = locateKeyFrame(ticks, position);
    if (!key)
        return nullptr;
    const int64_t keyTime = presentationOf(key.get());
    if (keyTime != AV_NOPTS_VALUE) {
        if (ZTThumbnail *held = m_cache.find(keyTime))
            return held;
    }
    ZTAVFramePtr frame(decode(key.get()));
    if (!frame)
        return nullptr;
    ++m_decodedPictures;
    const int64_t shownTicks = keyTime != AV_NOPTS_VALUE ? keyTime : frame->best_effort_timestamp;
    ZTThumbnail *made = picture(frame.get(), shownTicks != AV_NOPTS_VALUE ? microsecondsOf(shownTicks) : 0);
    if (made && keyTime != AV_NOPTS_VALUE)
        m_cache.insert(keyTime, made);
    return made;
}

ZTAVPacketPtr ZTThumbnailExtractor::locateKeyFrame(int64_t ticks, int indexPosition)
{
    const bool indexed = m_index.covers(ticks) && m_index.size() > 0;
    // The key frame the index names: reading may stop once it is read.
    // Copied: its presentation time may be learnt meanwhile.
    ZTKeyFrameIndex::Entry wanted{};
    const bool hasWanted = indexed && indexPosition >= 0;
    if (hasWanted)
        wanted = m_index.at(indexPosition);
    const int64_t second = ticksPerSecond();
    const int retries = static_cast<int>(sizeof RetrySteps / sizeof RetrySteps[0]);
    // A seek may land after the key frame (a container without an index
    // seeks by searching): each attempt starts earlier, the last one at the
    // start of the file.
    for (int attempt = 0;; ++attempt) {
        if (m_interrupt && m_interrupt->load())
            return nullptr;
        const int seekPosition = indexPosition - attempt;
        int64_t target = startTicks() - second;
        if (indexed && seekPosition >= 0 && attempt < retries)
            target = m_index.at(seekPosition).seekTime;
        else if (!indexed && attempt < retries)
            target = ticks - RetrySteps[attempt] * second;
        // From the first key frame on, a key frame after the time is the
        // one to show: the time lies before every key frame. (Decoding
        // times start before the first presentation time, but by less than
        // a second.)
        bool fromStart = target <= startTicks() - second || (indexed && seekPosition == 0);
        if (!seekTo(target)) {
            if (!seekToStart())
                return nullptr;
            fromStart = true;
        }
        Scan found;
        scan(ticks, hasWanted ? &wanted : nullptr, fromStart, found);
        if (found.candidate)
            return std::move(found.candidate);
        if (fromStart)
            return std::move(found.firstAfter);
    }
}

bool ZTThumbnailExtractor::seekTo(int64_t ticks)
{
    return av_seek_frame(m_format.get(), m_videoStream, ticks, AVSEEK_FLAG_BACKWARD) >= 0;
}

int64_t ZTThumbnailExtractor::ticksPerSecond() const
{
    return std::max<int64_t>(1, av_rescale_q(1000000, Microseconds, m_timeBase));
}

int64_t ZTThumbnailExtractor::startTicks() const
{
    const AVStream *stream = m_format->streams[m_videoStream];
    return stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
}

bool ZTThumbnailExtractor::seekToStart()
{
    // Well before the first time stamp: a container that seeks by searching
    // lands on its first packet.
    if (seekTo(startTicks() - ticksPerSecond()))
        return true;
    return av_seek_frame(m_format.get(), -1, 0, AVSEEK_FLAG_BYTE) >= 0;
}

void ZTThumbnailExtractor::scan(int64_t ticks, const ZTKeyFrameIndex::Entry *expected, bool fromStart, Scan &found)
{
    ZTAVPacketPtr packet(av_packet_alloc());
    while (packet && !(m_interrupt && m_interrupt->load()) && av_read_frame(m_format.get(), packet.get()) >= 0) {
        if (packet->stream_index != m_videoStream) {
            av_packet_unref(packet.get());
            continue;
        }
        const int64_t order = orderOf(packet.get());
        if (packet->flags & AV_PKT_FLAG_KEY) {
            const int64_t pts = presentationOf(packet.get());
            if (packet->dts != AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE)
                m_index.learnPts(packet->dts, packet->pts);
            const bool isExpected = expected
                                    && (order == expected->seekTime
                                        || (expected->pts != ZTKeyFrameIndex::UnknownTime && pts == expected->pts));
            if (pts == AV_NOPTS_VALUE || pts <= ticks) {
                found.candidate = std::move(packet);
                // The index lists no key frame between this one and the time.
                if (isExpected)
                    return;
                packet.reset(av_packet_alloc());
                continue;
            }
            if (!found.firstAfter) {
                found.firstAfter = std::move(packet);
                // Read from the start: the time lies before the first key frame.
                if (fromStart && !found.candidate)
                    return;
                packet.reset(av_packet_alloc());
                continue;
            }
        }
        av_packet_unref(packet.get());
        // Every later key frame is presented after this decoding time. From
        // the start, the first key frame is wanted whatever its time.
        if (order != AV_NOPTS_VALUE && order > ticks && (!fromStart || found.firstAfter))
            return;
    }
}

AVFrame *ZTThumbnailExtractor::decode(const AVPacket *packet)
{
    AVFrame *frame = decodeOnce(packet);
    if (frame)
        return frame;
    // Some key frames (an I picture without a recovery point) are not key
    // to the decoder's skip setting: decode this one in full.
    m_decoder->skip_frame = AVDISCARD_DEFAULT;
    frame = decodeOnce(packet);
    m_decoder->skip_frame = AVDISCARD_NONKEY;
    return frame;
}

AVFrame *ZTThumbnailExtractor::decodeOnce(const AVPacket *packet)
{
    AVCodecContext *context = m_decoder.get();
    avcodec_flush_buffers(context);
    if (avcodec_send_packet(context, packet) < 0)
        return nullptr;
    // Drain: a decoder that reorders would otherwise hold the picture back.
    avcodec_send_packet(context, nullptr);
    ZTAVFramePtr frame(av_frame_alloc());
    if (!frame || avcodec_receive_frame(context, frame.get()) < 0)
        return nullptr;
    return frame.release();
}

ZTThumbnail *ZTThumbnailExtractor::picture(const AVFrame *frame, int64_t pictureTimeUs)
{
    if (frame->width <= 0 || frame->height <= 0)
        return nullptr;
    AVStream *stream = m_format->streams[m_videoStream];
    int uprightWidth = 0;
    int uprightHeight = 0;
    const AVRational sampleAspect = av_guess_sample_aspect_ratio(m_format.get(), stream, const_cast<AVFrame *>(frame));
    displaySize(frame->width, frame->height, sampleAspect, m_orientation, m_width, &uprightWidth, &uprightHeight);
    const bool sideways = m_orientation.rotation() == 90 || m_orientation.rotation() == 270;
    const int scaledWidth = sideways ? uprightHeight : uprightWidth;
    const int scaledHeight = sideways ? uprightWidth : uprightHeight;

    const auto format = static_cast<AVPixelFormat>(frame->format);
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame->width, frame->height, format, scaledWidth,
                                        scaledHeight, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!m_scaler)
        return nullptr;
    // The picture's own matrix and range, as ffmpeg's scale filter reads them.
    sws_setColorspaceDetails(m_scaler.get(), sws_getCoefficients(frame->colorspace),
                             frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                             1 << 16, 1 << 16);
    const int stride = FFALIGN(scaledWidth * 4, 64);
    AlignedBuffer scaled(static_cast<uint8_t *>(av_malloc(static_cast<size_t>(stride) * scaledHeight)));
    if (!scaled)
        return nullptr;
    uint8_t *planes[4] = {scaled.get(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    if (sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return nullptr;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels =
        ZTThumbnail::turned(scaled.get(), scaledWidth, scaledHeight, stride, m_orientation, &width, &height);
    return new ZTThumbnail(width, height, std::move(pixels), pictureTimeUs);
}

// ---- the key-frame index ----------------------------------------------------

void ZTThumbnailExtractor::beginIndex()
{
    if (m_indexBegun || !m_format || m_videoStream < 0)
        return;
    m_indexBegun = true;
    if (takeContainerIndex())
        return;
    int result = 0;
    m_indexFormat = openContainer(&result);
    if (!m_indexFormat)
        return;
    // The same file probes to the same streams; anything else is not ours to index.
    const AVStream *ours = m_format->streams[m_videoStream];
    if (m_indexFormat->nb_streams != m_format->nb_streams
        || m_indexFormat->streams[m_videoStream]->codecpar->codec_id != ours->codecpar->codec_id) {
        m_indexFormat.reset();
        return;
    }
    for (unsigned i = 0; i < m_indexFormat->nb_streams; ++i)
        m_indexFormat->streams[i]->discard = static_cast<int>(i) == m_videoStream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    m_indexStartTicks = ticksOf(0);
    m_indexEndTicks = ticksOf(m_duration);
}

bool ZTThumbnailExtractor::takeContainerIndex()
{
    // A container that lists every frame of the stream (MP4, MOV) already
    // holds the whole index; its times are decoding times, so presentation
    // times are learnt as the key frames are read.
    AVStream *stream = m_format->streams[m_videoStream];
    const int count = avformat_index_get_entries_count(stream);
    if (count <= 0 || stream->nb_frames <= 0 || count < stream->nb_frames)
        return false;
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry *entry = avformat_index_get_entry(stream, i);
        if (entry && (entry->flags & AVINDEX_KEYFRAME) && !(entry->flags & AVINDEX_DISCARD_FRAME))
            m_index.add(entry->timestamp, ZTKeyFrameIndex::UnknownTime);
    }
    if (m_index.size() == 0)
        return false;
    m_index.setComplete();
    return true;
}

bool ZTThumbnailExtractor::continueIndex(int budgetMs)
{
    if (!m_indexFormat)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    ZTAVPacketPtr packet(av_packet_alloc());
    if (!packet)
        return false;
    while (!(m_interrupt && m_interrupt->load())) {
        if (av_read_frame(m_indexFormat.get(), packet.get()) < 0) {
            // The end, or a file that cannot be read further: what was read
            // is all there is.
            m_index.setComplete();
            m_indexFormat.reset();
            return false;
        }
        if (packet->stream_index == m_videoStream) {
            const int64_t order = orderOf(packet.get());
            // A backward seek to the decoding time lands at or before the key
            // frame in every container; its presentation time is later.
            if ((packet->flags & AV_PKT_FLAG_KEY) && order != AV_NOPTS_VALUE)
                m_index.add(order, packet->pts != AV_NOPTS_VALUE ? packet->pts : ZTKeyFrameIndex::UnknownTime);
            if (order != AV_NOPTS_VALUE)
                m_index.setCoveredUntil(order);
        }
        av_packet_unref(packet.get());
        if (std::chrono::steady_clock::now() >= deadline)
            return true;
    }
    return true;
}

double ZTThumbnailExtractor::indexProgress() const
{
    if (m_index.isComplete())
        return 1.0;
    if (!m_indexFormat)
        return 0.0;
    if (m_indexEndTicks > m_indexStartTicks) {
        if (m_index.coveredUntil() == ZTKeyFrameIndex::UnknownTime)
            return 0.0;
        const double share = static_cast<double>(m_index.coveredUntil() - m_indexStartTicks)
                             / static_cast<double>(m_indexEndTicks - m_indexStartTicks);
        return std::clamp(share, 0.0, 1.0);
    }
    const int64_t size = m_indexFormat->pb ? avio_size(m_indexFormat->pb) : 0;
    if (size <= 0)
        return 0.0;
    return std::clamp(static_cast<double>(avio_tell(m_indexFormat->pb)) / static_cast<double>(size), 0.0, 1.0);
}
