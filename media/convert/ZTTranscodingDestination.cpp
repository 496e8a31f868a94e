/*
 * Writes one converted file. prepareEncoders makes the output context for the chosen container and
 * opens the video and audio encoders. openOutput adds the streams, tags, chapters and cover,
 * creates the file through ZTOutputFile and writes the header. encodeVideoFrame and
 * encodeAudioFrame then feed decoded frames, and finishOutput drains the encoders and writes the
 * trailer. verifyOutput reads the written file back against the expected streams and duration,
 * after which commitOutput or discardOutput settles it. Pictures are turned upright when the
 * container keeps no display matrix and are scaled to the encoder's size; sound is resampled and
 * regrouped into the encoder's frame size. The first failure's text is kept in m_failure; once it
 * is set, no further packet is encoded and the output is neither verified nor committed. One
 * AVPacket, m_packet, is reused for every write.
 */
#include "ZTTranscodingDestination.h"

#include "ZTAudioDescription.h"
#include "ZTAudioEncoderSettings.h"
#include "ZTAudioFrame.h"
#include "ZTBufferSrcParameter.h"
#include "ZTCodecCatalog.h"
#include "ZTCoverArt.h"
#include "ZTFilterGraph.h"
#include "ZTFormatDescription.h"
#include "ZTHardwareSupport.h"
#include "ZTIOSource.h"
#include "ZTMediaKind.h"
#include "ZTMetadata.h"
#include "ZTOutputCheck.h"
#include "ZTOutputFile.h"
#include "ZTOutputMetadata.h"
#include "ZTRef.h"
#include "ZTResampleFilterGraph.h"
#include "ZTScaleFilterGraph.h"
#include "ZTTime.h"
#include "ZTTranscodingSource.h"
#include "ZTUprightSteps.h"
#include "ZTVideoDescription.h"
#include "ZTVideoEncoderSettings.h"
#include "ZTVideoFrame.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

namespace {
// Codec and format numbers as the descriptions' codec() and formatID() report them.
constexpr int CodecAac = 1;
constexpr int CodecH264 = 101;
constexpr int CodecH265 = 102;
constexpr int CodecXvid = 106;
constexpr int FormatMpgA = 8;
constexpr int FormatDpg = 10;
constexpr int FormatMpgB = 12;
constexpr int ErrorTextSize = 64;
// Time base of ZTTime units, the scale used for stream starts, chapter offsets and the duration
// check.
const AVRational Microseconds{1, static_cast<int>(ZTTime::UnitsPerSecond)};

// Containers that carry a display matrix; the others get upright pictures.
// (FFmpeg's Matroska writer keeps none.)
const char *const MatrixMuxers[] = {"mp4", "mov", "ipod", "3gp", "3g2", "psp", "ismv", "f4v"};
// Containers that keep a cover picture as a stream of one picture; Matroska
// keeps it as an attached file.
const char *const CoverStreamMuxers[] = {"mp3", "mp4", "ipod", "flac"};
const char CoverAttachmentMuxer[] = "matroska";

// Used only as a temporary inside one expression, e.g. ErrorText(result).text, so the buffer lives
// as long as the call that reads it.
struct ErrorText {
    explicit ErrorText(int code) { av_strerror(code, text, sizeof text); }
    char text[ErrorTextSize];
};

// Exact, case-sensitive match of a muxer's short name against a list.
template <size_t N>
bool isOneOf(const char *name, const char *const (&names)[N])
{
    for (const char *candidate : names) {
        if (strcmp(name, candidate) == 0)
            return true;
    }
    return false;
}

bool isOpen(const AVCodecContext *context)
{
    return context && avcodec_is_open(const_cast<AVCodecContext *>(context));
}

// The start of a kind's stream in microseconds.
int64_t streamStart(ZTTranscodingSource *source, int kind)
{
    // No input, or a non-positive time base, gives 0. E.g. a start of 3003 in 1/30000 is 0.1001 s,
    // which is 100100 units at a microsecond scale.
    ZTIOSource *input = source->ioSource();
    const AVRational *timeBase =
        input ? input->streamTimeBase(kind == ZTMediaKind::Audio ? input->audioStream() : input->videoStream())
              : nullptr;
    if (!timeBase || timeBase->num <= 0 || timeBase->den <= 0)
        return 0;
    return av_rescale_q(source->startTime(kind), *timeBase, Microseconds);
}
}

// The path is copied into a fixed buffer, cut at the buffer's size and empty for null. The format
// and source are shared, not taken over.
ZTTranscodingDestination::ZTTranscodingDestination(const char *outputPath, ZTFormatDescription *format,
                                                   ZTTranscodingSource *source)
    : m_outputPath(),
      m_format(ZTRef<ZTFormatDescription>::share(format)),
      m_source(ZTRef<ZTTranscodingSource>::share(source)),
      m_packet(av_packet_alloc()),
      m_audioStream(nullptr),
      m_videoStream(nullptr),
      m_coverStream(nullptr),
      m_coverWidth(0),
      m_coverHeight(0),
      m_displayMatrix(),
      m_hasDisplayMatrix(false),
      m_keepsDisplayMatrix(false),
      m_origin(0),
      m_videoFrameCount(0),
      m_audioSamples(0),
      m_headerWritten(false),
      m_stop(nullptr)
{
    snprintf(m_outputPath, sizeof m_outputPath, "%s", outputPath ? outputPath : "");
}

// Filter graphs go first, then the encoders, cover, output context and file, and the shared source
// and format last.
ZTTranscodingDestination::~ZTTranscodingDestination()
{
    m_scaleGraph.reset();
    m_resampleGraph.reset();
    m_uprightGraph.reset();
    releaseOutput();
    m_source.reset();
    m_format.reset();
}

void ZTTranscodingDestination::releaseOutput()
{
    m_audioEncoder.reset();
    m_videoEncoder.reset();
    m_cover.reset();
    // The file's I/O context belongs to the file (custom I/O), which an
    // unfinished output takes away with it: freed after the context.
    m_output.reset();
    m_file.reset();
    // The streams belonged to the freed context, so their pointers are cleared with it.
    m_audioStream = m_videoStream = m_coverStream = nullptr;
    m_headerWritten = false;
}

// All messages are printed, but only the first is kept for the user. Returns -1 so callers can
// return it directly.
int ZTTranscodingDestination::fail(const std::string &text)
{
    fprintf(stderr, "%s\n", text.c_str());
    if (m_failure.empty())
        m_failure = text;
    return -1;
}

// An empty or null key is ignored, and a null value is stored as empty text. openOutput applies
// the edits when it writes the header, so tags set after that do not reach the header.
void ZTTranscodingDestination::setTag(const char *key, const char *value)
{
    if (!key || !*key)
        return;
    // av_dict_set may free the dictionary or make a new one.
    AVDictionary *edits = m_tagEdits.release();
    av_dict_set(&edits, key, value ? value : "", 0);
    m_tagEdits.reset(edits);
}

// Points into m_file's string and is valid while that file lives; empty before openOutput has made
// the file.
const char *ZTTranscodingDestination::finalPath() const
{
    return m_file ? m_file->finalPath().c_str() : "";
}

// A preferred encoder is tried by name first; when FFmpeg lacks it, the default encoder for the
// codec's ID is used. ZTHardwareSupport::canEncode returns false, so H.264 and H.265 take the
// default.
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
    if (format && format != m_format.get())
        m_format = ZTRef<ZTFormatDescription>::share(format);
    // Any earlier output and encoders are dropped, so calling this again starts over.
    releaseOutput();
    const int formatID = m_format ? m_format->formatID() : -1;
    // The two MPEG format numbers force the dvd muxer. For every other format, FFmpeg deduces the
    // muxer from the output path's extension.
    const char *muxer = formatID == FormatMpgA || formatID == FormatMpgB ? "dvd" : nullptr;
    AVFormatContext *output = nullptr;
    const bool allocated = m_format && avformat_alloc_output_context2(&output, nullptr, muxer, m_outputPath) >= 0;
    m_output.reset(output);
    if (!allocated || !m_output) {
        printf("Could not deduce output format from file\n");
        fail("The output format cannot be written");
        return false;
    }
    // Runs before the video encoder is set up, because setupVideoEncoder reads whether the chosen
    // muxer keeps the display matrix.
    prepareOrientation();
    if (const ZTVideoDescription *video = m_format->videoDescription()) {
        if (!prepareEncoder("video", selectEncoder(video->codec(), video),
                            [&](const AVCodec *encoder) { return setupVideoEncoder(encoder, *video); }))
            return false;
    }
    if (const ZTAudioDescription *audio = m_format->audioDescription()) {
        if (!prepareEncoder("audio", selectEncoder(audio->codec(), nullptr),
                            [&](const AVCodec *encoder) { return setupAudioEncoder(encoder, *audio); }))
            return false;
    }
    prepareCover();
    return true;
}

// setup returns a negative value on failure. A setup that leaves the encoder unopened because
// there are no source pictures still counts as success.
bool ZTTranscodingDestination::prepareEncoder(const char *kind, const AVCodec *encoder,
                                              const std::function<int(const AVCodec *)> &setup)
{
    if (!encoder) {
        fprintf(stderr, "%sCodec not found\n", kind);
        fail(std::string("No ") + kind + " encoder for the output format");
        return false;
    }
    if (setup(encoder) < 0) {
        fprintf(stderr, "%s parameters set err\n", kind);
        fail(std::string("The ") + kind + " encoder does not take these settings");
        return false;
    }
    return true;
}

bool ZTTranscodingDestination::allocateEncoder(const AVCodec *encoder, ZTAVCodecContextPtr *context)
{
    // Replaces, and so frees, any context the pointer held.
    context->reset(avcodec_alloc_context3(encoder));
    if (!*context)
        fputs("Could not allocate audio codec context\n", stderr);
    return *context != nullptr;
}

bool ZTTranscodingDestination::openEncoder(AVCodecContext *context, const AVCodec *encoder)
{
    // Must be set before avcodec_open2: for containers that want global headers, the encoder then
    // puts its setup data in extradata instead of in the packets.
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context, encoder, nullptr) < 0) {
        fputs("Could not open codec\n", stderr);
        return false;
    }
    return true;
}

void ZTTranscodingDestination::prepareOrientation()
{
    ZTIOSource *input = m_source->ioSource();
    const int32_t *matrix = input ? input->streamDisplayMatrix(input->videoStream()) : nullptr;
    m_hasDisplayMatrix = matrix != nullptr;
    if (matrix)
        memcpy(m_displayMatrix, matrix, sizeof m_displayMatrix);
    // Only the listed muxers keep the matrix as side data; for the others the pictures themselves
    // are turned.
    m_keepsDisplayMatrix = m_hasDisplayMatrix && isOneOf(m_output->oformat->name, MatrixMuxers);
}

int ZTTranscodingDestination::uprightRotation() const
{
    // 0 when there is no matrix or the container keeps it; otherwise the rotation that
    // ZTUprightSteps reads from the matrix.
    if (!m_hasDisplayMatrix || m_keepsDisplayMatrix)
        return 0;
    return ZTUprightSteps(m_displayMatrix).rotation();
}

int ZTTranscodingDestination::setupVideoEncoder(const AVCodec *encoder, const ZTVideoDescription &description)
{
    if (!allocateEncoder(encoder, &m_videoEncoder))
        return -1;
    AVCodecContext *context = m_videoEncoder.get();
    context->thread_count = av_cpu_count();
    ZTRef<ZTVideoDescription> source = ZTRef<ZTVideoDescription>::adopt(m_source->videoDescription());
    // Nothing to encode: the context stays unopened and gets no stream.
    if (!source)
        return 1;
    // Pictures turned a quarter upright are as wide as the stored ones are high.
    if (!m_keepsDisplayMatrix && m_hasDisplayMatrix && ZTUprightSteps(m_displayMatrix).swapsSides()) {
        // E.g. a 1920x1080 stored picture with a quarter turn is treated as 1080x1920, and a 4:3
        // sample aspect becomes 3:4.
        const int width = source->width();
        source->setWidth(source->height());
        source->setHeight(width);
        source->setSampleAspectRatio(source->sampleAspectRatioDen(), source->sampleAspectRatioNum());
    }
    if (!ZTVideoEncoderSettings::size(description, *source, &context->width, &context->height))
        return -1;
    if (description.sampleAspectRatioNum() != 0 && description.sampleAspectRatioDen() != 0)
        context->sample_aspect_ratio =
            AVRational{description.sampleAspectRatioNum(), description.sampleAspectRatioDen()};
    // The frame rate is the inverse of the time base, e.g. 1/30 gives 30/1. The bit rate comes
    // after size and time base because it takes the width, height and frame rate.
    context->time_base =
        ZTVideoEncoderSettings::timeBase(encoder, description, m_source->frameRateNum(), m_source->frameRateDen());
    context->framerate = AVRational{context->time_base.den, context->time_base.num};
    context->bit_rate = ZTVideoEncoderSettings::bitRate(description, m_source->formatName(), context->width,
                                                        context->height, context->framerate);
    context->pix_fmt = ZTVideoEncoderSettings::pixelFormat(encoder, description.format());
    ZTVideoEncoderSettings::applyMpegSettings(context);
    return openEncoder(context, encoder) ? 1 : -1;
}

int ZTTranscodingDestination::setupAudioEncoder(const AVCodec *encoder, const ZTAudioDescription &description)
{
    if (!allocateEncoder(encoder, &m_audioEncoder))
        return -1;
    AVCodecContext *context = m_audioEncoder.get();
    ZTRef<ZTAudioDescription> source = ZTRef<ZTAudioDescription>::adopt(m_source->audioDescription());
    // Bit rate, sample format and sample rate are set before the layout, and the time base below
    // needs the sample rate already chosen.
    ZTAudioEncoderSettings::applyBitRate(context, description, source.get(), m_format->formatID());
    ZTAudioEncoderSettings::applySampleFormat(context);
    ZTAudioEncoderSettings::applySampleRate(context, description, source.get());
    // Lets encoders that FFmpeg marks experimental open.
    context->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    ZTAudioEncoderSettings::applyChannelLayout(context, description, source.get());
    // Samples are stamped in this time base (see queueAudioSamples).
    context->time_base = AVRational{1, context->sample_rate > 0 ? context->sample_rate : 1};
    return openEncoder(context, encoder) ? 1 : -1;
}

void ZTTranscodingDestination::prepareCover()
{
    // Only muxers that keep a cover as a one-picture stream, or Matroska as an attached file, get
    // a cover.
    const char *muxer = m_output->oformat->name;
    if (!isOneOf(muxer, CoverStreamMuxers) && strcmp(muxer, CoverAttachmentMuxer) != 0)
        return;
    const ZTMetadata *metadata = m_source->metadata();
    if (!metadata || !metadata->coverPicture())
        return;
    // The source's cover is re-encoded as JPEG and its size recorded for the stream. A failed
    // encoding leaves m_cover empty, so no cover stream is added.
    m_cover.reset(
        ZTCoverArt::encodeJpeg(metadata->coverPicture(), metadata->coverCodecId(), &m_coverWidth, &m_coverHeight));
}

// The time base set here is a request that writing the header may change, which is why
// encodeAndWrite rescales packets to stream->time_base.
AVStream *ZTTranscodingDestination::addStream(const AVCodecContext *encoder)
{
    AVStream *stream = avformat_new_stream(m_output.get(), nullptr);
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

bool ZTTranscodingDestination::addCoverStream()
{
    m_coverStream = avformat_new_stream(m_output.get(), nullptr);
    if (!m_coverStream)
        return false;
    AVCodecParameters *parameters = m_coverStream->codecpar;
    parameters->codec_id = AV_CODEC_ID_MJPEG;
    parameters->width = m_coverWidth;
    parameters->height = m_coverHeight;
    if (strcmp(m_output->oformat->name, CoverAttachmentMuxer) == 0) {
        // Matroska keeps the picture as an attached file, which readers show
        // as the cover.
        parameters->codec_type = AVMEDIA_TYPE_ATTACHMENT;
        // The picture's bytes are followed by FFmpeg's zeroed input padding, as FFmpeg requires
        // for extradata.
        parameters->extradata = static_cast<uint8_t *>(av_mallocz(m_cover->size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!parameters->extradata)
            return false;
        memcpy(parameters->extradata, m_cover->data, m_cover->size);
        parameters->extradata_size = m_cover->size;
        av_dict_set(&m_coverStream->metadata, "filename", "cover.jpg", 0);
        av_dict_set(&m_coverStream->metadata, "mimetype", "image/jpeg", 0);
        return true;
    }
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->format = AV_PIX_FMT_YUVJ420P;
    m_coverStream->time_base = AVRational{1, 90000};
    // Muxers keep such a stream's one picture as the file's cover.
    m_coverStream->disposition |= AV_DISPOSITION_ATTACHED_PIC;
    return true;
}

void ZTTranscodingDestination::computeOrigin()
{
    // Both kinds count from the earlier start, so the later one keeps its
    // offset (leading silence, or the first picture held).
    int64_t origin = INT64_MAX;
    // E.g. video starting at 0.5 s and audio at 0.2 s give an origin of 0.2 s. A kind counts only
    // when it has both a stream and a decoder, and with neither the origin is 0. The origin is
    // passed to copyChapters.
    if (m_videoStream && m_source->hasVideoDecoder())
        origin = std::min(origin, streamStart(m_source.get(), ZTMediaKind::Video));
    if (m_audioStream && m_source->hasAudioDecoder())
        origin = std::min(origin, streamStart(m_source.get(), ZTMediaKind::Audio));
    m_origin = origin == INT64_MAX ? 0 : origin;
}

int ZTTranscodingDestination::openOutput()
{
    // -8 means the output could not be set up and -9 that the header or cover could not be
    // written; otherwise the header's own result is returned.
    if (!m_output || !m_format)
        return -8;
    if (m_output->oformat->flags & AVFMT_NOFILE) {
        fail("The output format writes no single file");
        return -8;
    }
    const int formatID = m_format->formatID();
    ZTRef<ZTVideoDescription> sourceVideo = ZTRef<ZTVideoDescription>::adopt(m_source->videoDescription());
    // The DPG format gets neither stream. An encoder left unopened for lack of source pictures
    // gets none either.
    if (m_format->videoDescription() && sourceVideo && formatID != FormatDpg && isOpen(m_videoEncoder.get()))
        m_videoStream = addStream(m_videoEncoder.get());
    // A silent source gets no audio stream: it would stay empty and the
    // output would not read back as converted.
    if (m_format->audioDescription() && formatID != FormatDpg && isOpen(m_audioEncoder.get())
        && m_source->hasAudioDecoder())
        m_audioStream = addStream(m_audioEncoder.get());
    if (m_cover && !addCoverStream())
        m_coverStream = nullptr;
    // Side data must be on the stream before the header is written, since the muxer reads it then.
    if (m_videoStream && m_keepsDisplayMatrix) {
        auto *matrix = reinterpret_cast<int32_t *>(
            av_stream_new_side_data(m_videoStream, AV_PKT_DATA_DISPLAYMATRIX, sizeof m_displayMatrix));
        if (matrix) {
            memcpy(matrix, m_displayMatrix, sizeof m_displayMatrix);
            // The source's offsets are in its own picture's pixels.
            matrix[6] = matrix[7] = 0;
        }
    }
    computeOrigin();
    const ZTMetadata *metadata = m_source->metadata();
    ZTOutputMetadata::copyTags(m_output.get(), metadata, m_tagEdits.get());
    ZTOutputMetadata::copyChapters(m_output.get(), metadata, m_origin);
    if (ZTIOSource *input = m_source->ioSource(); input && m_audioStream) {
        if (const char *language = input->streamLanguage(input->audioStream()))
            av_dict_set(&m_audioStream->metadata, "language", language, 0);
    }

    const std::string wanted = m_outputPath;
    const size_t slash = wanted.rfind('/');
    // E.g. /a/b.mp4 gives /a, /b.mp4 gives / because a slash at position 0 is kept, and b.mp4
    // gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : wanted.substr(0, std::max<size_t>(slash, 1));
    ZTOutputFile::removeStaleTemporaries(folder);
    m_file.reset(new ZTOutputFile(wanted));
    if (!m_file->create()) {
        fprintf(stderr, "Could not open '%s': %s\n", m_outputPath, m_file->error().c_str());
        fail(m_file->error());
        return -8;
    }
    // The file supplies the I/O context, and the custom I/O flag marks it as the caller's own;
    // releaseOutput frees it with the file.
    m_output->pb = m_file->ioContext();
    m_output->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int written = avformat_write_header(m_output.get(), nullptr);
    // When the file itself failed, its own message is reported instead of FFmpeg's code.
    if (written < 0) {
        fprintf(stderr, "Error occurred when opening output file: %s\n", ErrorText(written).text);
        fail(m_file->hasError() ? m_file->error()
                                : std::string("The output's header cannot be written: ") + ErrorText(written).text);
        return -9;
    }
    // From here on encodeAndWrite writes packets instead of dropping them, and finishOutput
    // accepts the output.
    m_headerWritten = true;
    if (writeCover() < 0)
        return -9;
    return written;
}

int ZTTranscodingDestination::writeCover()
{
    // Written first: an MP3 writer holds back all sound until its pictures came.
    if (!m_coverStream || m_coverStream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return 0;
    // The packet takes a new reference to the cover's data, released after the write, so m_cover
    // stays intact.
    if (av_packet_ref(m_packet.get(), m_cover.get()) < 0)
        return fail("The cover picture cannot be written");
    // One key picture at time 0 of its stream.
    m_packet->pts = m_packet->dts = 0;
    m_packet->stream_index = m_coverStream->index;
    m_packet->flags |= AV_PKT_FLAG_KEY;
    const int result = av_interleaved_write_frame(m_output.get(), m_packet.get());
    av_packet_unref(m_packet.get());
    if (result < 0)
        return fail(std::string("Error while writing the cover picture: ") + ErrorText(result).text);
    return 0;
}

int64_t ZTTranscodingDestination::videoFrameDuration() const
{
    if (!m_videoEncoder)
        return 0;
    // One tick of the video encoder's time base, or 0 without an encoder.
    return ZTTime::tickDuration(m_videoEncoder->time_base.num, m_videoEncoder->time_base.den);
}

int64_t ZTTranscodingDestination::videoSlotTime(int64_t slot) const
{
    if (!m_videoEncoder || m_videoEncoder->time_base.num <= 0 || m_videoEncoder->time_base.den <= 0)
        return 0;
    // E.g. slot 90 at 1/30 is 3 s, which is 3000000 units at a microsecond scale.
    return av_rescale_q(slot, m_videoEncoder->time_base, Microseconds);
}

bool ZTTranscodingDestination::scaleGraphFor(const ZTVideoDescription *input, const ZTVideoDescription *output)
{
    // A graph is kept while it matches the same input and output descriptions, and rebuilt
    // otherwise.
    if (m_scaleGraph && m_scaleGraph->matches(input, output))
        return true;
    m_scaleGraph.reset();
    ZTRef<ZTBufferSrcParameter> parameter;
    // For MJPEG, or for a source that gives no buffer-source parameter, the graph is built
    // straight from the two descriptions.
    if (m_videoEncoder->codec_id != AV_CODEC_ID_MJPEG)
        parameter = ZTRef<ZTBufferSrcParameter>::adopt(m_source->bufferSourceParameter(-1));
    if (parameter) {
        parameter->setVideoDescription(input);
        m_scaleGraph = ZTRef<ZTScaleFilterGraph>::adopt(new ZTScaleFilterGraph(parameter.get(), output));
    } else {
        m_scaleGraph = ZTRef<ZTScaleFilterGraph>::adopt(new ZTScaleFilterGraph(input, output, 1));
    }
    // A graph that cannot be configured is dropped, so the next picture tries again.
    if (m_scaleGraph->configure(nullptr))
        return true;
    m_scaleGraph.reset();
    return false;
}

ZTVideoFrame *ZTTranscodingDestination::uprightPicture(ZTVideoFrame *frame)
{
    // Returns the caller's own frame when nothing has to turn, a new frame the caller must release
    // when it was turned, and null when turning fails.
    if (!m_hasDisplayMatrix || m_keepsDisplayMatrix)
        return frame;
    const ZTUprightSteps steps(m_displayMatrix);
    if (steps.isNone())
        return frame;
    const ZTVideoDescription *input = frame->videoDescription();
    const ZTVideoDescription *built = m_uprightGraph ? m_uprightGraph->sourceParameter()->videoDescription() : nullptr;
    // The graph is rebuilt whenever the picture's width, height or pixel format differs from what
    // it was built for.
    if (!built || built->width() != input->width() || built->height() != input->height()
        || built->format() != input->format()) {
        m_uprightGraph = ZTRef<ZTFilterGraph>::adopt(steps.newGraph(input));
    }
    // The graph takes the picture's data; the caller's frame stays whole.
    auto copy = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(*frame));
    if (!m_uprightGraph || !m_uprightGraph->push(copy.get()))
        return nullptr;
    return static_cast<ZTVideoFrame *>(m_uprightGraph->pull());
}

int ZTTranscodingDestination::encodePicture(AVFrame *picture)
{
    // Pictures are stamped 0, 1, 2 and so on in the encoder's time base, whatever the source's
    // stamps, so the output has a constant rate. m_videoFrameCount ends as the number of pictures
    // sent.
    picture->pts = m_videoFrameCount++;
    // The decoder's picture types would force the source's GOP structure on
    // the encoder.
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    // Decoders hand out AV_NOPTS_VALUE here. libx265 copies any non-zero value
    // into a block it frees only when that picture's packet comes out, so a
    // cancel that frees the encoder with pictures inside would lose them. We
    // never read the value back; zero costs nothing and keeps a cancel quick.
    picture->reordered_opaque = 0;
    return encodeAndWrite(m_videoEncoder.get(), m_videoStream, picture);
}

int ZTTranscodingDestination::encodeVideoFrame(ZTVideoFrame *frame)
{
    if (!isOpen(m_videoEncoder.get()) || !frame || !frame->avFrame())
        return fail("A picture cannot be encoded");
    ZTVideoFrame *upright = uprightPicture(frame);
    if (!upright)
        return fail("A picture cannot be turned upright");
    // Dropped on every return when it is a new picture.
    auto turned = ZTRef<ZTVideoFrame>::adopt(upright == frame ? nullptr : upright);
    ZTRef<ZTVideoDescription> output = ZTRef<ZTVideoDescription>::adopt(new ZTVideoDescription(m_videoEncoder.get()));
    const ZTVideoDescription *input = upright->videoDescription();
    // A picture already in the encoder's size and format skips the scale graph.
    if (input->isEqual(*output))
        return encodePicture(upright->avFrame());
    if (!scaleGraphFor(input, output.get()) || !m_scaleGraph->push(upright))
        return fail("A picture cannot be scaled to the output size");
    int result = 0;
    // Every scaled picture is pulled even after a failure, so none stays in the graph; only the
    // first error is returned.
    while (ZTRef<ZTFrame> scaled = ZTRef<ZTFrame>::adopt(m_scaleGraph->pull())) {
        if (result >= 0)
            result = encodePicture(scaled->avFrame());
    }
    return result;
}

int ZTTranscodingDestination::encodeAudioFrame(ZTAudioFrame *frame)
{
    if (!isOpen(m_audioEncoder.get()) || !frame || !frame->avFrame())
        return fail("Sound cannot be encoded");
    ZTRef<ZTAudioDescription> output = ZTRef<ZTAudioDescription>::adopt(new ZTAudioDescription(m_audioEncoder.get()));
    const ZTAudioDescription *input = frame->audioDescription();
    // Sound already in the encoder's format goes straight on to queueAudioSamples.
    if (input->isEqual(*output))
        return queueAudioSamples(frame);
    if (!m_resampleGraph || !m_resampleGraph->matches(input, output.get())) {
        // The old graph's last samples belong before the new format's.
        if (drainResampleGraph() < 0)
            return -1;
        m_resampleGraph = ZTRef<ZTResampleFilterGraph>::adopt(new ZTResampleFilterGraph(input, output.get()));
        if (!m_resampleGraph->isConfigured()) {
            m_resampleGraph.reset();
            return fail("Sound cannot be resampled for the encoder");
        }
    }
    if (!m_resampleGraph->push(frame))
        return fail("Sound cannot be resampled for the encoder");
    return queueResampledSamples();
}

int ZTTranscodingDestination::drainResampleGraph()
{
    if (!m_resampleGraph || !m_resampleGraph->push(nullptr))
        return 0;
    return queueResampledSamples();
}

int ZTTranscodingDestination::queueResampledSamples()
{
    // Every sample is pulled out, even after a failure, so none is left for
    // the next push.
    int result = 0;
    while (ZTRef<ZTFrame> resampled = ZTRef<ZTFrame>::adopt(m_resampleGraph->pull())) {
        if (result >= 0)
            result = queueAudioSamples(resampled.get());
    }
    return result;
}

// E.g. pts 44100 in 1/44100 becomes 48000 for a 48000 Hz encoder. Frames without a stamp or
// without a time base keep their pts.
int ZTTranscodingDestination::queueAudioSamples(ZTFrame *frame)
{
    AVFrame *samples = frame->avFrame();
    // Frames count in their stream's or their graph's time base; the
    // encoder counts samples.
    const ZTFrameDescription *description = frame->description();
    if (samples->pts != AV_NOPTS_VALUE && description->timeBaseNum() > 0 && description->timeBaseDen() > 0)
        samples->pts = av_rescale_q(samples->pts, AVRational{description->timeBaseNum(), description->timeBaseDen()},
                                    m_audioEncoder->time_base);
    // Counts every sample handed on, for the duration check in verifyOutput.
    m_audioSamples += samples->nb_samples;
    // Encoders that take any block length get the frame as it is. The others get blocks of exactly
    // frame_size through m_staging, which stamps them itself from the first frame's pts onward.
    if ((m_audioEncoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || m_audioEncoder->frame_size <= 0)
        return encodeAndWrite(m_audioEncoder.get(), m_audioStream, samples);
    int result = 0;
    // Once one block fails, later blocks of the same push are not encoded but still leave the
    // staging.
    m_staging.push(m_audioEncoder.get(), samples, [this, &result](AVFrame *block) {
        if (result >= 0)
            result = encodeAndWrite(m_audioEncoder.get(), m_audioStream, block);
    });
    return result;
}

// A null frame asks the encoder to drain, and the loop then runs until AVERROR_EOF. Otherwise it
// returns as soon as the encoder wants more input (EAGAIN). After any earlier failure, it returns
// at once.
int ZTTranscodingDestination::encodeAndWrite(AVCodecContext *encoder, AVStream *stream, AVFrame *frame)
{
    if (!m_failure.empty())
        return -1;
    int result = avcodec_send_frame(encoder, frame);
    if (result < 0) {
        fprintf(stderr, "Error sending a frame to the encoder: %s\n", ErrorText(result).text);
        return fail(std::string("The encoder refused a frame: ") + ErrorText(result).text);
    }
    for (;;) {
        // A long drain at the end gives way to a cancel.
        if (!frame && stopRequested())
            return AVERROR_EXIT;
        result = avcodec_receive_packet(encoder, m_packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0) {
            fprintf(stderr, "Error encoding a frame: %s\n", ErrorText(result).text);
            return fail(std::string("The encoder failed: ") + ErrorText(result).text);
        }
        // Packets of a stream that could not be created have nowhere to go.
        if (!stream || !m_headerWritten) {
            // Covers encoders that are open without a stream, e.g. for DPG or a silent source, and
            // packets made before the header or after the trailer.
            av_packet_unref(m_packet.get());
            continue;
        }
        // The pictures are laid on a constant rate: each lasts one tick. A
        // muxer that sees no duration cuts the last picture off.
        if (m_packet->duration == 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            m_packet->duration = 1;
        // Packets count in the encoder's time base, and the stream's time base may differ once the
        // header is written.
        av_packet_rescale_ts(m_packet.get(), encoder->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        result = av_interleaved_write_frame(m_output.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        if (result < 0) {
            fprintf(stderr, "Error while writing output packet: %s\n", ErrorText(result).text);
            return fail(m_file && m_file->hasError()
                            ? m_file->error()
                            : std::string("Could not write the output file: ") + ErrorText(result).text);
        }
    }
}

int ZTTranscodingDestination::finishOutput()
{
    // The trailer can follow only a written header.
    if (!m_headerWritten)
        return fail("The output was never opened");
    int result = 0;
    if (isOpen(m_audioEncoder.get())) {
        // The order matters: samples still in the resample graph, then the staging's short last
        // block, then the audio encoder's drain, and the video encoder's drain last.
        result = drainResampleGraph();
        // A short last block is padded by the encoder rather than dropped.
        if (AVFrame *rest = result >= 0 ? m_staging.takeRemainder() : nullptr)
            result = encodeAndWrite(m_audioEncoder.get(), m_audioStream, rest);
        if (result >= 0)
            result = encodeAndWrite(m_audioEncoder.get(), m_audioStream, nullptr);
    }
    if (result >= 0 && isOpen(m_videoEncoder.get()))
        result = encodeAndWrite(m_videoEncoder.get(), m_videoStream, nullptr);
    // A cancel or failure returns before the trailer, leaving the unfinished file to
    // discardOutput.
    if (result < 0 || stopRequested())
        return result < 0 ? result : AVERROR_EXIT;
    result = av_write_trailer(m_output.get());
    // Cleared so that no packet is written after the trailer.
    m_headerWritten = false;
    // The trailer's own write errors show only in the I/O context.
    if (result >= 0 && m_output->pb->error < 0)
        result = m_output->pb->error;
    if (result < 0) {
        fprintf(stderr, "Error writing the trailer: %s\n", ErrorText(result).text);
        return fail(m_file->hasError() ? m_file->error()
                                       : std::string("Could not finish the output file: ") + ErrorText(result).text);
    }
    // The file's own flush must succeed too before the output counts as finished.
    if (!m_file->flush())
        return fail(m_file->error());
    return 0;
}

// Checks the temporary file, so it runs before commitOutput. With both kinds present, the longer
// of the two encoded durations is expected. E.g. 300 pictures at 1/30 give 10 s and 480000 samples
// at 48000 Hz give 10 s; the tolerance is the larger of one picture (33333 units) and one
// 1024-sample audio frame (21333 units), plus the encoder's initial padding.
bool ZTTranscodingDestination::verifyOutput()
{
    if (!m_file || !m_failure.empty())
        return false;
    ZTOutputCheck check;
    int64_t encoded = 0;
    int64_t tolerance = 0;
    if (m_videoStream) {
        check.expectStream(
            {AVMEDIA_TYPE_VIDEO, m_videoEncoder->codec_id, m_videoEncoder->width, m_videoEncoder->height});
        encoded = videoSlotTime(m_videoFrameCount);
        tolerance = videoFrameDuration();
    }
    if (m_audioStream) {
        check.expectStream({AVMEDIA_TYPE_AUDIO, m_audioEncoder->codec_id});
        const AVRational rate{1, m_audioEncoder->sample_rate};
        encoded = std::max(encoded, av_rescale_q(m_audioSamples, rate, Microseconds));
        // Within one frame of the encoder, beyond what it adds in front.
        tolerance = std::max(tolerance, av_rescale_q(std::max(m_audioEncoder->frame_size, 1), rate, Microseconds))
                    + av_rescale_q(m_audioEncoder->initial_padding, rate, Microseconds);
    }
    if (m_coverStream)
        check.expectStream({AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MJPEG, m_coverWidth, m_coverHeight});
    check.expectDuration(encoded, tolerance);
    std::string reason;
    if (check.check(m_file->temporaryPath().c_str(), &reason))
        return true;
    fail("The written file does not read back as converted: " + reason);
    return false;
}

bool ZTTranscodingDestination::commitOutput()
{
    // Nothing is committed after any failure, including a failed verification.
    if (!m_file || !m_failure.empty())
        return false;
    if (!m_file->commit()) {
        fail(m_file->error());
        return false;
    }
    return true;
}

void ZTTranscodingDestination::discardOutput()
{
    // Without a file there is nothing to abandon.
    if (m_file)
        m_file->abandon();
}
