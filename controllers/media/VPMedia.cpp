#include "VPMedia.h"

#include "VPMediaInfo.h"
#include "VPMediaTexts.h"
#include "VPTrackNames.h"

#include "ZTAudioDescription.h"
#include "ZTAudioFrame.h"
#include "ZTAutoLock.h"
#include "ZTBufferSrcParameter.h"
#include "ZTCriticalSection.h"
#include "ZTDeinterlacer.h"
#include "ZTDemuxerSource.h"
#include "ZTFilterGraph.h"
#include "ZTFilterParameter.h"
#include "ZTIOSource.h"
#include "ZTMediaKind.h"
#include "ZTPullResult.h"
#include "ZTRef.h"
#include "ZTSubtitleOverlay.h"
#include "ZTSubtitleParameter.h"
#include "ZTUprightParameter.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#include <utility>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

namespace {
const int NoSubtitle = -1;
// Player-side seek answers.
const int SeekDone = 0;
const int SeekFailed = 1;
// A bitmap subtitle's scan is nearly always ahead of the pictures; this only
// bounds the wait right after a choice deep into a large file.
const int DefaultSubtitleWaitMs = 1000;

// The graph was built for pictures of this frame's size and format.
bool graphTakes(ZTFilterGraph *graph, const ZTVideoFrame *frame)
{
    const ZTVideoDescription *source = graph->sourceParameter()->videoDescription();
    const AVFrame *picture = frame->avFrame();
    return source && picture && picture->width == source->width() && picture->height == source->height()
           && picture->format == source->format();
}

// A new graph from the frame's format with the given chain, configured; null
// when it does not configure.
ZTFilterGraph *buildGraph(const ZTVideoFrame *frame, ZTFilterGraph *chain, ZTFilterParameter *extra)
{
    auto graph =
        ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(new ZTBufferSrcParameter(frame->videoDescription(), nullptr)));
    for (int i = 0; chain && i < chain->parameterCount(); ++i)
        graph->addParameter(chain->parameterAt(i));
    graph->addParameter(extra);
    return graph->configure() ? graph.take() : nullptr;
}

// Pushes the frame through the graph and takes the picture that comes out;
// the input reference is dropped either way.
ZTVideoFrame *filterPicture(ZTFilterGraph *graph, ZTVideoFrame *frame)
{
    auto input = ZTRef<ZTVideoFrame>::adopt(frame);
    if (!graph->push(input.get()))
        return nullptr;
    return static_cast<ZTVideoFrame *>(graph->pull());
}

// Moves a picture's time stamp by shiftUs (in its own time base).
void shiftPicture(ZTVideoFrame *frame, int64_t shiftUs)
{
    AVFrame *picture = frame ? frame->avFrame() : nullptr;
    const ZTVideoDescription *description = frame ? frame->videoDescription() : nullptr;
    if (!picture || !description || shiftUs == 0 || picture->pts == AV_NOPTS_VALUE || description->timeBaseNum() <= 0
        || description->timeBaseDen() <= 0)
        return;
    picture->pts += av_rescale_q(shiftUs, AVRational{1, 1000000},
                                 AVRational{description->timeBaseNum(), description->timeBaseDen()});
}
}

VPMedia::VPMedia(VPMediaInfo *mediaInfo)
    : m_mediaInfo(mediaInfo),
      m_opened(false),
      m_appliedShift(0),
      m_appliedGeneration(0),
      m_deinterlacer(ZTRef<ZTDeinterlacer>::adopt(new ZTDeinterlacer(true))),
      m_currentSubtitle(NoSubtitle),
      m_appliedSubtitle(NoSubtitle),
      m_subtitleGeneration(0),
      m_subtitleWaitMs(DefaultSubtitleWaitMs),
      m_subtitleLock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_transformLock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_firstFrame(nullptr),
      m_frameLock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection))
{
    if (m_mediaInfo)
        m_externalSubtitles = m_mediaInfo->subtitleFiles();
    if (!open())
        return;
    fillDisplayTexts();
    buildAudioStreamList();
}

VPMedia::~VPMedia()
{
    // The filters and overlays go before the demuxer they were made for,
    // which, declared first, is released last.
    dropSubtitleDrawing();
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
    m_demuxer = std::move(demuxer);
    m_opened = true;
    m_decoderVideoDescription = ZTRef<ZTVideoDescription>::adopt(m_demuxer->videoDescription());
    ZTIOSource *input = m_demuxer->ioSource();
    m_orientation = input->streamOrientation(input->videoStream());
    if (const AVCodecParameters *video = input->videoParameters())
        m_deinterlacer->setFieldOrder(video->field_order);
    m_subtitleTracks = ZTSubtitleTrack::tracksOf(m_demuxer->ioSource());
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
        // The size the picture is shown at: a phone clip stored sideways is
        // as tall as it is shown.
        texts.width = video->width();
        texts.height = video->height();
        if (m_orientation.rotation() % 180 != 0)
            std::swap(texts.width, texts.height);
        texts.bitRateSum += video->bitRate();
        texts.videoCodec = m_demuxer->videoCodec();
        texts.videoCodecName = QString::fromUtf8(m_demuxer->uncataloguedCodecName(ZTMediaKind::Video));
    }
    if (audio) {
        texts.bitRateSum += audio->bitRate();
        texts.audioCodec = m_demuxer->audioCodec();
        texts.audioCodecName = QString::fromUtf8(m_demuxer->uncataloguedCodecName(ZTMediaKind::Audio));
        texts.sampleRate = audio->sampleRate();
        texts.layoutName = QString::fromUtf8(audio->layoutName());
    }
    // A cover is a single picture: the rate its container makes up is none.
    texts.frameRate = m_demuxer->videoIsStillCover() ? 0.0f : m_demuxer->frameRate();
    texts.fileBytes = QFileInfo(m_mediaInfo->path()).size();
    texts.durationUs = m_demuxer->duration();
    m_mediaInfo->setDisplayTexts(texts.resolution(), texts.fps(), texts.dataRate(), texts.dataSize(), texts.format());
}

void VPMedia::buildAudioStreamList()
{
    ZTIOSource *input = m_demuxer->ioSource();
    QStringList names;
    for (int n = 0; n < input->audioStreamCount(); ++n) {
        const int stream = input->audioStreamAt(n);
        names.append(VPTrackNames::name(n + 1, QString::fromUtf8(input->streamLanguage(stream)),
                                        QString::fromUtf8(input->streamTitle(stream))));
    }
    m_audioStreamList.setEntries(names);
}

QStringList VPMedia::subtitleTrackNames() const
{
    QStringList names;
    int number = 0;
    for (const ZTSubtitleTrack &track : m_subtitleTracks)
        names.append(
            VPTrackNames::name(++number, QString::fromStdString(track.language), QString::fromStdString(track.title)));
    return names;
}

QString VPMedia::subtitleFontsFolder()
{
    // WenQuanYi Micro Hei, then Noto CJK: either draws Chinese, Japanese and
    // Korean text.
    static const QString folder = [] {
        for (const char *candidate : {"/usr/share/fonts/truetype/wqy", "/usr/share/fonts/opentype/noto"}) {
            if (QDir(QString::fromLatin1(candidate)).exists())
                return QString::fromLatin1(candidate);
        }
        return QString();
    }();
    return folder;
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
    const int previous = m_demuxer->audioStreamIndex();
    const int streamIndex = input->audioStreamAt(n);
    printf("audio stream index %d\n", streamIndex);
    const int result = m_demuxer->selectAudioStream(streamIndex);
    // A track whose decoder does not open would leave the file silent: the
    // track that played goes on.
    if (result < 0 && previous >= 0 && previous != streamIndex)
        m_demuxer->selectAudioStream(previous);
    return result;
}

int VPMedia::audioTrack() const
{
    if (!m_demuxer)
        return -1;
    ZTIOSource *input = m_demuxer->ioSource();
    const int streamIndex = m_demuxer->audioStreamIndex();
    for (int n = 0; n < input->audioStreamCount(); ++n) {
        if (input->audioStreamAt(n) == streamIndex)
            return n;
    }
    return -1;
}

int VPMedia::embeddedSubtitleCount() const
{
    return static_cast<int>(m_subtitleTracks.size());
}

int VPMedia::storedSubtitleCount() const
{
    ZTAutoLock lock(m_subtitleLock.get());
    return embeddedSubtitleCount() + static_cast<int>(m_externalSubtitles.size());
}

int VPMedia::subtitleIndex() const
{
    ZTAutoLock lock(m_subtitleLock.get());
    return m_currentSubtitle;
}

QStringList VPMedia::externalSubtitles() const
{
    ZTAutoLock lock(m_subtitleLock.get());
    return m_externalSubtitles;
}

void VPMedia::requestSubtitle(int index)
{
    ZTAutoLock lock(m_subtitleLock.get());
    if (index == m_currentSubtitle)
        return;
    if (index == NoSubtitle || index < storedSubtitleCount())
        m_currentSubtitle = index;
}

void VPMedia::setSubtitleIndex(int index)
{
    requestSubtitle(index);
}

int VPMedia::storedSubtitleIndex() const
{
    if (!m_mediaInfo)
        return NoSubtitle;
    const int embedded = embeddedSubtitleCount();
    const int track = m_mediaInfo->subtitleTrack();
    if (track >= 0)
        return track < embedded ? track : NoSubtitle;
    const int file = m_mediaInfo->subtitleIndex();
    ZTAutoLock lock(m_subtitleLock.get());
    return file >= 0 && file < m_externalSubtitles.size() ? embedded + file : NoSubtitle;
}

void VPMedia::chooseStoredSubtitle()
{
    requestSubtitle(storedSubtitleIndex());
}

void VPMedia::setExternalSubtitleIndex(int index)
{
    if (index == NoSubtitle)
        requestSubtitle(NoSubtitle);
    else if (index >= 0)
        requestSubtitle(embeddedSubtitleCount() + index);
}

int VPMedia::addExternalSubtitle(const QString &path)
{
    ZTVideoFrame *first = m_firstFrame.load();
    if (!first && m_demuxer) {
        ZTAutoLock lock(m_frameLock.get());
        first = m_firstFrame.load();
        if (!first) {
            auto picture = ZTRef<ZTVideoFrame>::adopt(m_demuxer->nextVideoFrame());
            keepFirstFrame(picture.get());
            first = m_firstFrame.load();
        }
    }
    if (first) {
        // The file must burn into this media's pictures: a test graph shows
        // whether the subtitle filter can read it.
        auto subtitles = ZTRef<ZTSubtitleParameter>::adopt(new ZTSubtitleParameter(path.toUtf8().constData(), 0));
        auto test = ZTRef<ZTFilterGraph>::adopt(buildGraph(first, nullptr, subtitles.get()));
        if (!test)
            return -1;
    }
    ZTAutoLock lock(m_subtitleLock.get());
    m_externalSubtitles.append(path);
    return embeddedSubtitleCount() + static_cast<int>(m_externalSubtitles.size()) - 1;
}

void VPMedia::reloadSubtitle()
{
    ZTAutoLock lock(m_subtitleLock.get());
    ++m_subtitleGeneration;
}

void VPMedia::setVideoFilter(ZTFilterGraph *graph)
{
    ZTAutoLock lock(m_transformLock.get());
    m_transformGraph = ZTRef<ZTFilterGraph>::share(graph);
    if (m_transformGraph && !m_transformGraph->configure())
        m_transformGraph.reset();
}

// ---- the video path ---------------------------------------------------------

bool VPMedia::isBeyondDuration(const ZTFrame *frame)
{
    // Frames and the duration count from the file's start. Unsigned, so that
    // a time before the start counts as beyond. A file that does not know
    // its length (raw elementary video) plays all it has.
    const int64_t length = duration();
    return length > 0 && static_cast<uint64_t>(frame->presentationTime()) > static_cast<uint64_t>(length);
}

void VPMedia::keepFirstFrame(ZTVideoFrame *frame)
{
    if (!frame || m_firstFrame.load())
        return;
    m_firstFrameHeld = ZTRef<ZTVideoFrame>::share(frame);
    m_firstFrame.store(frame);
}

ZTVideoFrame *VPMedia::readVideoFrame(bool endAtDuration)
{
    ZTAutoLock lock(m_frameLock.get());
    auto frame = ZTRef<ZTVideoFrame>::adopt(m_demuxer->nextVideoFrame());
    if (frame && endAtDuration && isBeyondDuration(frame.get()))
        return nullptr;
    keepFirstFrame(frame.get());
    return frame.take();
}

int64_t VPMedia::pictureTimeOrigin() const
{
    // The demuxer stamps pictures on the file's time line: from its start,
    // which lies here on the container's.
    return m_demuxer ? m_demuxer->ioSource()->timeOrigin() : 0;
}

int64_t VPMedia::subtitleTimeShift(bool ownStream) const
{
    // The file's own subtitle streams keep the container's times; a subtitle
    // file counts from the file's start, as the pictures do.
    return ownStream ? pictureTimeOrigin() : 0;
}

void VPMedia::dropSubtitleDrawing()
{
    m_subtitleGraph.reset();
    m_subtitleOverlay.reset();
}

void VPMedia::updateSubtitleGraph(ZTVideoFrame *frame)
{
    int current = NoSubtitle;
    int generation = 0;
    QString externalPath;
    const int embedded = embeddedSubtitleCount();
    {
        ZTAutoLock lock(m_subtitleLock.get());
        current = m_currentSubtitle;
        generation = m_subtitleGeneration;
        if (current >= embedded && current - embedded < m_externalSubtitles.size())
            externalPath = m_externalSubtitles.at(current - embedded);
    }
    if (!frame || current < 0) {
        dropSubtitleDrawing();
        return;
    }
    const bool ownStream = current < embedded;
    const bool bitmap = ownStream && m_subtitleTracks[static_cast<size_t>(current)].bitmap;
    const bool same = m_appliedSubtitle == current && m_appliedGeneration == generation;
    // The overlay follows the pictures' size by itself; the text renderer's
    // graph is made for one size and format, and a stream that changes
    // resolution needs a graph of its own, or no later picture gets through.
    if (same && (m_subtitleOverlay || (m_subtitleGraph && graphTakes(m_subtitleGraph.get(), frame))))
        return;
    dropSubtitleDrawing();
    m_appliedSubtitle = current;
    m_appliedGeneration = generation;
    m_appliedShift = subtitleTimeShift(ownStream);
    if (bitmap) {
        // Pictures, which the text renderer cannot draw: our own overlay.
        m_subtitleOverlay = ZTRef<ZTSubtitleOverlay>::adopt(
            new ZTSubtitleOverlay(m_demuxer->sourcePath(), m_subtitleTracks[static_cast<size_t>(current)].streamIndex));
        return;
    }
    const QByteArray path = ownStream ? QByteArray(m_demuxer->sourcePath()) : externalPath.toUtf8();
    auto subtitles =
        ZTRef<ZTSubtitleParameter>::adopt(new ZTSubtitleParameter(path.constData(), ownStream ? current : 0));
    subtitles->setFontsFolder(subtitleFontsFolder().toUtf8().constData());
    m_subtitleGraph = ZTRef<ZTFilterGraph>::adopt(buildGraph(frame, nullptr, subtitles.get()));
    if (!m_subtitleGraph) {
        ZTAutoLock lock(m_subtitleLock.get());
        if (m_currentSubtitle == current)
            m_currentSubtitle = NoSubtitle;
    }
}

ZTVideoFrame *VPMedia::drawSubtitle(ZTVideoFrame *frame)
{
    if (m_subtitleOverlay)
        return m_subtitleOverlay->draw(frame, frame->presentationTime() + m_appliedShift, m_subtitleWaitMs.load());
    if (!m_subtitleGraph)
        return frame;
    // The renderer looks its events up by the picture's time stamp.
    shiftPicture(frame, m_appliedShift);
    ZTVideoFrame *drawn = filterPicture(m_subtitleGraph.get(), frame);
    shiftPicture(drawn, -m_appliedShift);
    return drawn;
}

ZTVideoFrame *VPMedia::applyTransform(ZTVideoFrame *frame)
{
    ZTRef<ZTFilterGraph> graph;
    {
        ZTAutoLock lock(m_transformLock.get());
        graph = ZTRef<ZTFilterGraph>::share(m_transformGraph.get());
    }
    if (!graph)
        return frame;
    if (!graphTakes(graph.get(), frame)) {
        // Same chain, rebuilt for the pictures that come now.
        auto rebuilt = ZTRef<ZTFilterGraph>::adopt(buildGraph(frame, graph.get(), nullptr));
        ZTAutoLock lock(m_transformLock.get());
        if (m_transformGraph.get() == graph.get())
            m_transformGraph = ZTRef<ZTFilterGraph>::share(rebuilt.get());
        graph = std::move(rebuilt);
        if (!graph)
            return frame;
    }
    return filterPicture(graph.get(), frame);
}

bool VPMedia::subtitleRequested() const
{
    ZTAutoLock lock(m_subtitleLock.get());
    return m_currentSubtitle != NoSubtitle;
}

ZTVideoFrame *VPMedia::turnUpright(ZTVideoFrame *frame)
{
    if (!m_uprightGraph || !graphTakes(m_uprightGraph.get(), frame)) {
        m_uprightGraph.reset();
        auto upright = ZTRef<ZTUprightParameter>::adopt(new ZTUprightParameter(m_orientation));
        m_uprightGraph = ZTRef<ZTFilterGraph>::adopt(buildGraph(frame, nullptr, upright.get()));
        if (!m_uprightGraph)
            return frame;
    }
    return filterPicture(m_uprightGraph.get(), frame);
}

ZTVideoFrame *VPMedia::runVideoFilters(ZTVideoFrame *frame, bool forPlayer)
{
    // The output turns the player's pictures upright as it draws them, which
    // costs nothing. A subtitle or the user's rotation must see the picture
    // upright, though, so then it is turned here first.
    bool turnFirst = false;
    if (frame && forPlayer && (m_orientation.rotation() != 0 || m_orientation.horizontalFlip())) {
        ZTAutoLock lock(m_transformLock.get());
        turnFirst = static_cast<bool>(m_transformGraph);
    }
    if (frame && forPlayer && !turnFirst && (m_orientation.rotation() != 0 || m_orientation.horizontalFlip()))
        turnFirst = subtitleRequested();
    if (frame && turnFirst)
        frame = turnUpright(frame);
    updateSubtitleGraph(frame);
    if (frame)
        frame = drawSubtitle(frame);
    if (frame)
        frame = applyTransform(frame);
    if (frame && forPlayer)
        frame->setOrientation(turnFirst ? ZTDisplayOrientation() : m_orientation);
    return frame;
}

ZTVideoFrame *VPMedia::nextVideoFrame()
{
    if (!m_demuxer)
        return nullptr;
    return runVideoFilters(readVideoFrame(false), false);
}

// ---- the player's interface -------------------------------------------------

ZTAudioDescription *VPMedia::audioDescription()
{
    return m_demuxer ? m_demuxer->audioDescription() : nullptr;
}

int64_t VPMedia::duration()
{
    // 0 for a length the file does not know.
    return m_demuxer ? std::max<int64_t>(m_demuxer->duration(), 0) : 0;
}

float VPMedia::frameRate()
{
    return m_demuxer ? m_demuxer->frameRate() : 0.0f;
}

int64_t VPMedia::audioDuration()
{
    return duration();
}

int64_t VPMedia::videoDuration()
{
    return duration();
}

int VPMedia::nextAudioFrame(ZTAudioFrame **frame)
{
    ZTAudioFrame *next = m_demuxer ? m_demuxer->nextAudioFrame() : nullptr;
    if (next) {
        *frame = next;
        return ZTPullResult::Frame;
    }
    return isEndOfStream(ZTMediaKind::Audio) ? ZTPullResult::Ended : ZTPullResult::NothingNow;
}

int VPMedia::nextVideoFrame(ZTVideoFrame **frame)
{
    ZTVideoFrame *next = nullptr;
    if (m_demuxer) {
        next = m_deinterlacer->next([this] { return readVideoFrame(true); },
                                    [this] { return isEndOfStream(ZTMediaKind::Video); });
        next = runVideoFilters(next, true);
    }
    if (next) {
        *frame = next;
        return ZTPullResult::Frame;
    }
    return isEndOfStream(ZTMediaKind::Video) ? ZTPullResult::Ended : ZTPullResult::NothingNow;
}

int VPMedia::seekForPlayer(int64_t timeUs)
{
    // Pictures held back for deinterlacing belong to the old place.
    m_deinterlacer->reset();
    return seekForTranscoding(timeUs) ? SeekDone : SeekFailed;
}

void VPMedia::setDeinterlaceMode(int mode)
{
    m_deinterlacer->setMode(mode);
}

int VPMedia::deinterlaceMode() const
{
    return m_deinterlacer->mode();
}

// A stream that cannot be decoded counts as absent, so that the other kind
// plays and the end is reached.
bool VPMedia::hasAudio()
{
    return m_demuxer && m_demuxer->hasAudioDecoder();
}

bool VPMedia::hasVideo()
{
    return m_demuxer && m_demuxer->hasVideoDecoder();
}

ZTVideoDescription *VPMedia::playerVideoDescription()
{
    if (ZTVideoFrame *first = m_firstFrame.load())
        return first->videoDescription();
    return m_decoderVideoDescription.get();
}

// ---- the converter's interface ----------------------------------------------

bool VPMedia::seekForTranscoding(int64_t timeUs)
{
    return m_demuxer && m_demuxer->seekTo(timeUs);
}

ZTAudioFrame *VPMedia::nextAudioFrame()
{
    // A conversion runs to the real end, which a container may place beyond
    // its stated duration (VBR MP3 without a header).
    return m_demuxer ? m_demuxer->nextAudioFrame() : nullptr;
}

ZTSubtitleFrame *VPMedia::nextSubtitleFrame()
{
    return m_demuxer ? m_demuxer->nextSubtitleFrame() : nullptr;
}

ZTMetadata *VPMedia::metadata()
{
    return m_demuxer ? m_demuxer->metadata() : nullptr;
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
