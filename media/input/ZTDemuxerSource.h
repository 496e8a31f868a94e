#pragma once

#include "ZTTranscodingSource.h"

#include <atomic>
#include <vector>

struct AVCodecContext;
struct AVFrame;
class ZTCriticalSection;
class ZTDecoderCache;
class ZTFileIOSource;
class ZTVOBSubDecoder;

// Decodes one media file for the player and the converter: owns the file
// source, one decoder context per media kind, stamps decoded frames with
// usable time stamps, seeks and switches streams. Decoding is pulled on the
// caller's thread (or, in cache mode, on the decoder cache's thread for
// video). Video and audio may be pulled from two threads; each kind from one
// thread at a time.
class ZTDemuxerSource : public ZTTranscodingSource {
public:
    // Nothing is opened yet.
    explicit ZTDemuxerSource(const char *path);
    ~ZTDemuxerSource() override;

    // 0 when a video, an audio or a subtitle decoder exists; -1 when none;
    // the file source's negative code when the file cannot be opened.
    int open(int allowHardware);
    // Feeds the next packet of a kind (0 video, 1 audio) to its decoder; the
    // decoder's send result, -1 when no packet came, 0 for other kinds.
    int sendPacket(int kind);

    bool seekTo(int64_t timeUs) override;
    ZTAudioFrame *nextAudioFrame() override;
    ZTVideoFrame *nextVideoFrame() override;
    // A DVD bitmap subtitle; null while a subtitle is still incomplete and at
    // the end (isEndOfStream(2) tells them apart).
    ZTSubtitleFrame *nextSubtitleFrame() override;
    int64_t duration() override;
    ZTMetadata *metadata() override;
    int subtitleCodecId() override;
    int audioCodec() override;
    int videoCodec() override;
    bool hasSubtitleStream() override;
    const char *sourcePath() override;
    ZTIOSource *ioSource() override;
    AVBufferRef *videoHardwareDevice() override;
    // On: (re)starts a decoder cache that decodes video ahead on its own
    // thread. Off: stops it. Call it from the thread that pulls video.
    void setUseDecoderCache(bool on) override;
    ZTBufferSrcParameter *bufferSourceParameter(int streamIndex) override;
    ZTAudioDescription *audioDescription() override;
    ZTVideoDescription *videoDescription() override;
    bool hasVideoDecoder() override;
    bool hasAudioDecoder() override;
    bool isEndOfStream(int kind) override;
    float frameRate() override;
    int frameRateNum() override;
    int frameRateDen() override;
    const char *formatName() override;
    int64_t startTime(int kind) override;

    // Select a stream of the container and reopen that kind's decoder, which
    // goes on from the current read position. The result of the reopen.
    virtual int selectVideoStream(int streamIndex);
    virtual int selectAudioStream(int streamIndex);
    virtual int selectSubtitleStream(int streamIndex);
    virtual int videoStreamIndex();
    virtual int audioStreamIndex();
    virtual int subtitleStreamIndex();

    // The video path without the cache; the decoder cache's thread runs it.
    ZTVideoFrame *decodeVideoFrame();
    // Borrowed; null unless cache mode is on.
    ZTDecoderCache *decoderCache() const { return m_cache; }

    // Time stamp for a picture that came without one: one frame period of
    // the decoder's frame rate plus one tick, or 1/25 s when the rate is not
    // known; in the stream time base tbNum/tbDen.
    static int64_t estimateVideoTime(int64_t lastTime, int tbNum, int tbDen, int rateNum, int rateDen);
    // Time stamp for audio that came without one: the previous block's time
    // plus its length in the stream time base.
    static int64_t estimateAudioTime(int64_t lastTime, int tbNum, int tbDen, int samples, int sampleRate);

private:
    ZTDemuxerSource(const ZTDemuxerSource &) = delete;
    ZTDemuxerSource &operator=(const ZTDemuxerSource &) = delete;

    AVCodecContext *context(int kind) const { return m_contexts[kind].load(); }
    int openDecoder(int kind);
    int selectStream(int kind, int streamIndex);
    // Sends the next real packet of the kind; false when none came.
    bool feedDecoder(int kind, int *sendResult);
    AVFrame *receive(AVCodecContext *context, int kind);
    void stopCache();

    ZTFileIOSource *m_fileSource;
    ZTDecoderCache *m_cache;
    std::atomic<bool> m_useCache;
    std::atomic<int64_t> m_lastVideoTime;
    std::atomic<bool> m_waitForKeyFrame;
    std::atomic<bool> m_videoTimesValid;
    std::atomic<int64_t> m_lastAudioTime;
    std::atomic<int64_t> m_seekTarget;
    std::atomic<bool> m_audioTimeFromSeek;
    std::atomic<AVCodecContext *> m_contexts[3];
    // Contexts replaced by stream switches: another thread may still be
    // decoding with one, so they live as long as the source.
    std::vector<AVCodecContext *> m_setAside;
    ZTCriticalSection *m_setAsideLock;
    ZTVOBSubDecoder *m_subtitleDecoder;
};
