#pragma once

#include "ZTAVPointers.h"
#include "ZTIOSource.h"
#include "ZTRef.h"

#include <atomic>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

class ZTCriticalSection;
class ZTMetadata;

// The packet source over one local file opened with FFmpeg's container
// reader. Every container read and seek holds the read lock.
class ZTFileIOSource : public ZTIOSource {
public:
    explicit ZTFileIOSource(const char *path);
    ~ZTFileIOSource() override;

    AVPacket *readPacket(int streamIndex) override;
    AVCodecParameters *videoParameters() override;
    AVCodecParameters *audioParameters() override;
    AVCodecParameters *subtitleParameters() override;
    AVCodecContext *createVideoContext() override;
    AVCodecContext *createAudioContext() override;
    AVCodecContext *createSubtitleContext() override;
    const AVCodec *videoDecoder() override;
    const AVCodec *audioDecoder() override;
    const AVCodec *subtitleDecoder() override;
    AVCodecParameters *streamParameters(int streamIndex) override;
    int hardwarePixelFormat() override;
    bool isStreamAtEnd(int streamIndex) override;
    // Indices that are not below streamCount (every negative one too) become
    // -1. The kind's decoder follows the newly selected stream's codec.
    void setVideoStream(int streamIndex) override;
    void setAudioStream(int streamIndex) override;
    void setSubtitleStream(int streamIndex) override;
    bool seekTo(int64_t timeUs) override;
    ZTMetadata *metadata() override;
    int64_t duration() override;
    int64_t timeOrigin() override;
    const AVRational *streamTimeBase(int streamIndex) override;
    int64_t streamStartTime(int streamIndex) override;
    const int32_t *streamDisplayMatrix(int streamIndex) override;
    // 0 or FFmpeg's non-negative probe result on success, a negative FFmpeg
    // code on failure.
    int open(int allowHardware) override;
    int frameRateNum() override;
    int frameRateDen() override;
    const char *streamLanguage(int streamIndex) override;
    const char *streamTitle(int streamIndex) override;
    int streamCount() override;
    int audioStreamCount() override;
    int videoStreamCount() override;
    int subtitleStreamCount() override;
    int videoStreamAt(int n) override;
    int audioStreamAt(int n) override;
    int subtitleStreamAt(int n) override;
    int videoOrdinal(int streamIndex) override;
    int audioOrdinal(int streamIndex) override;
    int subtitleOrdinal(int streamIndex) override;
    const char *formatName() override;
    // DVD subtitle streams carry their palette as index text in the codec's
    // private data.
    bool hasSubtitlePalette() override;
    const uint32_t *subtitlePalette() override;
    virtual void setAllowHardware(bool allow);
    // A cover image: one picture that belongs to no moment of the file (a
    // stream of timed thumbnails is not one).
    bool isStillCover(int streamIndex) const;

    // Fixes the time origin: the earliest known start of the selected video
    // (a cover image aside) and audio streams, or of the container when
    // neither knows its start. Called once the decoders are open, so that a
    // stream that cannot be decoded does not move it; open() makes a first
    // choice from every selected stream.
    void chooseTimeOrigin(bool video, bool audio);
    // The time origin in a stream's time base (to the nearest tick), which
    // its time stamps lose to count from the file's start.
    int64_t originTicks(int streamIndex);
    // The stream's start on the file's time line, in its own time base; 0
    // when unknown or out of range.
    int64_t streamStartOnTimeLine(int streamIndex);

    // The device type tried by the last context creation (AVHWDeviceType).
    int hardwareDeviceType() const { return m_hardwareDeviceType; }
    // Format negotiation of hardware decoding: the offered format equal to
    // the one context->opaque points at (a std::atomic<int>). When the hardware cannot take the
    // stream, the first software format offered, so that decoding goes on in
    // software instead of forcing a format that does not fit the stream.
    static AVPixelFormat negotiateHardwareFormat(AVCodecContext *context, const AVPixelFormat *formats);

private:
    AVCodecContext *createContext(int kind);
    const char *streamTag(int streamIndex, const char *key);
    AVCodecParameters *selectedParameters(int kind);
    void chooseStream(int kind, int streamIndex);
    void discardUnselectedStreams();
    int kindStreamCount(int kind);
    int kindStreamAt(int kind, int n);
    int kindOrdinal(int kind, int streamIndex);
    void countStreams();
    int mediaTypeOf(int streamIndex) const;
    bool isAttachedPicture(int streamIndex) const;
    bool videoHasNoMorePackets(int streamIndex) const;
    void noteRead(const AVPacket *packet);
    // After a repositioning: empty queues led by flush markers, no end flags.
    void restartQueues();

    // Opened by open() before any reader runs; reading and seeking it are
    // guarded by m_readLock, the stream table is read-only after open().
    ZTAVInputFormatContextPtr m_formatContext;
    ZTRef<ZTCriticalSection> m_readLock;
    // Written by open() and stream selection, read by the context creation
    // that follows them on the same thread; no lock.
    const AVCodec *m_decoders[ZTMediaKind::Count];
    // Made on first request; guarded by m_readLock.
    ZTRef<ZTMetadata> m_metadata;
    // Atomic, any thread.
    std::atomic<int> m_allowHardware;
    // Written where a decoder context is created (open and stream switches,
    // on the owner's thread).
    int m_hardwareDeviceType;
    // Counted once under m_readLock, read-only after.
    int m_streamCounts[ZTMediaKind::Count];
    // Atomic, any thread: written where a video context is created (a stream
    // switch may run while another thread decodes), read by the decoding
    // thread and by the get_format callback of the contexts, whose opaque
    // points here.
    std::atomic<int> m_hardwarePixelFormat;
    // A cover image stream yields its one picture per open or seek; once it
    // came, reading on for another would only pile up the other kinds.
    // Atomic, any thread.
    std::atomic<bool> m_coverDelivered;
    // Filled by hasSubtitlePalette(), which the thread that reads subtitles
    // calls.
    uint32_t m_subtitlePalette[16];
    // The time origin as the stream that defines it has it (exact in that
    // stream's time base); set by open and chooseTimeOrigin, then read only.
    int64_t m_originTicks;
    AVRational m_originTimeBase;
};
