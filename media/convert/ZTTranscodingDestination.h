#pragma once

#include "ZTAudioStaging.h"
#include "ZTObject.h"

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
class ZTAudioDescription;
class ZTAudioFrame;
class ZTFormatDescription;
class ZTFrame;
class ZTResampleFilterGraph;
class ZTScaleFilterGraph;
class ZTTranscodingSource;
class ZTVideoDescription;
class ZTVideoFrame;

// The output side of a conversion: chooses and opens the encoders for a
// preset, creates the output file, converts pictures and samples into what
// the encoders take, encodes and muxes. Used by one thread at a time
// (set-up on the caller's thread, then the task's worker).
class ZTTranscodingDestination : public ZTObject {
public:
    static constexpr int PathSize = 4096;

    // outputPath in UTF-8 (at most PathSize - 1 bytes are kept). Keeps its
    // own references to format and source.
    ZTTranscodingDestination(const char *outputPath, ZTFormatDescription *format, ZTTranscodingSource *source);
    ~ZTTranscodingDestination() override;

    // Allocates the output context and opens the encoders of the preset
    // (format replaces the stored one when given). False when the container
    // cannot be deduced or an encoder is missing or cannot be set up.
    bool prepareEncoders(ZTFormatDescription *format);
    // Creates the streams, opens the file and writes the header: >= 0, or
    // -8 when the file cannot be opened, -9 when the header fails.
    int openOutput();

    // Length of one output picture in microseconds; 0 without video.
    int64_t videoFrameDuration() const;
    // Start of output picture slot in microseconds, exact.
    int64_t videoSlotTime(int64_t slot) const;

    // Scales the picture when needed and encodes it as the next picture.
    // Negative when it cannot be converted.
    int encodeVideoFrame(ZTVideoFrame *frame);
    // Resamples when needed and queues the samples for the encoder.
    // Negative when they cannot be converted.
    int encodeAudioFrame(ZTAudioFrame *frame);
    // Writes the source's cover picture into the cover stream.
    int writeCoverPacket(const AVPacket *packet);
    // Drains every encoder and writes the trailer.
    void finishOutput();

    // The encoder for a codec number: the preferred external encoder when it
    // is available, else FFmpeg's for the mapped codec id; may be null.
    static const AVCodec *selectEncoder(int codec, const ZTVideoDescription *video);

    // Inspection (borrowed; null until made).
    const char *outputPath() const { return m_outputPath; }
    const AVFormatContext *outputContext() const { return m_output; }
    const AVCodecContext *videoEncoder() const { return m_videoEncoder; }
    const AVCodecContext *audioEncoder() const { return m_audioEncoder; }
    const AVCodecContext *coverEncoder() const { return m_coverEncoder; }

private:
    ZTTranscodingDestination(const ZTTranscodingDestination &) = delete;
    ZTTranscodingDestination &operator=(const ZTTranscodingDestination &) = delete;

    int setupVideoEncoder(const AVCodec *encoder, const ZTVideoDescription &description);
    int setupAudioEncoder(const AVCodec *encoder, const ZTAudioDescription &description);
    void setupCoverEncoder();
    AVStream *addStream(const AVCodecContext *encoder);
    bool scaleGraphFor(const ZTVideoDescription *input, const ZTVideoDescription *output);
    int encodePicture(AVFrame *picture);
    void queueAudioSamples(ZTFrame *frame);
    void drainResampleGraph();
    int encodeAndWrite(AVCodecContext *encoder, AVStream *stream, AVFrame *frame);
    void releaseOutput();

    char m_outputPath[PathSize];
    ZTFormatDescription *m_format;
    ZTTranscodingSource *m_source;
    ZTResampleFilterGraph *m_resampleGraph;
    ZTScaleFilterGraph *m_scaleGraph;
    AVPacket *m_packet;
    ZTAudioStaging m_staging;
    AVFormatContext *m_output;
    AVStream *m_audioStream;
    AVStream *m_videoStream;
    AVStream *m_coverStream;
    AVCodecContext *m_audioEncoder;
    AVCodecContext *m_videoEncoder;
    AVCodecContext *m_coverEncoder;
    int64_t m_videoFrameCount;
    bool m_headerWritten;
};
