#pragma once

#include "VPPlayerSourceSide.h"
#include "VPStreamInfo.h"
#include "VPTranscodingSourceSide.h"
#include "ZTDisplayOrientation.h"
#include "ZTRef.h"
#include "ZTSubtitleTrack.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <vector>

class VPMediaInfo;
class ZTCriticalSection;
class ZTDeinterlacer;
class ZTSubtitleOverlay;
class ZTDemuxerSource;
class ZTFilterGraph;
class ZTFrame;

Q_DECLARE_INTERFACE(ZTVideoPlayerDataSource, "ZTVideoPlayerDataSource")
Q_DECLARE_INTERFACE(ZTTranscodingSource, "ZTTranscodingSource")

// Opens the file of a media record with a demuxer source and serves it to the
// player (ZTVideoPlayerDataSource) and to the converter (ZTTranscodingSource).
// On its video path it burns in the selected subtitle and applies the play
// controller's rotation/flip graph. Pictures for the player are also
// deinterlaced and carry the file's display orientation, which the video
// output applies; the converter gets the stored pictures. It fills the
// record's display texts when it opens the file and never owns the record.
//
// Reference counted (ZTObject through ZTTranscodingSource): release(), never
// delete. An adapter whose file is missing or does not open answers every
// call as a source without frames: end of stream, zero lengths, null
// descriptions.
//
// Subtitle indices: -1 none, 0..E-1 the file's own subtitle streams, E..E+X-1
// the external subtitle files in the order they were added.
class VPMedia : public QObject, public VPPlayerSourceSide, public VPTranscodingSourceSide {
    Q_OBJECT
    Q_INTERFACES(ZTVideoPlayerDataSource ZTTranscodingSource)
public:
    explicit VPMedia(VPMediaInfo *mediaInfo);
    ~VPMedia() override;

    bool isOpen() const { return m_opened; }
    // One name per audio stream of the file.
    VPStreamInfo *audioStreamList() { return &m_audioStreamList; }
    // Selects the file's n-th audio stream; the decoder reopen result, -1
    // for an n the file does not have. When the decoder does not open, the
    // track that was selected stays.
    int selectAudioTrack(int n);
    // n of the audio stream in use, -1 when none.
    int audioTrack() const;
    // Takes effect on the next picture read. Indices from E+X on are ignored.
    void setSubtitleIndex(int index);
    // The record's stored choice (a track of the file or a loaded file) in
    // this adapter's index space; -1 for none.
    int storedSubtitleIndex() const;
    // Requests the record's stored choice.
    void chooseStoredSubtitle();
    // External file j (index E + j); -1 turns subtitles off.
    void setExternalSubtitleIndex(int index);
    // Appends a subtitle file after checking that it can be burned into this
    // file's pictures; its subtitle index, or -1 when it is refused.
    int addExternalSubtitle(const QString &path);
    // The rotation/flip graph applied to every delivered picture (a new
    // reference is kept and the graph is configured here); null for none.
    void setVideoFilter(ZTFilterGraph *graph);

    // Deinterlacing of the player's pictures (ZTDeinterlacer::Mode); any thread.
    void setDeinterlaceMode(int mode);
    int deinterlaceMode() const;
    // How the file's pictures are turned to be shown upright.
    ZTDisplayOrientation displayOrientation() const { return m_orientation; }

    // The requested subtitle index (-1 after a subtitle failed to load).
    int subtitleIndex() const;
    // E: the file's own subtitle streams.
    int embeddedSubtitleCount() const;
    QStringList externalSubtitles() const;
    // The file's own subtitle streams in index order, and their menu names.
    const std::vector<ZTSubtitleTrack> &subtitleTracks() const { return m_subtitleTracks; }
    QStringList subtitleTrackNames() const;
    // Draws the chosen external file again (after its text was rewritten in
    // another encoding), from the next picture on.
    void reloadSubtitle();
    // How long the reading thread may wait for a bitmap subtitle stream's
    // scan to reach a picture's time (the scan runs far ahead of playback
    // except right after a choice deep into a large file).
    void setSubtitleWaitMs(int milliseconds) { m_subtitleWaitMs.store(milliseconds); }
    // The folder of CJK fonts given to the text renderer; empty when the
    // machine has none of the known ones.
    static QString subtitleFontsFolder();

    // Shared by both interfaces.
    ZTAudioDescription *audioDescription() override;
    int64_t duration() override;
    float frameRate() override;

    // The player's interface.
    int64_t audioDuration() override;
    int nextAudioFrame(ZTAudioFrame **frame) override;
    bool hasAudio() override;
    int64_t videoDuration() override;
    int nextVideoFrame(ZTVideoFrame **frame) override;
    bool hasVideo() override;

    // The converter's interface.
    ZTAudioFrame *nextAudioFrame() override;
    ZTVideoFrame *nextVideoFrame() override;
    ZTSubtitleFrame *nextSubtitleFrame() override;
    ZTMetadata *metadata() override;
    int subtitleCodecId() override;
    int audioCodec() override;
    int videoCodec() override;
    bool hasSubtitleStream() override;
    const char *sourcePath() override;
    ZTIOSource *ioSource() override;
    AVBufferRef *videoHardwareDevice() override;
    void setUseDecoderCache(bool on) override;
    ZTBufferSrcParameter *bufferSourceParameter(int streamIndex) override;
    bool hasVideoDecoder() override;
    bool hasAudioDecoder() override;
    bool isEndOfStream(int kind) override;
    int frameRateNum() override;
    int frameRateDen() override;
    const char *formatName() override;
    int64_t startTime(int kind) override;

private:
    VPMedia(const VPMedia &) = delete;
    VPMedia &operator=(const VPMedia &) = delete;

    int seekForPlayer(int64_t timeUs) override;
    ZTVideoDescription *playerVideoDescription() override;
    bool seekForTranscoding(int64_t timeUs) override;
    ZTVideoDescription *newVideoDescription() override;

    bool open();
    void fillDisplayTexts();
    void buildAudioStreamList();
    int storedSubtitleCount() const;
    void requestSubtitle(int index);
    bool isBeyondDuration(const ZTFrame *frame);
    // Reads one picture under frameLock and keeps the first one; with
    // endAtDuration, a picture beyond the duration ends the stream.
    ZTVideoFrame *readVideoFrame(bool endAtDuration);
    void keepFirstFrame(ZTVideoFrame *frame);
    void updateSubtitleGraph(ZTVideoFrame *frame);
    ZTVideoFrame *drawSubtitle(ZTVideoFrame *frame);
    void dropSubtitleDrawing();
    // Where picture time 0 lies on the container's time line.
    int64_t pictureTimeOrigin() const;
    // Added to a picture's time to give the time the subtitle counts in:
    // the container's time line for the file's own streams, the file's
    // start for a subtitle file.
    int64_t subtitleTimeShift(bool ownStream) const;
    ZTVideoFrame *applyTransform(ZTVideoFrame *frame);
    bool subtitleRequested() const;
    // The filters of both paths; for the player the picture is first turned
    // upright when filters follow that must see it upright.
    ZTVideoFrame *runVideoFilters(ZTVideoFrame *frame, bool forPlayer);
    ZTVideoFrame *turnUpright(ZTVideoFrame *frame);

    // Not owned; set at construction.
    VPMediaInfo *m_mediaInfo;
    // Null unless the file opened. Set at open, then only read; the source
    // keeps itself safe for one video and one audio thread.
    ZTRef<ZTDemuxerSource> m_demuxer;
    // Set at open.
    bool m_opened;
    // Used only by the thread that reads video: the text renderer's graph
    // or the bitmap overlay of the applied subtitle, and how it is timed.
    ZTRef<ZTFilterGraph> m_subtitleGraph;
    ZTRef<ZTSubtitleOverlay> m_subtitleOverlay;
    int64_t m_appliedShift;
    int m_appliedGeneration;
    // Guarded by m_transformLock.
    ZTRef<ZTFilterGraph> m_transformGraph;
    // Used only by the thread that reads video.
    ZTRef<ZTFilterGraph> m_uprightGraph;
    // The player's pictures come through it (it keeps its own mode safe).
    ZTRef<ZTDeinterlacer> m_deinterlacer;
    // Set at open.
    ZTDisplayOrientation m_orientation;
    // Guarded by m_subtitleLock.
    int m_currentSubtitle;
    // Used only by the thread that reads video.
    int m_appliedSubtitle;
    // Counts reloadSubtitle() calls; guarded by m_subtitleLock.
    int m_subtitleGeneration;
    // Atomic, any thread.
    std::atomic<int> m_subtitleWaitMs;
    // Set at open.
    std::vector<ZTSubtitleTrack> m_subtitleTracks;
    // Guarded by m_subtitleLock.
    QStringList m_externalSubtitles;
    // Guards m_currentSubtitle, m_subtitleGeneration and m_externalSubtitles.
    ZTRef<ZTCriticalSection> m_subtitleLock;
    // Guards m_transformGraph.
    ZTRef<ZTCriticalSection> m_transformLock;
    // The first picture read: its format is the player's, and a subtitle
    // file is tried on it. Set once, under m_frameLock.
    ZTRef<ZTVideoFrame> m_firstFrameHeld;
    // m_firstFrameHeld's picture, for reads without m_frameLock. Atomic, any
    // thread.
    std::atomic<ZTVideoFrame *> m_firstFrame;
    // Serialises video reads (and the first picture they keep).
    ZTRef<ZTCriticalSection> m_frameLock;
    // The decoder's picture format, answered to the player until a picture
    // came; made once at open so that it can be lent out.
    ZTRef<ZTVideoDescription> m_decoderVideoDescription;
    // Filled at open; read by the UI thread.
    VPStreamInfo m_audioStreamList;
};
