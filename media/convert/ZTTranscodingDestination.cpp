#include "ZTTranscodingDestination.h"

#include "ZTAudioDescription.h"
#include "ZTAudioEncoderSettings.h"
#include "ZTAudioFrame.h"
#include "ZTBufferSrcParameter.h"
#include "ZTCodecCatalog.h"
#include "ZTFormatDescription.h"
#include "ZTHardwareSupport.h"
#include "ZTMetadata.h"
#include "ZTRef.h"
#include "ZTResampleFilterGraph.h"
#include "ZTScaleFilterGraph.h"
#include "ZTTime.h"
#include "ZTTranscodingSource.h"
#include "ZTVideoDescription.h"
#include "ZTVideoEncoderSettings.h"
#include "ZTVideoFrame.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace {
constexpr int CodecAac = 1;
constexpr int CodecH264 = 101;
constexpr int CodecH265 = 102;
constexpr int CodecXvid = 106;
constexpr int CodecMjpeg = 117;
constexpr int FormatMpgA = 8;
constexpr int FormatDpg = 10;
constexpr int FormatMpgB = 12;
constexpr int FormatM4v = 108;
constexpr int FormatM4a = 109;
constexpr int CoverSide = 600;
constexpr int CoverBitRate = 380000;
constexpr int CoverRate = 25;
constexpr int ErrorTextSize = 64;

struct ErrorText {
    explicit ErrorText(int code) { av_strerror(code, text, sizeof text); }
    char text[ErrorTextSize];
};

bool isOpen(const AVCodecContext *context)
{
    return context && avcodec_is_open(const_cast<AVCodecContext *>(context));
}

void freeEncoder(AVCodecContext **context)
{
    avcodec_free_context(context);
}

template <typename T>
void releaseObject(T **object)
{
    if (*object)
        (*object)->release();
    *object = nullptr;
}
}

ZTTranscodingDestination::ZTTranscodingDestination(const char *outputPath, ZTFormatDescription *format,
                                                   ZTTranscodingSource *source)
    : m_outputPath(),
      m_format(format),
      m_source(source),
      m_resampleGraph(nullptr),
      m_scaleGraph(nullptr),
      m_packet(av_packet_alloc()),
      m_output(nullptr),
      m_audioStream(nullptr),
      m_videoStream(nullptr),
      m_coverStream(nullptr),
      m_audioEncoder(nullptr),
      m_videoEncoder(nullptr),
      m_coverEncoder(nullptr),
      m_videoFrameCount(0),
      m_headerWritten(false)
{
    snprintf(m_outputPath, sizeof m_outputPath, "%s", outputPath ? outputPath : "");
    if (m_format)
        m_format->retain();
    if (m_source)
        m_source->retain();
}

ZTTranscodingDestination::~ZTTranscodingDestination()
{
    releaseObject(&m_scaleGraph);
    releaseObject(&m_resampleGraph);
    av_packet_free(&m_packet);
    releaseOutput();
    releaseObject(&m_source);
    releaseObject(&m_format);
}

void ZTTranscodingDestination::releaseOutput()
{
    freeEncoder(&m_audioEncoder);
    freeEncoder(&m_videoEncoder);
    freeEncoder(&m_coverEncoder);
    if (m_output) {
        if (!(m_output->oformat->flags & AVFMT_NOFILE))
            avio_closep(&m_output->pb);
        avformat_free_context(m_output);
        m_output = nullptr;
    }
    m_audioStream = m_videoStream = m_coverStream = nullptr;
    m_headerWritten = false;
}

const AVCodec *ZTTranscodingDestination::selectEncoder(int codec, const ZTVideoDescription *video)
{
    const char *preferred = nullptr;
    if (codec == CodecXvid)
        preferred = "libxvid";
    else if (codec == CodecAac)
        preferred = "libfdk_aac";
    else if ((codec == CodecH264 || codec == CodecH265) && video
             && ZTHardwareSupport::canEncode(codec, video->width(), video->height()))
        preferred = codec == CodecH264 ? "h264_videotoolbox" : "hevc_videotoolbox";
    if (preferred) {
        if (const AVCodec *encoder = avcodec_find_encoder_by_name(preferred))
            return encoder;
    }
    return avcodec_find_encoder(avCodecIdForCodec(codec));
}

bool ZTTranscodingDestination::prepareEncoders(ZTFormatDescription *format)
{
    if (format && format != m_format) {
        format->retain();
        releaseObject(&m_format);
        m_format = format;
    }
    releaseOutput();
    const int formatID = m_format ? m_format->formatID() : -1;
    const char *muxer = formatID == FormatMpgA || formatID == FormatMpgB ? "dvd" : nullptr;
    if (!m_format || avformat_alloc_output_context2(&m_output, nullptr, muxer, m_outputPath) < 0 || !m_output) {
        printf("Could not deduce output format from file\n");
        return false;
    }
    if (const ZTVideoDescription *video = m_format->videoDescription()) {
        const AVCodec *encoder = selectEncoder(video->codec(), video);
        if (!encoder) {
            fputs("videoCodec not found\n", stderr);
            return false;
        }
        if (setupVideoEncoder(encoder, *video) < 0) {
            fputs("video parameters set err\n", stderr);
            return false;
        }
    }
    if (const ZTAudioDescription *audio = m_format->audioDescription()) {
        const AVCodec *encoder = selectEncoder(audio->codec(), nullptr);
        if (!encoder) {
            fputs("audioCodec not found\n", stderr);
            return false;
        }
        if (setupAudioEncoder(encoder, *audio) < 0) {
            fputs("audio parameters set err\n", stderr);
            return false;
        }
    }
    setupCoverEncoder();
    return true;
}

int ZTTranscodingDestination::setupVideoEncoder(const AVCodec *encoder, const ZTVideoDescription &description)
{
    m_videoEncoder = avcodec_alloc_context3(encoder);
    if (!m_videoEncoder) {
        fputs("Could not allocate audio codec context\n", stderr);
        return -1;
    }
    AVCodecContext *context = m_videoEncoder;
    context->thread_count = av_cpu_count();
    ZTRef<ZTVideoDescription> source = ZTRef<ZTVideoDescription>::adopt(m_source->videoDescription());
    // Nothing to encode: the context stays unopened and gets no stream.
    if (!source)
        return 1;
    if (!ZTVideoEncoderSettings::size(description, *source, &context->width, &context->height))
        return -1;
    if (description.sampleAspectRatioNum() != 0 && description.sampleAspectRatioDen() != 0)
        context->sample_aspect_ratio = AVRational{description.sampleAspectRatioNum(), description.sampleAspectRatioDen()};
    context->time_base =
        ZTVideoEncoderSettings::timeBase(encoder, description, m_source->frameRateNum(), m_source->frameRateDen());
    context->framerate = AVRational{context->time_base.den, context->time_base.num};
    context->bit_rate = ZTVideoEncoderSettings::bitRate(description, m_source->formatName(), context->width,
                                                        context->height, context->framerate);
    context->pix_fmt = ZTVideoEncoderSettings::pixelFormat(encoder, description.format());
    ZTVideoEncoderSettings::applyMpegSettings(context);
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context, encoder, nullptr) < 0) {
        fputs("Could not open codec\n", stderr);
        return -1;
    }
    return 1;
}

int ZTTranscodingDestination::setupAudioEncoder(const AVCodec *encoder, const ZTAudioDescription &description)
{
    m_audioEncoder = avcodec_alloc_context3(encoder);
    if (!m_audioEncoder) {
        fputs("Could not allocate audio codec context\n", stderr);
        return -1;
    }
    AVCodecContext *context = m_audioEncoder;
    ZTRef<ZTAudioDescription> source = ZTRef<ZTAudioDescription>::adopt(m_source->audioDescription());
    ZTAudioEncoderSettings::applyBitRate(context, description, source.get(), m_format->formatID());
    ZTAudioEncoderSettings::applySampleFormat(context);
    ZTAudioEncoderSettings::applySampleRate(context, description, source.get());
    context->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    ZTAudioEncoderSettings::applyChannelLayout(context, description, source.get());
    // Samples are stamped in this time base (see queueAudioSamples).
    context->time_base = AVRational{1, context->sample_rate > 0 ? context->sample_rate : 1};
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context, encoder, nullptr) < 0) {
        fputs("Could not open codec\n", stderr);
        return -1;
    }
    return 1;
}

void ZTTranscodingDestination::setupCoverEncoder()
{
    const int formatID = m_format->formatID();
    if (formatID == FormatM4a || formatID == FormatM4v)
        return;
    ZTRef<ZTVideoDescription> cover = ZTRef<ZTVideoDescription>::adopt(new ZTVideoDescription());
    cover->setCodec(CodecMjpeg);
    cover->setWidth(CoverSide);
    cover->setHeight(CoverSide);
    cover->setBitRate(CoverBitRate);
    cover->setFormat(AV_PIX_FMT_YUVJ420P);
    cover->setTimeBase(1, CoverRate);
    const AVCodec *encoder = selectEncoder(CodecMjpeg, cover.get());
    if (!encoder) {
        fputs("metaCodec not found\n", stderr);
        return;
    }
    m_coverEncoder = avcodec_alloc_context3(encoder);
    if (!m_coverEncoder) {
        fputs("Could not allocate audio codec context\n", stderr);
        fputs("meta parameters set err\n", stderr);
        return;
    }
    m_coverEncoder->width = cover->width();
    m_coverEncoder->height = cover->height();
    m_coverEncoder->time_base = AVRational{1, CoverRate};
    m_coverEncoder->framerate = AVRational{CoverRate, 1};
    m_coverEncoder->pix_fmt = static_cast<AVPixelFormat>(cover->format());
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        m_coverEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_coverEncoder, encoder, nullptr) < 0) {
        fputs("Could not open codec\n", stderr);
        fputs("meta parameters set err\n", stderr);
    }
}

AVStream *ZTTranscodingDestination::addStream(const AVCodecContext *encoder)
{
    AVStream *stream = avformat_new_stream(m_output, nullptr);
    if (!stream)
        return nullptr;
    stream->time_base = encoder->time_base;
    stream->sample_aspect_ratio = encoder->sample_aspect_ratio;
    if (avcodec_parameters_from_context(stream->codecpar, encoder) < 0) {
        fputs("Could not copy the stream parameters\n", stderr);
        return nullptr;
    }
    return stream;
}

int ZTTranscodingDestination::openOutput()
{
    if (!m_output || !m_format)
        return -8;
    const int formatID = m_format->formatID();
    ZTRef<ZTVideoDescription> sourceVideo = ZTRef<ZTVideoDescription>::adopt(m_source->videoDescription());
    if (m_format->videoDescription() && sourceVideo && formatID != FormatDpg && isOpen(m_videoEncoder))
        m_videoStream = addStream(m_videoEncoder);
    if (m_format->audioDescription() && formatID != FormatDpg && isOpen(m_audioEncoder))
        m_audioStream = addStream(m_audioEncoder);
    const ZTMetadata *metadata = m_source->metadata();
    if (metadata && metadata->coverPicture() && isOpen(m_coverEncoder)) {
        m_coverStream = addStream(m_coverEncoder);
        // Muxers keep such a stream's one picture as the file's cover.
        if (m_coverStream)
            m_coverStream->disposition |= AV_DISPOSITION_ATTACHED_PIC;
    }
    if (metadata)
        av_dict_copy(&m_output->metadata, metadata->dictionary(), 0);

    if (!(m_output->oformat->flags & AVFMT_NOFILE)) {
        const int opened = avio_open(&m_output->pb, m_outputPath, AVIO_FLAG_WRITE);
        if (opened < 0) {
            fprintf(stderr, "Could not open '%s': %s\n", m_outputPath, ErrorText(opened).text);
            return -8;
        }
    }
    const int written = avformat_write_header(m_output, nullptr);
    if (written < 0) {
        fprintf(stderr, "Error occurred when opening output file: %s\n", ErrorText(written).text);
        return -9;
    }
    m_headerWritten = true;
    return written;
}

int64_t ZTTranscodingDestination::videoFrameDuration() const
{
    if (!m_videoEncoder)
        return 0;
    return ZTTime::tickDuration(m_videoEncoder->time_base.num, m_videoEncoder->time_base.den);
}

int64_t ZTTranscodingDestination::videoSlotTime(int64_t slot) const
{
    if (!m_videoEncoder || m_videoEncoder->time_base.num <= 0 || m_videoEncoder->time_base.den <= 0)
        return 0;
    return av_rescale_q(slot, m_videoEncoder->time_base, AVRational{1, static_cast<int>(ZTTime::UnitsPerSecond)});
}

bool ZTTranscodingDestination::scaleGraphFor(const ZTVideoDescription *input, const ZTVideoDescription *output)
{
    if (m_scaleGraph && m_scaleGraph->matches(input, output))
        return true;
    releaseObject(&m_scaleGraph);
    ZTRef<ZTBufferSrcParameter> parameter;
    if (m_videoEncoder->codec_id != AV_CODEC_ID_MJPEG)
        parameter = ZTRef<ZTBufferSrcParameter>::adopt(m_source->bufferSourceParameter(-1));
    if (parameter) {
        parameter->setVideoDescription(input);
        m_scaleGraph = new ZTScaleFilterGraph(parameter.get(), output);
    } else {
        m_scaleGraph = new ZTScaleFilterGraph(input, output, 1);
    }
    if (m_scaleGraph->configure(nullptr))
        return true;
    releaseObject(&m_scaleGraph);
    return false;
}

int ZTTranscodingDestination::encodePicture(AVFrame *picture)
{
    picture->pts = m_videoFrameCount++;
    // The decoder's picture types would force the source's GOP structure on
    // the encoder.
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    return encodeAndWrite(m_videoEncoder, m_videoStream, picture);
}

int ZTTranscodingDestination::encodeVideoFrame(ZTVideoFrame *frame)
{
    if (!isOpen(m_videoEncoder) || !frame || !frame->avFrame())
        return -1;
    ZTRef<ZTVideoDescription> output = ZTRef<ZTVideoDescription>::adopt(new ZTVideoDescription(m_videoEncoder));
    const ZTVideoDescription *input = frame->videoDescription();
    if (input->isEqual(*output))
        return encodePicture(frame->avFrame());
    if (!scaleGraphFor(input, output.get()) || !m_scaleGraph->push(frame))
        return -1;
    int result = 0;
    while (ZTFrame *scaled = m_scaleGraph->pull()) {
        result = encodePicture(scaled->avFrame());
        scaled->release();
    }
    return result;
}

int ZTTranscodingDestination::encodeAudioFrame(ZTAudioFrame *frame)
{
    if (!isOpen(m_audioEncoder) || !frame || !frame->avFrame())
        return -1;
    ZTRef<ZTAudioDescription> output = ZTRef<ZTAudioDescription>::adopt(new ZTAudioDescription(m_audioEncoder));
    const ZTAudioDescription *input = frame->audioDescription();
    if (input->isEqual(*output)) {
        queueAudioSamples(frame);
        return 0;
    }
    if (!m_resampleGraph || !m_resampleGraph->matches(input, output.get())) {
        // The old graph's last samples belong before the new format's.
        drainResampleGraph();
        releaseObject(&m_resampleGraph);
        m_resampleGraph = new ZTResampleFilterGraph(input, output.get());
        if (!m_resampleGraph->isConfigured()) {
            releaseObject(&m_resampleGraph);
            return -1;
        }
    }
    if (!m_resampleGraph->push(frame))
        return -1;
    while (ZTFrame *resampled = m_resampleGraph->pull()) {
        queueAudioSamples(resampled);
        resampled->release();
    }
    return 0;
}

void ZTTranscodingDestination::drainResampleGraph()
{
    if (!m_resampleGraph || !m_resampleGraph->push(nullptr))
        return;
    while (ZTFrame *resampled = m_resampleGraph->pull()) {
        queueAudioSamples(resampled);
        resampled->release();
    }
}

void ZTTranscodingDestination::queueAudioSamples(ZTFrame *frame)
{
    AVFrame *samples = frame->avFrame();
    // Frames count in their stream's or their graph's time base; the
    // encoder counts samples.
    const ZTFrameDescription *description = frame->description();
    if (samples->pts != AV_NOPTS_VALUE && description->timeBaseNum() > 0 && description->timeBaseDen() > 0)
        samples->pts = av_rescale_q(samples->pts, AVRational{description->timeBaseNum(), description->timeBaseDen()},
                                    m_audioEncoder->time_base);
    if ((m_audioEncoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || m_audioEncoder->frame_size <= 0) {
        encodeAndWrite(m_audioEncoder, m_audioStream, samples);
        return;
    }
    m_staging.push(m_audioEncoder, samples,
                   [this](AVFrame *block) { encodeAndWrite(m_audioEncoder, m_audioStream, block); });
}

int ZTTranscodingDestination::encodeAndWrite(AVCodecContext *encoder, AVStream *stream, AVFrame *frame)
{
    int result = avcodec_send_frame(encoder, frame);
    if (result < 0) {
        fprintf(stderr, "Error sending a frame to the encoder: %s\n", ErrorText(result).text);
        return 0;
    }
    for (;;) {
        result = avcodec_receive_packet(encoder, m_packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0) {
            fprintf(stderr, "Error encoding a frame: %s\n", ErrorText(result).text);
            break;
        }
        // Packets of a stream that could not be created have nowhere to go.
        if (!stream || !m_headerWritten) {
            av_packet_unref(m_packet);
            continue;
        }
        // The pictures are laid on a constant rate: each lasts one tick. A
        // muxer that sees no duration cuts the last picture off.
        if (m_packet->duration == 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            m_packet->duration = 1;
        av_packet_rescale_ts(m_packet, encoder->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        result = av_interleaved_write_frame(m_output, m_packet);
        av_packet_unref(m_packet);
        if (result < 0) {
            fprintf(stderr, "Error while writing output packet: %s\n", ErrorText(result).text);
            break;
        }
    }
    return result == AVERROR_EOF ? 1 : 0;
}

int ZTTranscodingDestination::writeCoverPacket(const AVPacket *packet)
{
    if (!isOpen(m_coverEncoder) || !m_coverStream || !packet || !m_headerWritten)
        return -1;
    if (av_packet_ref(m_packet, packet) < 0)
        return -1;
    // The picture belongs at the start; its source time stamps mean nothing
    // in the cover stream.
    m_packet->pts = 0;
    m_packet->dts = 0;
    m_packet->stream_index = m_coverStream->index;
    const int result = av_interleaved_write_frame(m_output, m_packet);
    av_packet_unref(m_packet);
    return result;
}

void ZTTranscodingDestination::finishOutput()
{
    if (!m_headerWritten)
        return;
    if (isOpen(m_audioEncoder)) {
        drainResampleGraph();
        // A short last block is padded by the encoder rather than dropped.
        if (AVFrame *rest = m_staging.takeRemainder())
            encodeAndWrite(m_audioEncoder, m_audioStream, rest);
        encodeAndWrite(m_audioEncoder, m_audioStream, nullptr);
    }
    if (isOpen(m_videoEncoder))
        encodeAndWrite(m_videoEncoder, m_videoStream, nullptr);
    if (isOpen(m_coverEncoder))
        encodeAndWrite(m_coverEncoder, m_coverStream, nullptr);
    av_write_trailer(m_output);
    m_headerWritten = false;
}
