#pragma once

#include "ZTAVPointers.h"
#include "ZTDisplayOrientation.h"
#include "ZTKeyFrameIndex.h"
#include "ZTThumbnailCache.h"

#include <atomic>
#include <cstdint>
#include <string>

class ZTThumbnail;

// Makes the preview pictures of one file on the calling thread. It reads the
// file with a container reader and a decoder of its own (never the playing
// source's), goes to the key frame at or before each asked time, decodes
// that one picture, scales it to the asked width at the display aspect and
// turns it upright. Pictures are kept per key frame in an LRU cache; a
// key-frame index lets later requests find their key frame without reading.
//
// Times are microseconds from the file's start: the earliest start of its
// video and audio streams, as ffprobe reports start_time.
//
// Not thread-safe: one thread uses it at a time.
class ZTThumbnailExtractor {
public:
    // An index pass reports progress in steps this long at most.
    static constexpr int IndexStepMs = 20;

    // interrupt (may be null) ends reading early when set, from any thread.
    ZTThumbnailExtractor(const char *path, int width, int64_t cacheBytes, const std::atomic<bool> *interrupt);
    ~ZTThumbnailExtractor();

    // 0 when the file can be read (also without video); FFmpeg's negative
    // code when it cannot.
    int open();
    bool hasVideo() const { return m_videoStream >= 0; }
    // Microseconds; 0 when unknown.
    int64_t duration() const { return m_duration; }
    // Where time 0 lies on the file's own time line, in microseconds.
    int64_t origin() const { return m_origin; }
    const ZTDisplayOrientation &orientation() const { return m_orientation; }
    // Upright size the pictures will have (from the stream's parameters).
    int pictureWidth() const { return m_pictureWidth; }
    int pictureHeight() const { return m_pictureHeight; }

    // The picture of the key frame at or before timeUs (the first key frame
    // for a time before it); a new reference, null when none can be made.
    ZTThumbnail *thumbnailAt(int64_t timeUs);

    // Starts the key-frame index: at once from the container's own index
    // when that lists every frame, else by a demux-only pass that
    // continueIndex() carries on.
    void beginIndex();
    // Reads on for about budgetMs; false once the index is finished (or
    // cannot be built).
    bool continueIndex(int budgetMs);
    bool isIndexBegun() const { return m_indexBegun; }
    bool isIndexComplete() const { return m_index.isComplete(); }
    // Share of the file the pass has read, 0 to 1.
    double indexProgress() const;
    const ZTKeyFrameIndex &index() const { return m_index; }

    const ZTThumbnailCache &cache() const { return m_cache; }
    // Pictures decoded so far (cache hits decode none).
    int decodedPictures() const { return m_decodedPictures; }

    // The upright size of a picture of storedWidth x storedHeight with that
    // sample aspect, shown width pixels wide.
    static void displaySize(int storedWidth, int storedHeight, AVRational sampleAspect,
                            const ZTDisplayOrientation &orientation, int width, int *outWidth, int *outHeight);

private:
    ZTThumbnailExtractor(const ZTThumbnailExtractor &) = delete;
    ZTThumbnailExtractor &operator=(const ZTThumbnailExtractor &) = delete;

    struct Scan;

    ZTAVInputFormatContextPtr openContainer(int *result);
    void chooseStreams();
    int openDecoder();
    bool takeContainerIndex();
    int64_t ticksOf(int64_t timeUs) const;
    int64_t microsecondsOf(int64_t ticks) const;
    // The key frame packet to show for ticks; null when none can be found.
    ZTAVPacketPtr locateKeyFrame(int64_t ticks, int indexPosition);
    bool seekTo(int64_t ticks);
    bool seekToStart();
    // The video stream's first time stamp, in its ticks.
    int64_t startTicks() const;
    int64_t ticksPerSecond() const;
    // Reads on from where a seek landed: the latest key frame at or before
    // ticks (and the first after it). Ends once no later key frame can be
    // at or before ticks, or once the expected key frame has been read.
    void scan(int64_t ticks, const ZTKeyFrameIndex::Entry *expected, bool fromStart, Scan &found);
    AVFrame *decode(const AVPacket *packet);
    AVFrame *decodeOnce(const AVPacket *packet);
    ZTThumbnail *picture(const AVFrame *frame, int64_t pictureTimeUs);

    static int interruptCallback(void *opaque);

    // Every field: used on one thread at a time, the caller's (the
    // thumbnailer's worker); *m_interrupt is the one read across threads.
    std::string m_path;
    int m_width;
    const std::atomic<bool> *m_interrupt;
    ZTAVInputFormatContextPtr m_format;
    // The index pass reads with a container reader of its own, so that
    // requests in between do not lose its place.
    ZTAVInputFormatContextPtr m_indexFormat;
    ZTAVCodecContextPtr m_decoder;
    ZTSwsContextPtr m_scaler;
    int m_videoStream;
    int m_audioStream;
    AVRational m_timeBase;
    int64_t m_duration;
    int64_t m_origin;
    ZTDisplayOrientation m_orientation;
    int m_pictureWidth;
    int m_pictureHeight;
    ZTKeyFrameIndex m_index;
    bool m_indexBegun;
    int64_t m_indexStartTicks;
    int64_t m_indexEndTicks;
    ZTThumbnailCache m_cache;
    int m_decodedPictures;
};
