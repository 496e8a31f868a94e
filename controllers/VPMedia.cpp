/*
 * Wraps a demuxer opened on a media file and serves it to both the player and the converter,
 * filling the file's display texts and audio track names at construction. Every video picture
 * comes through readVideoFrame, which holds the frame lock and drops pictures past the duration.
 * It then passes through a subtitle burn-in graph and an optional transform graph. The subtitle
 * choice and external file list are guarded by the subtitle lock, and the reading side rebuilds
 * its graph when the choice or the picture's size or format changes; the transform graph is
 * swapped under its own lock. Calls after a failed open see a null demuxer and answer as for an
 * empty, ended file.
 */
#include "VPMedia.h"

#include "VPMediaInfo.h"
#include "VPMediaTexts.h"

#include "ZTAudioDescription.h"
#include "ZTAudioFrame.h"
#include "ZTAutoLock.h"
#include "ZTBufferSrcParameter.h"
#include "ZTCriticalSection.h"
#include "ZTDemuxerSource.h"
#include "ZTFilterGraph.h"
#include "ZTFilterParameter.h"
#include "ZTIOSource.h"
#include "ZTRef.h"
#include "ZTSubtitleParameter.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

#include <QFileInfo>

#include <cstdio>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
const int VideoKind = ZTIOSource::VideoKind;
const int AudioKind = ZTIOSource::AudioKind;
// Subtitle numbering: -1 is none, 0 up to the embedded count are the file's own streams, then come
// the external files in the order added.
const int NoSubtitle = -1;
// Player-side answers.
const int FrameStored = 0;
const int StreamEnded = 1;
// No frame now, but the stream has not ended.
const int AskAgain = -1;
const int SeekDone = 0;
const int SeekFailed = 1;

// The graph was built for pictures of this frame's size and format.
bool graphTakes(ZTFilterGraph *graph, const ZTVideoFrame *frame)
{
    // False when either the description or the picture is missing, so callers rebuild instead of
    // pushing a frame of unknown shape.
    const ZTVideoDescription *source = graph->sourceParameter()->videoDescription();
    const AVFrame *picture = frame->avFrame();
    return source && picture && picture->width == source->width() && picture->height == source->height()
        && picture->format == source->format();
}

// A new graph from the frame's format with the given chain, configured; null
// when it does not configure.
ZTFilterGraph *buildGraph(const ZTVideoFrame *frame, ZTFilterGraph *chain, ZTFilterParameter *extra)
{
    // The buffer source takes the frame's own description, so the graph fits this picture's size
    // and format; the chain's parameters are copied in order, before the extra one.
    auto graph = ZTRef<ZTFilterGraph>::adopt(
        new ZTFilterGraph(new ZTBufferSrcParameter(frame->videoDescription(), nullptr)));
    for (int i = 0; chain && i < chain->parameterCount(); ++i)
        graph->addParameter(chain->parameterAt(i));
    graph->addParameter(extra);
    // On failure the ZTRef releases the half-built graph; on success the caller gets its
    // reference.
    return graph->configure() ? graph.take() : nullptr;
}

// Pushes the frame through the graph and takes the picture that comes out;
// the input reference is dropped either way.
ZTVideoFrame *filterPicture(ZTFilterGraph *graph, ZTVideoFrame *frame)
{
    auto input = ZTRef<ZTVideoFrame>::adopt(frame);
    if (!graph->push(input.get()))
        return nullptr;
    // One picture is pulled per push; the result, possibly null, is what the caller carries on
    // with in place of its input.
    return static_cast<ZTVideoFrame *>(graph->pull());
}

void releaseGraph(ZTFilterGraph *&graph)
{
    if (graph)
        graph->release();
    // Nulled after the release, so calling it again on the same pointer does nothing.
    graph = nullptr;
}
}

VPMedia::VPMedia(VPMediaInfo *mediaInfo)
    : m_mediaInfo(mediaInfo),
      m_demuxer(nullptr),
      m_opened(false),
      m_subtitleGraph(nullptr),
      m_transformGraph(nullptr),
      m_currentSubtitle(NoSubtitle),
      m_appliedSubtitle(NoSubtitle),
      m_subtitleLock(new ZTCriticalSection),
      m_transformLock(new ZTCriticalSection),
      m_firstFrame(nullptr),
      m_frameLock(new ZTCriticalSection),
      m_decoderVideoDescription(nullptr)
{
    // The subtitle list comes from the media info even when the file then fails to open.
    if (m_mediaInfo)
        m_externalSubtitles = m_mediaInfo->subtitleFiles();
    // On failure the display texts and audio track list stay unset, and every later call sees a
    // null demuxer.
    if (!open())
        return;
    fillDisplayTexts();
    buildAudioStreamList();
}

VPMedia::~VPMedia()
{
    releaseGraph(m_subtitleGraph);
    releaseGraph(m_transformGraph);
    // exchange takes the first frame out of the atomic before its reference is released.
    if (ZTVideoFrame *first = m_firstFrame.exchange(nullptr))
        first->release();
    if (m_decoderVideoDescription)
        m_decoderVideoDescription->release();
    if (m_demuxer)
        m_demuxer->release();
    m_subtitleLock->release();
    m_transformLock->release();
    m_frameLock->release();
}

bool VPMedia::open()
{
    if (!m_mediaInfo || !m_mediaInfo->isExist()) {
        printf("fileInfo is null\n");
        return false;
    }
    auto demuxer = ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(m_mediaInfo->path().toUtf8().constData()));
    if (demuxer->open(1) != 0) {
        printf("demux open error\n");
        return false;
    }
    // Only an opened source is kept, so every call can tell "no file" by a
    // null demuxer.
    m_demuxer = demuxer.take();
    m_opened = true;
    // Keeps the reference that videoDescription hands out (fillDisplayTexts adopts the same call's
    // result). It is released in the destructor and used by playerVideoDescription until a first
    // picture is kept.
    m_decoderVideoDescription = m_demuxer->videoDescription();
    return true;
}

void VPMedia::fillDisplayTexts()
{
    auto video = ZTRef<ZTVideoDescription>::adopt(m_demuxer->videoDescription());
    auto audio = ZTRef<ZTAudioDescription>::adopt(m_demuxer->audioDescription());
    VPMediaTexts texts;
    texts.hasVideo = static_cast<bool>(video);
    texts.hasAudio = static_cast<bool>(audio);
    if (video) {
        texts.width = video->width();
        texts.height = video->height();
        // The data rate sums the video and audio bit rates, each only when that stream exists.
        texts.bitRateSum += video->bitRate();
        texts.videoCodec = m_demuxer->videoCodec();
    }
    if (audio) {
        texts.bitRateSum += audio->bitRate();
        texts.audioCodec = m_demuxer->audioCodec();
        texts.sampleRate = audio->sampleRate();
        texts.layoutName = QString::fromUtf8(audio->layoutName());
    }
    texts.frameRate = m_demuxer->frameRate();
    // The size is read from the file on disk, not from the demuxer.
    texts.fileBytes = QFileInfo(m_mediaInfo->path()).size();
    texts.durationUs = m_demuxer->duration();
    m_mediaInfo->setDisplayTexts(texts.resolution(), texts.fps(), texts.dataRate(), texts.dataSize(),
                                 texts.format());
}

void VPMedia::buildAudioStreamList()
{
    ZTIOSource *input = m_demuxer->ioSource();
    QStringList names;
    // Numbered from 1 in demuxer order, so the second audio stream with language "eng" becomes
    // "Audio Stream 2 (eng)"; its position here is the n that selectAudioTrack takes.
    for (int n = 0; n < input->audioStreamCount(); ++n) {
        const char *language = input->streamLanguage(input->audioStreamAt(n));
        if (language)
            names.append(QStringLiteral("Audio Stream %1 (%2)").arg(n + 1).arg(QString::fromUtf8(language)));
        else
            names.append(QStringLiteral("Audio Stream %1").arg(n + 1));
    }
    m_audioStreamList.setEntries(names);
}

// ---- operations of the adapter ------------------------------------------------

int VPMedia::selectAudioTrack(int n)
{
    if (!m_demuxer)
        return -1;
    ZTIOSource *input = m_demuxer->ioSource();
    // A stored choice may name a track that the file no longer has; taking it
    // anyway would hand another kind of stream to the audio decoder.
    if (n < 0 || n >= input->audioStreamCount())
        return -1;
    // The stream playing now, put back below if the new one fails.
    const int previous = m_demuxer->audioStreamIndex();
    // n counts audio streams only and is mapped to the container's stream index.
    const int streamIndex = input->audioStreamAt(n);
    printf("audio stream index %d\n", streamIndex);
    const int result = m_demuxer->selectAudioStream(streamIndex);
    // A track whose decoder does not open would leave the file silent: the
    // track that played goes on.
    if (result < 0 && previous >= 0 && previous != streamIndex)
        m_demuxer->selectAudioStream(previous);
    // The failure is still returned when the previous track was put back.
    return result;
}

int VPMedia::audioTrack() const
{
    if (!m_demuxer)
        return -1;
    ZTIOSource *input = m_demuxer->ioSource();
    const int streamIndex = m_demuxer->audioStreamIndex();
    // Reverses selectAudioTrack's mapping; -1 when the selected stream is not among the audio
    // streams.
    for (int n = 0; n < input->audioStreamCount(); ++n) {
        if (input->audioStreamAt(n) == streamIndex)
            return n;
    }
    return -1;
}

int VPMedia::embeddedSubtitleCount() const
{
    return m_demuxer ? m_demuxer->ioSource()->subtitleStreamCount() : 0;
}

int VPMedia::storedSubtitleCount() const
{
    ZTAutoLock lock(m_subtitleLock);
    return embeddedSubtitleCount() + static_cast<int>(m_externalSubtitles.size());
}

int VPMedia::subtitleIndex() const
{
    ZTAutoLock lock(m_subtitleLock);
    return m_currentSubtitle;
}

QStringList VPMedia::externalSubtitles() const
{
    ZTAutoLock lock(m_subtitleLock);
    return m_externalSubtitles;
}

void VPMedia::requestSubtitle(int index)
{
    ZTAutoLock lock(m_subtitleLock);
    // Only records the choice; the reading thread builds the matching graph at its next picture in
    // updateSubtitleGraph. An index at or past the stored count is ignored.
    if (index == m_currentSubtitle)
        return;
    if (index == NoSubtitle || index < storedSubtitleCount())
        m_currentSubtitle = index;
}

void VPMedia::setSubtitleIndex(int index)
{
    requestSubtitle(index);
}

void VPMedia::setExternalSubtitleIndex(int index)
{
    // Maps an index among the external files into the combined numbering, so with 2 embedded
    // streams external file 0 is subtitle 2; other negative values are ignored.
    if (index == NoSubtitle)
        requestSubtitle(NoSubtitle);
    else if (index >= 0)
        requestSubtitle(embeddedSubtitleCount() + index);
}

int VPMedia::addExternalSubtitle(const QString &path)
{
    ZTVideoFrame *first = m_firstFrame.load();
    // The test graph needs a real picture. When none is kept yet, one is read from the demuxer
    // under the frame lock, and the check is repeated inside so that a picture kept meanwhile by
    // another caller is used instead.
    if (!first && m_demuxer) {
        ZTAutoLock lock(m_frameLock);
        first = m_firstFrame.load();
        if (!first) {
            auto picture = ZTRef<ZTVideoFrame>::adopt(m_demuxer->nextVideoFrame());
            keepFirstFrame(picture.get());
            first = m_firstFrame.load();
        }
    }
    // Without a picture (no open file or no video) the file is added untested.
    if (first) {
        // The file must burn into this media's pictures: a test graph shows
        // whether the subtitle filter can read it.
        auto subtitles =
            ZTRef<ZTSubtitleParameter>::adopt(new ZTSubtitleParameter(path.toUtf8().constData(), 0));
        auto test = ZTRef<ZTFilterGraph>::adopt(buildGraph(first, nullptr, subtitles.get()));
        if (!test)
            return -1;
    }
    ZTAutoLock lock(m_subtitleLock);
    m_externalSubtitles.append(path);
    // The new file's combined index: with 2 embedded streams and this as the third external file,
    // 2 + 3 - 1 = 4.
    return embeddedSubtitleCount() + static_cast<int>(m_externalSubtitles.size()) - 1;
}

void VPMedia::setVideoFilter(ZTFilterGraph *graph)
{
    ZTAutoLock lock(m_transformLock);
    releaseGraph(m_transformGraph);
    if (!graph)
        return;
    // This object holds its own reference, dropped on the next call, after a failed configure, or
    // in the destructor.
    graph->retain();
    m_transformGraph = graph;
    // A graph that does not configure is not kept, so pictures pass unchanged.
    if (!m_transformGraph->configure())
        releaseGraph(m_transformGraph);
}

// ---- the video path ---------------------------------------------------------

bool VPMedia::isBeyondDuration(const ZTFrame *frame)
{
    // Measured from where the container's time line begins (a transport
    // stream starts well after 0, and its last second would be cut
    // otherwise). Unsigned, so that a time before the start counts as beyond.
    const int64_t start = m_demuxer ? m_demuxer->ioSource()->containerStartTime() : 0;
    // With a start of 1.4 s and a 10 s duration, a frame at 11.2 s gives 9.8 s and is kept; one at
    // 1.0 s gives -0.4 s, which is huge as unsigned and counts as beyond.
    return static_cast<uint64_t>(frame->presentationTime() - start) > static_cast<uint64_t>(duration());
}

void VPMedia::keepFirstFrame(ZTVideoFrame *frame)
{
    // Only the first picture is kept. Both callers hold the frame lock, so this check and the
    // store below do not interleave with another caller's.
    if (!frame || m_firstFrame.load())
        return;
    frame->retain();
    m_firstFrame.store(frame);
}

ZTVideoFrame *VPMedia::readVideoFrame()
{
    // The frame lock keeps this read from overlapping addExternalSubtitle's read of a first
    // picture.
    ZTAutoLock lock(m_frameLock);
    auto frame = ZTRef<ZTVideoFrame>::adopt(m_demuxer->nextVideoFrame());
    // A picture past the duration is dropped and reported as none; the player-side caller then
    // picks ended or ask-again through isEndOfStream.
    if (frame && isBeyondDuration(frame.get()))
        return nullptr;
    keepFirstFrame(frame.get());
    return frame.take();
}

void VPMedia::updateSubtitleGraph(ZTVideoFrame *frame)
{
    int current = NoSubtitle;
    QString externalPath;
    const int embedded = embeddedSubtitleCount();
    {
        ZTAutoLock lock(m_subtitleLock);
        current = m_currentSubtitle;
        // Only an external choice needs a path; an index past the list leaves it empty.
        if (current >= embedded && current - embedded < m_externalSubtitles.size())
            externalPath = m_externalSubtitles.at(current - embedded);
    }
    // With no picture or no subtitle chosen, any graph is let go and pictures pass unfiltered.
    if (!frame || current < 0) {
        releaseGraph(m_subtitleGraph);
        return;
    }
    // A picture of another size or format (a stream that changes resolution)
    // needs a graph of its own, or no later picture would get through.
    if (m_subtitleGraph && m_appliedSubtitle == current && graphTakes(m_subtitleGraph, frame))
        return;
    releaseGraph(m_subtitleGraph);
    m_appliedSubtitle = current;
    // An embedded subtitle is read from the source file by its stream number; an external file
    // uses its stream 0.
    const bool ownStream = current < embedded;
    const QByteArray path = ownStream ? QByteArray(m_demuxer->sourcePath()) : externalPath.toUtf8();
    auto subtitles =
        ZTRef<ZTSubtitleParameter>::adopt(new ZTSubtitleParameter(path.constData(), ownStream ? current : 0));
    m_subtitleGraph = buildGraph(frame, nullptr, subtitles.get());
    // A subtitle the filter cannot read is turned off so its graph is not rebuilt at every
    // picture. This happens only if no newer choice came in meanwhile.
    if (!m_subtitleGraph) {
        ZTAutoLock lock(m_subtitleLock);
        if (m_currentSubtitle == current)
            m_currentSubtitle = NoSubtitle;
    }
}

ZTVideoFrame *VPMedia::applyTransform(ZTVideoFrame *frame)
{
    ZTRef<ZTFilterGraph> graph;
    {
        ZTAutoLock lock(m_transformLock);
        // Shared under the lock, so setVideoFilter can replace the stored graph while this picture
        // is still filtered with the old one.
        graph = ZTRef<ZTFilterGraph>::share(m_transformGraph);
    }
    if (!graph)
        return frame;
    if (!graphTakes(graph.get(), frame)) {
        // Same chain, rebuilt for the pictures that come now.
        auto rebuilt = ZTRef<ZTFilterGraph>::adopt(buildGraph(frame, graph.get(), nullptr));
        ZTAutoLock lock(m_transformLock);
        // Stored only if setVideoFilter has not put in another graph meanwhile. A failed rebuild
        // clears the stored graph, so later pictures pass unfiltered until a new filter is set.
        if (m_transformGraph == graph.get()) {
            releaseGraph(m_transformGraph);
            m_transformGraph = rebuilt.get();
            if (m_transformGraph)
                m_transformGraph->retain();
        }
        graph = std::move(rebuilt);
        if (!graph)
            return frame;
    }
    return filterPicture(graph.get(), frame);
}

ZTVideoFrame *VPMedia::nextVideoFrame()
{
    if (!m_demuxer)
        return nullptr;
    ZTVideoFrame *frame = readVideoFrame();
    // Also called with no picture, which lets go of the subtitle graph.
    updateSubtitleGraph(frame);
    if (frame && m_subtitleGraph)
        frame = filterPicture(m_subtitleGraph, frame);
    // The transform runs after the burn-in, so the subtitles are transformed along with the
    // picture; a failed push leaves null, returned as if nothing were read.
    if (frame)
        frame = applyTransform(frame);
    return frame;
}

// ---- the player's interface -------------------------------------------------

ZTAudioDescription *VPMedia::audioDescription()
{
    return m_demuxer ? m_demuxer->audioDescription() : nullptr;
}

int64_t VPMedia::duration()
{
    return m_demuxer ? m_demuxer->duration() : 0;
}

float VPMedia::frameRate()
{
    return m_demuxer ? m_demuxer->frameRate() : 0.0f;
}

int64_t VPMedia::audioDuration()
{
    // Audio and video both report the container's duration.
    return duration();
}

int64_t VPMedia::videoDuration()
{
    return duration();
}

int VPMedia::nextAudioFrame(ZTAudioFrame **frame)
{
    // Unlike the converter's nextAudioFrame, no audio frame is dropped past the duration here.
    ZTAudioFrame *next = m_demuxer ? m_demuxer->nextAudioFrame() : nullptr;
    if (next) {
        *frame = next;
        return FrameStored;
    }
    return isEndOfStream(AudioKind) ? StreamEnded : AskAgain;
}

int VPMedia::nextVideoFrame(ZTVideoFrame **frame)
{
    ZTVideoFrame *next = nextVideoFrame();
    if (next) {
        *frame = next;
        return FrameStored;
    }
    return isEndOfStream(VideoKind) ? StreamEnded : AskAgain;
}

int VPMedia::seekForPlayer(int64_t timeUs)
{
    // The player expects 0 for success, the reverse of the boolean.
    return seekForTranscoding(timeUs) ? SeekDone : SeekFailed;
}

bool VPMedia::hasAudio()
{
    return m_demuxer && m_demuxer->ioSource()->audioStreamCount() != 0;
}

bool VPMedia::hasVideo()
{
    return m_demuxer && m_demuxer->ioSource()->videoStreamCount() != 0;
}

ZTVideoDescription *VPMedia::playerVideoDescription()
{
    // The first picture's own description, as actually decoded, is preferred; before one is kept,
    // the decoder's.
    if (ZTVideoFrame *first = m_firstFrame.load())
        return first->videoDescription();
    return m_decoderVideoDescription;
}

// ---- the converter's interface ----------------------------------------------

bool VPMedia::seekForTranscoding(int64_t timeUs)
{
    return m_demuxer && m_demuxer->seekTo(timeUs);
}

ZTAudioFrame *VPMedia::nextAudioFrame()
{
    if (!m_demuxer)
        return nullptr;
    auto frame = ZTRef<ZTAudioFrame>::adopt(m_demuxer->nextAudioFrame());
    if (frame && isBeyondDuration(frame.get()))
        return nullptr;
    return frame.take();
}

ZTSubtitleFrame *VPMedia::nextSubtitleFrame()
{
    return m_demuxer ? m_demuxer->nextSubtitleFrame() : nullptr;
}

ZTMetadata *VPMedia::metadata()
{
    return nullptr;
}

int VPMedia::subtitleCodecId()
{
    return m_demuxer ? m_demuxer->subtitleCodecId() : 0;
}

int VPMedia::audioCodec()
{
    return m_demuxer ? m_demuxer->audioCodec() : 0;
}

int VPMedia::videoCodec()
{
    return m_demuxer ? m_demuxer->videoCodec() : 0;
}

bool VPMedia::hasSubtitleStream()
{
    return m_demuxer && m_demuxer->hasSubtitleStream();
}

const char *VPMedia::sourcePath()
{
    return nullptr;
}

ZTIOSource *VPMedia::ioSource()
{
    return m_demuxer ? m_demuxer->ioSource() : nullptr;
}

AVBufferRef *VPMedia::videoHardwareDevice()
{
    return m_demuxer ? m_demuxer->videoHardwareDevice() : nullptr;
}

void VPMedia::setUseDecoderCache(bool)
{
    // The adapter's video path reads on the caller's thread under frameLock.
}

ZTBufferSrcParameter *VPMedia::bufferSourceParameter(int streamIndex)
{
    return m_demuxer ? m_demuxer->bufferSourceParameter(streamIndex) : nullptr;
}

ZTVideoDescription *VPMedia::newVideoDescription()
{
    return m_demuxer ? m_demuxer->videoDescription() : nullptr;
}

bool VPMedia::hasVideoDecoder()
{
    return m_demuxer && m_demuxer->hasVideoDecoder();
}

bool VPMedia::hasAudioDecoder()
{
    return m_demuxer && m_demuxer->hasAudioDecoder();
}

// True without a demuxer, so a file that did not open reads as ended instead of asking again
// forever.
bool VPMedia::isEndOfStream(int kind)
{
    return !m_demuxer || m_demuxer->isEndOfStream(kind);
}

int VPMedia::frameRateNum()
{
    return m_demuxer ? m_demuxer->frameRateNum() : 0;
}

int VPMedia::frameRateDen()
{
    return m_demuxer ? m_demuxer->frameRateDen() : 0;
}

const char *VPMedia::formatName()
{
    return nullptr;
}

int64_t VPMedia::startTime(int kind)
{
    return m_demuxer ? m_demuxer->startTime(kind) : 0;
}
