/*
 * The constructor checks the stream's parameters and time base, then opens either the VobSub
 * decoder for DVD subtitles or an FFmpeg decoder for any other bitmap codec. m_open is set only
 * once one of them is ready. decode sends each packet down the same path and appends cues timed in
 * microseconds, carrying positioned RGBA pictures. The canvas size comes from the FFmpeg context
 * when it has one, otherwise from the stream parameters or the DVD index text.
 */
#include "ZTBitmapSubtitleDecoder.h"

#include "ZTDVDPalette.h"
#include "ZTVOBSubDecoder.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace {
const AVRational Microseconds = {1, 1000000};

int64_t toMicroseconds(int64_t time, AVRational timeBase)
{
    // For example, 90000 ticks in a 1/90000 time base become 1000000 microseconds.
    return av_rescale_q(time, timeBase, Microseconds);
}

// "size: 720x480" of VobSub index text (the codec private data of a DVD
// subtitle stream in Matroska): the frame the subtitles were made for.
bool indexFrameSize(const uint8_t *text, int size, int *width, int *height)
{
    if (!text || size <= 0)
        return false;
    // Codec private data need not end in a NUL, so it is copied into a string before sscanf reads
    // it.
    const std::string index(reinterpret_cast<const char *>(text), static_cast<size_t>(size));
    const size_t at = index.find("size:");
    if (at == std::string::npos)
        return false;
    int w = 0, h = 0;
    // "size: 720x480" gives 720 and 480. A missing tag, a failed parse or a side outside 1..8192
    // returns false and leaves the outputs untouched.
    if (std::sscanf(index.c_str() + at + 5, " %dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return false;
    *width = w;
    *height = h;
    return true;
}

// One palette-indexed rectangle of an FFmpeg subtitle as a positioned RGBA
// picture; null for a rectangle that is not a usable bitmap.
ZTSubtitleFrame *rectanglePicture(const AVSubtitleRect *rect, int64_t startUs)
{
    if (rect->type != SUBTITLE_BITMAP || rect->w <= 0 || rect->h <= 0 || rect->w > 8192 || rect->h > 8192
        || !rect->data[0] || !rect->data[1] || rect->nb_colors <= 0 || rect->nb_colors > 256)
        return nullptr;
    ZTAVFramePtr picture(av_frame_alloc());
    if (!picture)
        return nullptr;
    picture->format = AV_PIX_FMT_RGBA;
    picture->width = rect->w;
    picture->height = rect->h;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return nullptr;
    // Entries past nb_colors stay zero, so an index beyond the palette gives a transparent pixel.
    // With 4 colours, index 5 reads colours[5] = 0, which has alpha 0.
    uint32_t colours[256] = {};
    std::memcpy(colours, rect->data[1], static_cast<size_t>(rect->nb_colors) * sizeof(uint32_t));
    for (int y = 0; y < rect->h; ++y) {
        const uint8_t *indices = rect->data[0] + static_cast<ptrdiff_t>(y) * rect->linesize[0];
        uint8_t *out = picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0];
        for (int x = 0; x < rect->w; ++x) {
            // FFmpeg's subtitle palettes are native 0xAARRGGBB words.
            const uint32_t argb = colours[indices[x]];
            // The word 0xFF102030 becomes the bytes 0x10, 0x20, 0x30 and 0xFF: red, green, blue,
            // then alpha.
            out[4 * x] = static_cast<uint8_t>(argb >> 16);
            out[4 * x + 1] = static_cast<uint8_t>(argb >> 8);
            out[4 * x + 2] = static_cast<uint8_t>(argb);
            out[4 * x + 3] = static_cast<uint8_t>(argb >> 24);
        }
    }
    picture->pts = startUs;
    auto *frame = new ZTSubtitleFrame(picture.release());
    frame->setPosition(rect->x, rect->y);
    return frame;
}

struct SubtitleHolder {
    AVSubtitle subtitle{};
    ~SubtitleHolder() { avsubtitle_free(&subtitle); }
};
}

ZTBitmapSubtitleDecoder::ZTBitmapSubtitleDecoder(const AVCodecParameters *parameters, AVRational timeBase)
    : m_open(false), m_timeBase(timeBase), m_streamWidth(0), m_streamHeight(0)
{
    if (!parameters || timeBase.num <= 0 || timeBase.den <= 0)
        return;
    m_streamWidth = parameters->width;
    m_streamHeight = parameters->height;
    if (parameters->codec_id == AV_CODEC_ID_DVD_SUBTITLE)
        openDvd(parameters);
    else
        openFFmpeg(parameters);
}

ZTBitmapSubtitleDecoder::~ZTBitmapSubtitleDecoder() = default;

void ZTBitmapSubtitleDecoder::fallbackPalette(uint32_t palette[PaletteSize])
{
    const uint32_t black = 0x108080, white = 0xeb8080, grey = 0x7d8080;
    const uint32_t ramp[4] = {black, white, black, grey};
    // i % 4 repeats the four entries, so entry 6 is black (6 % 4 = 2) and entry 13 is white (13 %
    // 4 = 1).
    for (int i = 0; i < PaletteSize; ++i)
        palette[i] = ramp[i % 4];
}

void ZTBitmapSubtitleDecoder::openDvd(const AVCodecParameters *parameters)
{
    uint32_t entries[PaletteSize];
    if (!ZTDVDPalette::parse(parameters->extradata, parameters->extradata_size, entries))
        fallbackPalette(entries);
    // The DVD decoder notes a missing palette; the fallback makes it legible.
    m_dvd = ZTRef<ZTVOBSubDecoder>::adopt(new ZTVOBSubDecoder(true));
    m_dvd->setPalette(entries);
    // The DVD decoder gets the stream's time base, so its frame times are in stream ticks, and
    // decodeDvd converts them.
    m_dvd->setTimeBase(m_timeBase.num, m_timeBase.den);
    // A size in the index text replaces the width and height taken from the parameters; without
    // one, those stay.
    indexFrameSize(parameters->extradata, parameters->extradata_size, &m_streamWidth, &m_streamHeight);
    m_open = true;
}

void ZTBitmapSubtitleDecoder::openFFmpeg(const AVCodecParameters *parameters)
{
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(parameters->codec_id);
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    if (!descriptor || !(descriptor->props & AV_CODEC_PROP_BITMAP_SUB) || !codec)
        return;
    ZTAVCodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0)
        return;
    // Subtitle times then come out in microseconds.
    context->pkt_timebase = m_timeBase;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return;
    m_context = std::move(context);
    // m_open becomes true only after avcodec_open2 succeeds; any earlier failure leaves m_context
    // empty.
    m_open = true;
}

int ZTBitmapSubtitleDecoder::canvasWidth() const
{
    // The FFmpeg decoder may report a frame size that the stream parameters lacked, so a positive
    // context size wins.
    if (m_context && m_context->width > 0)
        return m_context->width;
    return m_streamWidth;
}

int ZTBitmapSubtitleDecoder::canvasHeight() const
{
    if (m_context && m_context->height > 0)
        return m_context->height;
    return m_streamHeight;
}

void ZTBitmapSubtitleDecoder::decode(const AVPacket *packet, std::vector<ZTSubtitleCue> *cues)
{
    if (!m_open || !packet)
        return;
    if (m_dvd)
        decodeDvd(packet, cues);
    else
        decodeWithFFmpeg(packet, cues);
}

void ZTBitmapSubtitleDecoder::decodeDvd(const AVPacket *packet, std::vector<ZTSubtitleCue> *cues)
{
    m_dvd->decodePacket(packet);
    // Not every packet finishes a frame. A null frame yields no cue, and a frame without a start
    // time is dropped.
    auto frame = ZTRef<ZTSubtitleFrame>::adopt(m_dvd->completedFrame());
    if (!frame || frame->startTime() == AV_NOPTS_VALUE)
        return;
    ZTSubtitleCue cue;
    cue.startUs = toMicroseconds(frame->startTime(), m_timeBase);
    // An end is kept only when it falls after the start; otherwise the cue keeps its default end.
    if (frame->endTime() != AV_NOPTS_VALUE && frame->endTime() > frame->startTime())
        cue.endUs = toMicroseconds(frame->endTime(), m_timeBase);
    cue.pictures.push_back(std::move(frame));
    cues->push_back(std::move(cue));
}

void ZTBitmapSubtitleDecoder::decodeWithFFmpeg(const AVPacket *packet, std::vector<ZTSubtitleCue> *cues)
{
    SubtitleHolder holder;
    int got = 0;
    // The decoder takes a packet it does not change; its signature predates
    // const packets.
    if (avcodec_decode_subtitle2(m_context.get(), &holder.subtitle, &got, const_cast<AVPacket *>(packet)) < 0 || !got)
        return;
    const AVSubtitle &subtitle = holder.subtitle;
    // AVSubtitle.pts is already in microseconds. Only when it is missing is the packet's pts
    // rescaled from the stream time base.
    const int64_t base = subtitle.pts != AV_NOPTS_VALUE ? subtitle.pts : toMicroseconds(packet->pts, m_timeBase);
    if (base == AV_NOPTS_VALUE)
        return;
    ZTSubtitleCue cue;
    // Display times are milliseconds after base. With base 10000000, start 0 and end 2500, the cue
    // runs from 10000000 to 12500000 microseconds.
    cue.startUs = base + int64_t(subtitle.start_display_time) * 1000;
    // Blu-ray and DVB subtitles mostly stay until the next display set;
    // their decoders then give no end or the largest one.
    if (subtitle.end_display_time > subtitle.start_display_time && subtitle.end_display_time != UINT32_MAX)
        cue.endUs = base + int64_t(subtitle.end_display_time) * 1000;
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        // Rectangles that are not usable bitmaps are skipped, and the cue is still appended if
        // none remain.
        if (ZTSubtitleFrame *picture = rectanglePicture(subtitle.rects[i], cue.startUs))
            cue.pictures.push_back(ZTRef<ZTSubtitleFrame>::adopt(picture));
    }
    cues->push_back(std::move(cue));
}
