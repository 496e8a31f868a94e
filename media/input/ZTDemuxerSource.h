#pragma once

#include "ZTAVPointers.h"
#include "ZTRef.h"
#include "ZTTranscodingSource.h"

#include <atomic>
#include <vector>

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
//
// Every time (frames, seek targets, the duration) counts from the file's
// start, the time origin of the file source: the earliest start of the
// selected video and audio streams. A kind whose decoder cannot be opened is
// left out, as if the file did not have it.
class ZTDemuxerSource : public ZTTranscodingSource {
public:
    // Nothing is opened yet.
    explicit ZTDemuxerSource(const char *path);
    ~ZTDemuxerSource() override;

    // 0 when a video or an audio decoder exists, or the file has only
    // subtitles and a subtitle decoder; -1 otherwise; the file source's
    // negative code when the file cannot be opened.
    int open(int allowHardware);
    // Feeds the next packet of a kind (0 video, 1 audio) to its decoder; the
    // decoder's send result, -1 when no packet came, 0 for other kinds.
    int sendPacket(int kind);

    // Exact: the first picture after a seek is the one on show at timeUs
    // (the last at or before it; the first of the file for a target before
    // it), and the first audio block starts at timeUs. Decoding starts at
    // the key frame before the target and drops what comes before.
    bool seekTo(int64_t timeUs) override;
    ZTAudioFrame *nextAudioFrame() override;
    ZTVideoFrame *nextVideoFrame() override;
    // A DVD bitmap subtitle; null while a subtitle is still incomplete and at
    // the end (isEndOfStream(ZTMediaKind::Subtitle) tells them apart).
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
    // The start of the selected audio (kind 1) or video stream relative to
    // the time origin, in the stream's own time base: 0 for the earlier kind.
    int64_t startTime(int kind) override;

    // Select a stream of the container and reopen that kind's decoder, which
    // goes on from the current read position. The result of the reopen.
    virtual int selectVideoStream(int streamIndex);
    virtual int selectAudioStream(int streamIndex);
    virtual int selectSubtitleStream(int streamIndex);
    virtual int videoStreamIndex();
    virtual int audioStreamIndex();
    virtual int subtitleStreamIndex();

    // Whether the selected video stream is a cover image: one picture,
    // stamped with the place decoding starts from, and no frame rate.
    bool videoIsStillCover();
    // FFmpeg's name of the video or audio decoder's codec ("png") when the
    // codec catalog has no number of its own for it, so that videoCodec() or
    // audioCodec() answers a stand-in; null otherwise.
    const char *uncataloguedCodecName(int kind);

    // The video path without the cache; the decoder cache's thread runs it.
    ZTVideoFrame *decodeVideoFrame();
    // Borrowed; null unless cache mode is on.
    ZTDecoderCache *decoderCache() const { return m_cache.get(); }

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
    // A decoded picture with its time stamp on the file's time line.
    ZTVideoFrame *decodeStampedPicture();
    // After a flush marker: the kind's frames before the seek target go.
    void beginVideoSeek();
    void beginAudioSeek();
    // Whether a video packet on the way to the seek target may go undecoded
    // when no other picture refers to it.
    bool canSkip(const AVPacket *packet);
    // The seek landed on a key frame after its target (an index that counts
    // decoding times): seek again further back. False when it will not.
    bool seekFurtherBack();
    void dropHeldPictures();

    // Set in the constructor, read-only after; the file source locks its
    // own reading.
    ZTRef<ZTFileIOSource> m_fileSource;
    // Written by setUseDecoderCache on the thread that pulls video, while no
    // cache thread runs; read there, by seekTo and by the cache's thread.
    ZTRef<ZTDecoderCache> m_cache;
    // Atomic, any thread.
    std::atomic<bool> m_useCache;
    // Atomic, any thread: written by the video side and zeroed by seeks.
    std::atomic<int64_t> m_lastVideoTime;
    // Atomic; the video side only.
    std::atomic<bool> m_waitForKeyFrame;
    // Atomic: written by the video side, read by seekTo.
    std::atomic<bool> m_videoTimesValid;
    // Atomic: written by the audio side and zeroed by seeks.
    std::atomic<int64_t> m_lastAudioTime;
    // Atomic: written by seekTo, read by both sides.
    std::atomic<int64_t> m_seekTarget;
    // Atomic; the audio side only.
    std::atomic<bool> m_audioTimeFromSeek;
    // The decoder of each kind, borrowed from m_openedContexts. Atomic, any
    // thread: swapped by stream switches while another thread may decode.
    std::atomic<AVCodecContext *> m_contexts[3];
    // Every context this source opened, current and replaced by stream
    // switches: another thread may still be decoding with a replaced one, so
    // they all live as long as the source. Guarded by m_contextsLock.
    std::vector<ZTAVCodecContextPtr> m_openedContexts;
    ZTRef<ZTCriticalSection> m_contextsLock;
    // Made by the first subtitle pull; the thread that pulls subtitles only.
    ZTRef<ZTVOBSubDecoder> m_subtitleDecoder;

    // Orders seeks with the further-back seek a video decode may make.
    ZTRef<ZTCriticalSection> m_seekLock;
    // Counts seekTo calls; the state below belongs to one of them. Atomic,
    // any thread.
    std::atomic<int> m_seekGeneration;
    // The exact seek on the video side; only the thread that decodes video
    // touches these.
    int m_videoGeneration;
    bool m_videoDropping;
    bool m_videoFirstAfterFlush;
    int64_t m_videoTargetTicks;
    int m_furtherBackSeeks;
    // The last picture at or before the target so far, and the first after
    // it, which is handed out next (when it belongs to the current seek).
    // The thread that decodes video only.
    ZTRef<ZTVideoFrame> m_candidate;
    ZTRef<ZTVideoFrame> m_lookahead;
    // The exact seek on the audio side; the audio thread only.
    bool m_audioDropping;
    int64_t m_audioTarget;
};
