#pragma once

#include "ZTDisplayOrientation.h"
#include "ZTMediaKind.h"
#include "ZTObject.h"
#include "ZTPacketQueue.h"

#include <atomic>
#include <cstdint>

struct AVCodec;
struct AVCodecContext;
struct AVCodecParameters;
struct AVPacket;
struct AVRational;
class ZTMetadata;

// The packet source of one media file: chooses one video, one audio and one
// subtitle stream, hands out their compressed packets per kind (packets of the
// other chosen kinds read on the way wait in bounded per-kind queues), creates
// the decoder contexts, seeks and answers questions about the streams.
//
// Packets returned by readPacket and the next-packet calls belong to the
// caller (free them with av_packet_free), except the flush marker. Decoder
// contexts from the create calls belong to the caller. Parameters, decoders,
// time bases, texts and the metadata object are borrowed from the source.
class ZTIOSource : public ZTObject {
public:
    static constexpr int PathSize = 4096;

    // path: NUL-terminated UTF-8; at most PathSize - 1 bytes are kept.
    explicit ZTIOSource(const char *path);
    ~ZTIOSource() override;

    // The next packet of that stream (others are queued on the way), or null
    // at the end of the file or on a read error.
    virtual AVPacket *readPacket(int streamIndex) = 0;
    virtual AVCodecParameters *videoParameters() = 0;
    virtual AVCodecParameters *audioParameters() = 0;
    virtual AVCodecParameters *subtitleParameters() = 0;
    virtual AVCodecContext *createVideoContext() = 0;
    virtual AVCodecContext *createAudioContext() = 0;
    virtual AVCodecContext *createSubtitleContext() = 0;
    virtual const AVCodec *videoDecoder() = 0;
    virtual const AVCodec *audioDecoder() = 0;
    virtual const AVCodec *subtitleDecoder() = 0;
    virtual bool hasSubtitlePalette();
    // 16 entries 0x00YYCrCb, or null.
    virtual const uint32_t *subtitlePalette();
    // No range check: callers pass valid indices.
    virtual AVCodecParameters *streamParameters(int streamIndex) = 0;
    virtual int hardwarePixelFormat() = 0;
    virtual bool isStreamAtEnd(int streamIndex) = 0;
    // Stores the index and drops the packets queued for that kind.
    virtual void setVideoStream(int streamIndex);
    virtual void setAudioStream(int streamIndex);
    virtual void setSubtitleStream(int streamIndex);
    virtual int videoStream();
    virtual int audioStream();
    virtual int subtitleStream();
    // timeUs on the file's time line (see timeOrigin).
    virtual bool seekTo(int64_t timeUs) = 0;
    virtual ZTMetadata *metadata() = 0;
    // Length of the file's time line, in microseconds.
    virtual int64_t duration() = 0;
    // Where the file's time line begins on the container's, in microseconds:
    // the earliest start of the selected video and audio streams (an MPEG
    // transport stream starts well after 0, a Matroska file may start below
    // it). Seek targets, the duration and the frames of the demuxer source
    // count from there. 0 when unknown.
    virtual int64_t timeOrigin() { return 0; }
    virtual const AVRational *streamTimeBase(int streamIndex) = 0;
    // How a video stream's pictures are turned to be shown upright (its
    // display matrix); upright for streams without one.
    ZTDisplayOrientation streamOrientation(int streamIndex);
    // The stream's first time stamp on the container's time line, in its own
    // time base; 0 when unknown or out of range.
    virtual int64_t streamStartTime(int streamIndex) = 0;
    // The stream's display matrix (nine values, AV_PKT_DATA_DISPLAYMATRIX),
    // or null when it has none.
    virtual const int32_t *streamDisplayMatrix(int streamIndex)
    {
        (void)streamIndex;
        return nullptr;
    }
    virtual int open(int allowHardware) = 0;
    virtual int frameRateNum() = 0;
    virtual int frameRateDen() = 0;
    virtual const char *streamLanguage(int streamIndex) = 0;
    // The stream's title tag ("Commentary", "English (SDH)"), or null.
    virtual const char *streamTitle(int streamIndex);
    virtual int streamCount() = 0;
    virtual int audioStreamCount() = 0;
    virtual int videoStreamCount() = 0;
    virtual int subtitleStreamCount() = 0;
    virtual int videoStreamAt(int n) = 0;
    virtual int audioStreamAt(int n) = 0;
    virtual int subtitleStreamAt(int n) = 0;
    virtual int videoOrdinal(int streamIndex) = 0;
    virtual int audioOrdinal(int streamIndex) = 0;
    virtual int subtitleOrdinal(int streamIndex) = 0;
    virtual const char *formatName() = 0;

    // The next packet of the selected stream of a kind: a queued one first,
    // else a new read. Null when no stream of the kind is selected or at the
    // end (which sets the kind's end flag). May be the flush marker.
    AVPacket *nextVideoPacket() { return nextPacket(ZTMediaKind::Video); }
    AVPacket *nextAudioPacket() { return nextPacket(ZTMediaKind::Audio); }
    AVPacket *nextSubtitlePacket() { return nextPacket(ZTMediaKind::Subtitle); }
    // Queues a packet of a selected stream; any other packet is freed.
    void enqueuePacket(int streamIndex, AVPacket *packet);
    // Empties the queues (video, audio, subtitle).
    void clearQueues();
    // Puts the flush marker into the subtitle, video and audio queues.
    void queueFlushMarkers();
    static bool isFlushMarker(const AVPacket *packet) { return ZTPacketQueue::isFlushMarker(packet); }
    // Whether the next packet of a kind is the flush marker (a seek moved
    // the file and the kind's decoder has not been flushed yet).
    bool isFlushPending(int kind) const { return isKind(kind) && m_queues[kind].startsWithFlushMarker(); }

    const char *path() const { return m_path; }
    // False when the path given to the constructor did not fit.
    bool isPathComplete() const { return m_pathComplete; }
    // Decoding time stamp of the last packet handed out for a kind.
    int64_t lastPacketTime(int kind) const;

    // Queue bounds and state, per kind.
    void setQueueByteLimit(int kind, int64_t bytes);
    int64_t queueByteLimit(int kind) const;
    int queuedPacketCount(int kind) const;
    int64_t queuedBytes(int kind) const;
    int64_t droppedPacketCount(int kind) const;

protected:
    // The kind whose selected stream is streamIndex, or -1.
    int kindOfStream(int streamIndex) const;
    int selectedStream(int kind) const { return m_streams[kind].load(); }
    void selectStream(int kind, int streamIndex);
    // The oldest queued packet of a kind, or null.
    AVPacket *takeQueuedPacket(int kind);
    bool isKindAtEnd(int kind) const { return m_atEnd[kind].load(); }
    void clearEndFlags();

private:
    ZTIOSource(const ZTIOSource &) = delete;
    ZTIOSource &operator=(const ZTIOSource &) = delete;

    AVPacket *nextPacket(int kind);
    static bool isKind(int kind) { return kind >= 0 && kind < ZTMediaKind::Count; }

    // Each queue locks itself.
    ZTPacketQueue m_queues[ZTMediaKind::Count];
    // Atomic, any thread.
    std::atomic<int> m_streams[ZTMediaKind::Count];
    // Set in the constructor, read-only after.
    char m_path[PathSize];
    bool m_pathComplete;
    // Atomic, any thread.
    std::atomic<int64_t> m_lastTimes[ZTMediaKind::Count];
    std::atomic<bool> m_atEnd[ZTMediaKind::Count];
};
