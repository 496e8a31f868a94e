/*
 * Reads packets from one local file through FFmpeg's container reader and hands each to the reader
 * of its stream. open() probes the file and picks the best stream of each kind. chooseStream keeps
 * the kind's decoder and the container's discard flags in step with that selection.
 * chooseTimeOrigin fixes the origin from which duration, seeking and the stream start helpers
 * measure. readPacket reads under the read lock and queues packets of other streams for their own
 * readers, seekTo repositions under the same lock and restarts the queues, and createContext
 * builds decoder contexts, adding a hardware device when allowed.
 */
#include "ZTFileIOSource.h"

#include "ZTDVDPalette.h"

#include "ZTAutoLock.h"
#include "ZTCriticalSection.h"
#include "ZTMetadata.h"
#include "ZTTime.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/hwcontext.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

namespace {
// Indexed by kind, so its order must follow ZTMediaKind's: each entry maps a kind to the media
// type FFmpeg reports for a stream.
const AVMediaType KindMediaTypes[ZTMediaKind::Count] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE};
// Backward to the key frame at or before the target.
const int SeekFlags = AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_FRAME;

// A format without a descriptor is reported as not hardware.
bool isHardwareFormat(AVPixelFormat format)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL);
}
}

// Counts start at -1, meaning not yet counted, and the origin at zero ticks of a microsecond base,
// so timeOrigin reports 0 until open chooses one; hardware decoding is allowed until open or
// setAllowHardware says otherwise.
ZTFileIOSource::ZTFileIOSource(const char *path)
    : ZTIOSource(path),
      m_readLock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_decoders(),
      m_allowHardware(1),
      m_hardwareDeviceType(AV_HWDEVICE_TYPE_NONE),
      m_streamCounts{-1, -1, -1},
      m_hardwarePixelFormat(AV_PIX_FMT_NONE),
      m_coverDelivered(false),
      m_subtitlePalette(),
      m_originTicks(0),
      m_originTimeBase{1, AV_TIME_BASE}
{
}

ZTFileIOSource::~ZTFileIOSource() = default;

int ZTFileIOSource::open(int allowHardware)
{
    m_allowHardware = allowHardware;
    AVFormatContext *opened = nullptr;
    // When isPathComplete() is false nothing is opened, and the result is FFmpeg's error form of
    // ENAMETOOLONG.
    int result = isPathComplete() ? avformat_open_input(&opened, path(), nullptr, nullptr) : AVERROR(ENAMETOOLONG);
    // On failure FFmpeg leaves opened null, so the held context becomes empty and streamCount
    // reports 0.
    m_formatContext.reset(opened);
    if (result < 0) {
        fputs("open input Error123", stdout);
        // Every kind is deselected, so no earlier selection outlives a failed open.
        for (int kind = 0; kind < ZTMediaKind::Count; ++kind)
            ZTIOSource::selectStream(kind, -1);
        return result;
    }
    // A failed probe is reported but does not stop the open: streams are still chosen from what
    // the header gave, and the negative code is what open returns.
    result = avformat_find_stream_info(m_formatContext.get(), nullptr);
    if (result < 0)
        fputs("find stream Error", stdout);
    // av_find_best_stream also writes the kind's decoder into m_decoders. chooseStream then keeps
    // it when its codec matches the stream, or clears it when the result is negative because no
    // stream of that kind exists.
    for (int kind : {ZTMediaKind::Audio, ZTMediaKind::Video, ZTMediaKind::Subtitle}) {
        const int best = av_find_best_stream(m_formatContext.get(), KindMediaTypes[kind], -1, -1, &m_decoders[kind], 0);
        chooseStream(kind, best);
    }
    // A first origin taken from every selected stream; callers narrow it once the decoders are
    // open.
    chooseTimeOrigin(true, true);
    return result;
}

void ZTFileIOSource::setAllowHardware(bool allow)
{
    // Read at the next context creation; a later open() overwrites it with its own argument.
    m_allowHardware = allow ? 1 : 0;
}

// ---- streams --------------------------------------------------------------

int ZTFileIOSource::streamCount()
{
    // 0 before open or after a failed one, which makes the range checks below reject any index.
    return m_formatContext ? static_cast<int>(m_formatContext->nb_streams) : 0;
}

int ZTFileIOSource::mediaTypeOf(int streamIndex) const
{
    // No range check: callers pass an index already known to be below streamCount.
    return m_formatContext->streams[streamIndex]->codecpar->codec_type;
}

bool ZTFileIOSource::isAttachedPicture(int streamIndex) const
{
    if (!m_formatContext || streamIndex < 0 || static_cast<unsigned>(streamIndex) >= m_formatContext->nb_streams)
        return false;
    return m_formatContext->streams[streamIndex]->disposition & AV_DISPOSITION_ATTACHED_PIC;
}

void ZTFileIOSource::chooseStream(int kind, int streamIndex)
{
    // The unsigned cast pushes negatives past the count too: -5 becomes a huge value and, like an
    // index equal to the count, maps to -1.
    if (static_cast<unsigned>(streamIndex) >= static_cast<unsigned>(streamCount()))
        streamIndex = -1;
    ZTIOSource::selectStream(kind, streamIndex);
    // Discard flags are recomputed from the video, audio and subtitle selections together, so the
    // reader skips what is no longer chosen.
    discardUnselectedStreams();
    // A newly chosen video stream may be a cover image that has not yet yielded its picture.
    if (kind == ZTMediaKind::Video)
        m_coverDelivered = false;
    if (streamIndex < 0) {
        m_decoders[kind] = nullptr;
        return;
    }
    // A switch to a stream of another codec needs that codec's decoder.
    const AVCodecID codec = m_formatContext->streams[streamIndex]->codecpar->codec_id;
    // Keeping the decoder when the codec id matches preserves the one av_find_best_stream picked
    // during open.
    if (!m_decoders[kind] || m_decoders[kind]->id != codec)
        m_decoders[kind] = avcodec_find_decoder(codec);
}

void ZTFileIOSource::discardUnselectedStreams()
{
    // Packets of other streams would only be parsed and freed: the container
    // reader skips them instead.
    for (unsigned i = 0; i < m_formatContext->nb_streams; ++i) {
        const int index = static_cast<int>(i);
        const bool selected = index == videoStream() || index == audioStream() || index == subtitleStream();
        m_formatContext->streams[i]->discard = selected ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
}

void ZTFileIOSource::setVideoStream(int streamIndex)
{
    chooseStream(ZTMediaKind::Video, streamIndex);
}

void ZTFileIOSource::setAudioStream(int streamIndex)
{
    chooseStream(ZTMediaKind::Audio, streamIndex);
}

void ZTFileIOSource::setSubtitleStream(int streamIndex)
{
    chooseStream(ZTMediaKind::Subtitle, streamIndex);
}

void ZTFileIOSource::countStreams()
{
    ZTAutoLock lock(m_readLock.get());
    // A video count of 0 or more means the counts were filled; the lock makes one thread count
    // while the others wait.
    if (m_streamCounts[ZTMediaKind::Video] >= 0)
        return;
    int counts[ZTMediaKind::Count] = {0, 0, 0};
    for (int i = 0; i < streamCount(); ++i) {
        for (int kind = 0; kind < ZTMediaKind::Count; ++kind) {
            if (mediaTypeOf(i) == KindMediaTypes[kind])
                ++counts[kind];
        }
    }
    for (int kind = 0; kind < ZTMediaKind::Count; ++kind)
        m_streamCounts[kind] = counts[kind];
}

int ZTFileIOSource::kindStreamCount(int kind)
{
    countStreams();
    return m_streamCounts[kind];
}

int ZTFileIOSource::kindStreamAt(int kind, int n)
{
    if (static_cast<unsigned>(n) >= static_cast<unsigned>(streamCount()))
        return 0;
    // For streams video, audio, audio, kindStreamAt(Audio, 1) passes the audio at index 1 and
    // returns 2; an n with no matching stream yields 0.
    int seen = 0;
    for (int i = 0; i < streamCount(); ++i) {
        if (mediaTypeOf(i) == KindMediaTypes[kind] && seen++ == n)
            return i;
    }
    return 0;
}

int ZTFileIOSource::kindOrdinal(int kind, int streamIndex)
{
    if (static_cast<unsigned>(streamIndex) >= static_cast<unsigned>(streamCount()))
        return 0;
    // Counts streams of the kind that lie before the index: with video, audio, audio, the audio at
    // index 2 has ordinal 1, the inverse of kindStreamAt for a stream of that kind.
    int before = 0;
    for (int i = 0; i < streamIndex; ++i) {
        if (mediaTypeOf(i) == KindMediaTypes[kind])
            ++before;
    }
    return before;
}

int ZTFileIOSource::audioStreamCount()
{
    return kindStreamCount(ZTMediaKind::Audio);
}

int ZTFileIOSource::videoStreamCount()
{
    return kindStreamCount(ZTMediaKind::Video);
}

int ZTFileIOSource::subtitleStreamCount()
{
    return kindStreamCount(ZTMediaKind::Subtitle);
}

int ZTFileIOSource::videoStreamAt(int n)
{
    return kindStreamAt(ZTMediaKind::Video, n);
}

int ZTFileIOSource::audioStreamAt(int n)
{
    return kindStreamAt(ZTMediaKind::Audio, n);
}

int ZTFileIOSource::subtitleStreamAt(int n)
{
    return kindStreamAt(ZTMediaKind::Subtitle, n);
}

int ZTFileIOSource::videoOrdinal(int streamIndex)
{
    return kindOrdinal(ZTMediaKind::Video, streamIndex);
}

int ZTFileIOSource::audioOrdinal(int streamIndex)
{
    return kindOrdinal(ZTMediaKind::Audio, streamIndex);
}

int ZTFileIOSource::subtitleOrdinal(int streamIndex)
{
    return kindOrdinal(ZTMediaKind::Subtitle, streamIndex);
}

AVCodecParameters *ZTFileIOSource::streamParameters(int streamIndex)
{
    return m_formatContext->streams[streamIndex]->codecpar;
}

AVCodecParameters *ZTFileIOSource::selectedParameters(int kind)
{
    const int stream = selectedStream(kind);
    // Null when the kind has no selected stream or the selection lies beyond the file's streams.
    return stream >= 0 && stream < streamCount() ? streamParameters(stream) : nullptr;
}

AVCodecParameters *ZTFileIOSource::videoParameters()
{
    return selectedParameters(ZTMediaKind::Video);
}

AVCodecParameters *ZTFileIOSource::audioParameters()
{
    return selectedParameters(ZTMediaKind::Audio);
}

AVCodecParameters *ZTFileIOSource::subtitleParameters()
{
    return selectedParameters(ZTMediaKind::Subtitle);
}

const AVCodec *ZTFileIOSource::videoDecoder()
{
    return m_decoders[ZTMediaKind::Video];
}

const AVCodec *ZTFileIOSource::audioDecoder()
{
    return m_decoders[ZTMediaKind::Audio];
}

const AVCodec *ZTFileIOSource::subtitleDecoder()
{
    return m_decoders[ZTMediaKind::Subtitle];
}

const AVRational *ZTFileIOSource::streamTimeBase(int streamIndex)
{
    if (static_cast<unsigned>(streamIndex) >= static_cast<unsigned>(streamCount()))
        return nullptr;
    // Points into the stream, so it stays valid as long as the format context is open.
    return &m_formatContext->streams[streamIndex]->time_base;
}

int64_t ZTFileIOSource::streamStartTime(int streamIndex)
{
    if (static_cast<unsigned>(streamIndex) >= static_cast<unsigned>(streamCount()))
        return 0;
    const int64_t start = m_formatContext->streams[streamIndex]->start_time;
    // Callers subtract it from time stamps; an unknown start is no offset.
    return start == AV_NOPTS_VALUE ? 0 : start;
}

// ---- the file's time line ---------------------------------------------------

void ZTFileIOSource::chooseTimeOrigin(bool video, bool audio)
{
    // Reset first, so a missing context or a file with no usable stream leaves an origin of zero
    // microseconds.
    m_originTicks = 0;
    m_originTimeBase = AVRational{1, AV_TIME_BASE};
    if (!m_formatContext)
        return;
    bool found = false;
    // A cover image has no time line, so only a timed video stream competes with audio.
    const int candidates[] = {video && !isAttachedPicture(videoStream()) ? videoStream() : -1,
                              audio ? audioStream() : -1};
    for (int index : candidates) {
        if (index < 0 || index >= streamCount())
            continue;
        const AVStream *stream = m_formatContext->streams[index];
        // A stream with an unknown start or a time base that cannot be compared drops out.
        if (stream->start_time == AV_NOPTS_VALUE || stream->time_base.num <= 0 || stream->time_base.den <= 0)
            continue;
        // av_compare_ts compares across time bases: video starting at 90090 in 1/90000 (1.001 s)
        // loses to audio at 48000 in 1/48000 (1.0 s), so the origin becomes 48000 ticks of
        // 1/48000.
        if (!found || av_compare_ts(stream->start_time, stream->time_base, m_originTicks, m_originTimeBase) < 0) {
            m_originTicks = stream->start_time;
            m_originTimeBase = stream->time_base;
            found = true;
        }
    }
    // The container's start is in AV_TIME_BASE units, which matches the time base reset above, so
    // only the ticks change.
    if (!found && m_formatContext->start_time != AV_NOPTS_VALUE)
        m_originTicks = m_formatContext->start_time;
}

int64_t ZTFileIOSource::timeOrigin()
{
    // Rounded down to microseconds: 1001 ticks of 1/30000 are 33366.67 microseconds and give
    // 33366.
    return av_rescale_q_rnd(m_originTicks, m_originTimeBase, AVRational{1, AV_TIME_BASE}, AV_ROUND_DOWN);
}

int64_t ZTFileIOSource::streamStartOnTimeLine(int streamIndex)
{
    if (static_cast<unsigned>(streamIndex) >= static_cast<unsigned>(streamCount()))
        return 0;
    const int64_t start = m_formatContext->streams[streamIndex]->start_time;
    // With an origin of 1.0 s, a video stream starting at 90090 in 1/90000 lies at 90090 - 90000 =
    // 90 ticks, one millisecond into the file.
    return start == AV_NOPTS_VALUE ? 0 : start - originTicks(streamIndex);
}

int64_t ZTFileIOSource::originTicks(int streamIndex)
{
    const AVRational *timeBase = streamTimeBase(streamIndex);
    if (!timeBase || timeBase->num <= 0 || timeBase->den <= 0)
        return 0;
    // Rounded to the nearest tick: an origin of 48000 ticks in 1/48000 becomes 90000 in 1/90000.
    return av_rescale_q_rnd(m_originTicks, m_originTimeBase, *timeBase, AV_ROUND_NEAR_INF);
}

const int32_t *ZTFileIOSource::streamDisplayMatrix(int streamIndex)
{
    if (static_cast<unsigned>(streamIndex) >= static_cast<unsigned>(streamCount()))
        return nullptr;
    size_t size = 0;
    const uint8_t *matrix =
        av_stream_get_side_data(m_formatContext->streams[streamIndex], AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is 3x3 of 32-bit values, so side data shorter than 36 bytes is not handed
    // out.
    return matrix && size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t *>(matrix) : nullptr;
}

const char *ZTFileIOSource::streamTag(int streamIndex, const char *key)
{
    if (static_cast<unsigned>(streamIndex) >= static_cast<unsigned>(streamCount()))
        return nullptr;
    // AV_DICT_IGNORE_SUFFIX makes the lookup return the first key that begins with the given one.
    const AVDictionaryEntry *entry =
        av_dict_get(m_formatContext->streams[streamIndex]->metadata, key, nullptr, AV_DICT_IGNORE_SUFFIX);
    return entry ? entry->value : nullptr;
}

const char *ZTFileIOSource::streamLanguage(int streamIndex)
{
    return streamTag(streamIndex, "language");
}

const char *ZTFileIOSource::streamTitle(int streamIndex)
{
    return streamTag(streamIndex, "title");
}

int ZTFileIOSource::frameRateNum()
{
    // Both parts are 0 when no video stream is selected.
    const int stream = videoStream();
    return stream >= 0 && stream < streamCount() ? m_formatContext->streams[stream]->r_frame_rate.num : 0;
}

int ZTFileIOSource::frameRateDen()
{
    const int stream = videoStream();
    return stream >= 0 && stream < streamCount() ? m_formatContext->streams[stream]->r_frame_rate.den : 0;
}

int64_t ZTFileIOSource::duration()
{
    if (!m_formatContext)
        return 0;
    const int64_t duration = m_formatContext->duration;
    const int64_t start = m_formatContext->start_time;
    // An unknown duration is passed through as FFmpeg's no-value marker, and an unknown start
    // leaves the duration uncorrected. Otherwise, a container start of 0.5 s, a duration of 10 s
    // and an origin of 1.0 s give 9.5 s, all in microseconds.
    if (duration == AV_NOPTS_VALUE || start == AV_NOPTS_VALUE)
        return duration;
    // The container counts its duration from its own start, which a stream
    // that is not played may set before the origin.
    return start + duration - timeOrigin();
}

const char *ZTFileIOSource::formatName()
{
    return m_formatContext && m_formatContext->iformat ? m_formatContext->iformat->name : nullptr;
}

bool ZTFileIOSource::hasSubtitlePalette()
{
    const AVCodecParameters *parameters = subtitleParameters();
    // Only DVD subtitles carry such a palette. It is parsed again on each call, overwriting the
    // buffer.
    if (!parameters || parameters->codec_id != AV_CODEC_ID_DVD_SUBTITLE)
        return false;
    return ZTDVDPalette::parse(parameters->extradata, parameters->extradata_size, m_subtitlePalette);
}

const uint32_t *ZTFileIOSource::subtitlePalette()
{
    // The pointer is to this object's buffer, refilled by the check on each call.
    return hasSubtitlePalette() ? m_subtitlePalette : nullptr;
}

int ZTFileIOSource::hardwarePixelFormat()
{
    return m_hardwarePixelFormat.load();
}

bool ZTFileIOSource::isStreamAtEnd(int streamIndex)
{
    // Out of range counts as ended, while a valid stream that no kind selects is reported as not
    // ended.
    if (static_cast<unsigned>(streamIndex) >= static_cast<unsigned>(streamCount()))
        return true;
    if (streamIndex == audioStream())
        return isKindAtEnd(ZTMediaKind::Audio);
    if (streamIndex == videoStream())
        return isKindAtEnd(ZTMediaKind::Video);
    if (streamIndex == subtitleStream())
        return isKindAtEnd(ZTMediaKind::Subtitle);
    return false;
}

ZTMetadata *ZTFileIOSource::metadata()
{
    ZTAutoLock lock(m_readLock.get());
    // Built on the first call that finds an open file and held afterwards; before open the result
    // is null.
    if (m_metadata || !m_formatContext)
        return m_metadata.get();
    m_metadata = ZTRef<ZTMetadata>::adopt(new ZTMetadata(m_formatContext->metadata));
    for (unsigned i = 0; i < m_formatContext->nb_streams; ++i) {
        const AVStream *stream = m_formatContext->streams[i];
        // Only cover streams whose picture packet holds data give a cover, and each such stream is
        // passed in turn.
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->attached_pic.buf)
            m_metadata->setCoverPicture(&stream->attached_pic, stream->codecpar->codec_id);
    }
    m_metadata->setChapterCount(static_cast<int32_t>(m_formatContext->nb_chapters));
    m_metadata->setChapters(m_formatContext->chapters);
    return m_metadata.get();
}

// ---- reading and seeking --------------------------------------------------

bool ZTFileIOSource::isStillCover(int streamIndex) const
{
    return isAttachedPicture(streamIndex)
           && !(m_formatContext->streams[streamIndex]->disposition & AV_DISPOSITION_TIMED_THUMBNAILS);
}

bool ZTFileIOSource::videoHasNoMorePackets(int streamIndex) const
{
    // Only the selected video stream can run out this way, and only when it is a still cover.
    if (streamIndex != selectedStream(ZTMediaKind::Video) || !isStillCover(streamIndex))
        return false;
    // An empty attached picture means there is nothing to deliver at all.
    return m_coverDelivered || m_formatContext->streams[streamIndex]->attached_pic.size <= 0;
}

void ZTFileIOSource::noteRead(const AVPacket *packet)
{
    // Marked when the cover packet is read, whichever reader asked, so a cover that goes to a
    // queue also counts as delivered.
    if (packet->stream_index == selectedStream(ZTMediaKind::Video) && isAttachedPicture(packet->stream_index))
        m_coverDelivered = true;
}

AVPacket *ZTFileIOSource::readPacket(int streamIndex)
{
    // Reading and routing happen under the read lock, so a seek never falls
    // between them and another reader never overtakes a queued packet.
    ZTAutoLock lock(m_readLock.get());
    if (!m_formatContext)
        return nullptr;
    // A negative kind skips the queues, so such a stream is served only by packets read directly.
    const int wantedKind = kindOfStream(streamIndex);
    for (;;) {
        if (wantedKind >= 0) {
            // Packets that another reader's reads set aside for this kind are served before
            // anything new is read.
            if (AVPacket *queued = takeQueuedPacket(wantedKind))
                return queued;
        }
        // Once the cover has come, its reader gets null instead of reading through the rest of the
        // file.
        if (videoHasNoMorePackets(streamIndex))
            return nullptr;
        ZTAVPacketPtr packet(av_packet_alloc());
        if (!packet)
            return nullptr;
        // End of file and read errors both end with null; the packet is freed by its holder.
        if (av_read_frame(m_formatContext.get(), packet.get()) < 0)
            return nullptr;
        noteRead(packet.get());
        // The caller owns a returned packet.
        if (packet->stream_index == streamIndex)
            return packet.release();
        // The index is saved first, because the argument order of the call below is unspecified
        // and release() empties the holder.
        const int queuedStream = packet->stream_index;
        enqueuePacket(queuedStream, packet.release());
    }
}

bool ZTFileIOSource::seekTo(int64_t timeUs)
{
    if (!m_formatContext)
        return false;
    // The reference stream is the timed video, or the audio when the video is missing or is a
    // cover image.
    int reference = videoStream();
    if (reference < 0 || isAttachedPicture(reference))
        reference = audioStream();
    if (reference < 0 || reference >= streamCount())
        return false;
    const AVRational timeBase = m_formatContext->streams[reference]->time_base;
    if (timeBase.num <= 0 || timeBase.den <= 0)
        return false;
    // The last tick at or before the target, on the container's time line.
    const int64_t timestamp = ZTTime::toTicks(timeUs, timeBase.num, timeBase.den) + originTicks(reference);

    // Taken only around the seek and the queue restart, so no read lands between them.
    ZTAutoLock lock(m_readLock.get());
    // For example, 2 s into a file whose origin is 90000 ticks of 1/90000 seeks to 180000 + 90000
    // = 270000 ticks, going back to the key frame at or before that point.
    if (av_seek_frame(m_formatContext.get(), reference, timestamp, SeekFlags) >= 0) {
        // Queues and end flags from before the seek would mix old packets with new ones.
        restartQueues();
        return true;
    }
    // Rewinding must always work, also where no key frame lies at or before
    // the start in the index (a file cut before its index): the first key
    // frame after it will do, and a stream without any time stamps (raw
    // elementary video) goes back to its first byte.
    if (timeUs <= 0) {
        // Without flags the seek may land on the first key frame after the target; a byte seek to
        // 0 is the last resort.
        if (av_seek_frame(m_formatContext.get(), reference, timestamp, 0) < 0
            && av_seek_frame(m_formatContext.get(), reference, 0, AVSEEK_FLAG_BYTE) < 0)
            return false;
        restartQueues();
        return true;
    }
    // On a stream without time stamps the search reads through the file and
    // fails there, at its end; rewinding keeps the file playable.
    if (m_formatContext->streams[reference]->start_time == AV_NOPTS_VALUE
        && av_seek_frame(m_formatContext.get(), reference, 0, AVSEEK_FLAG_BYTE) >= 0)
        restartQueues();
    // A failed seek reports false even when the byte rewind succeeded, so the caller knows the
    // target was not reached.
    return false;
}

void ZTFileIOSource::restartQueues()
{
    // Clearing comes before the markers so they are not thrown away with the old packets.
    // Resetting the cover flag lets a cover stream yield its picture again.
    clearQueues();
    queueFlushMarkers();
    clearEndFlags();
    m_coverDelivered = false;
}

// ---- decoder contexts -----------------------------------------------------

AVPixelFormat ZTFileIOSource::negotiateHardwareFormat(AVCodecContext *context, const AVPixelFormat *formats)
{
    // createContext points opaque at m_hardwarePixelFormat; a context without opaque wants no
    // hardware format.
    const int wanted =
        context->opaque ? static_cast<const std::atomic<int> *>(context->opaque)->load() : AV_PIX_FMT_NONE;
    // The list ends with AV_PIX_FMT_NONE, as FFmpeg's get_format lists do.
    for (const AVPixelFormat *format = formats; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == wanted)
            return *format;
    }
    fputs("Failed to get HW surface format.\n", stderr);
    // Returning the first software format keeps decoding going; the result is NONE when the list
    // holds only hardware formats.
    for (const AVPixelFormat *format = formats; *format != AV_PIX_FMT_NONE; ++format) {
        if (!isHardwareFormat(*format))
            return *format;
    }
    return AV_PIX_FMT_NONE;
}

AVCodecContext *ZTFileIOSource::createVideoContext()
{
    return createContext(ZTMediaKind::Video);
}

AVCodecContext *ZTFileIOSource::createAudioContext()
{
    return createContext(ZTMediaKind::Audio);
}

AVCodecContext *ZTFileIOSource::createSubtitleContext()
{
    return createContext(ZTMediaKind::Subtitle);
}

AVCodecContext *ZTFileIOSource::createContext(int kind)
{
    const AVCodec *decoder = m_decoders[kind];
    AVCodecParameters *parameters = selectedParameters(kind);
    // No decoder or no selected stream of the kind means no context, and the caller gets null.
    if (!decoder || !parameters)
        return nullptr;
    const char *kindWord = av_get_media_type_string(KindMediaTypes[kind]);

    // Only the first device type FFmpeg supports is tried.
    const AVHWDeviceType deviceType = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
    // Recorded even when hardware is not allowed or the decoder does not support this type.
    m_hardwareDeviceType = deviceType;
    bool hardware = false;
    if (!m_allowHardware) {
        fputs("m1 not support hardware\n", stderr);
    } else {
        // avcodec_get_hw_config returns null past the decoder's last configuration, which ends the
        // search.
        for (int i = 0;; ++i) {
            const AVCodecHWConfig *config = avcodec_get_hw_config(decoder, i);
            if (!config)
                break;
            if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->device_type == deviceType) {
                m_hardwarePixelFormat = config->pix_fmt;
                // MJPEG is decoded in software even when a configuration matches.
                hardware = parameters->codec_id != AV_CODEC_ID_MJPEG;
                break;
            }
        }
    }

    // In software, the default decoder for the codec id is looked up again, and it need not be the
    // one kept in m_decoders.
    const AVCodec *codec = hardware ? decoder : avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        fprintf(stderr, "Failed to find %s codec\n", kindWord);
        return nullptr;
    }
    // Freed by its holder on each early return below that yields null.
    ZTAVCodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        fprintf(stderr, "Failed to allocate the %s codec context\n", kindWord);
        return nullptr;
    }
    if (avcodec_parameters_to_context(context.get(), parameters) < 0) {
        fprintf(stderr, "Failed to copy %s codec parameters to decoder context\n", kindWord);
        return context.release();
    }
    // One decoding thread for each CPU that FFmpeg reports.
    context->thread_count = av_cpu_count();
    // Decoders that trim samples (encoder delay, codec delay) move the time
    // stamps only when they know the stream's time base.
    context->pkt_timebase = m_formatContext->streams[selectedStream(kind)]->time_base;

    if (hardware) {
        AVBufferRef *device = nullptr;
        if (av_hwdevice_ctx_create(&device, deviceType, nullptr, nullptr, 0) < 0) {
            // Stays a plain software context: no hardware format to negotiate
            // and none that a decoded frame could be mistaken for.
            fputs("Failed to create specified HW device.\n", stderr);
            m_hardwarePixelFormat = AV_PIX_FMT_NONE;
        } else {
            // The callback reads the wanted format through opaque, so this object must outlive the
            // context. The device reference passes to the context, which releases it when freed.
            context->opaque = &m_hardwarePixelFormat;
            context->get_format = &ZTFileIOSource::negotiateHardwareFormat;
            context->hw_device_ctx = device;
        }
    }
    // The caller owns the returned context.
    return context.release();
}
