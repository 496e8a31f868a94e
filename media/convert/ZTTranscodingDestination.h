#pragma once

#include "ZTAVPointers.h"
#include "ZTAudioStaging.h"
#include "ZTObject.h"
#include "ZTRef.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodec;
struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
class ZTAudioDescription;
class ZTAudioFrame;
class ZTFilterGraph;
class ZTFormatDescription;
class ZTFrame;
class ZTOutputFile;
class ZTResampleFilterGraph;
class ZTScaleFilterGraph;
class ZTTranscodingSource;
class ZTVideoDescription;
class ZTVideoFrame;

// The output side of a conversion: chooses and opens the encoders for a
// preset, creates the output file, converts pictures and samples into what
// the encoders take, encodes and muxes, and at the end checks what it wrote
// before the file gets its name. Used by one thread at a time (set-up on the
// caller's thread, then the task's worker).
//
// The file is written under a hidden temporary name beside the output path
// (see ZTOutputFile): only a finished and checked output appears under the
// output's name, never replacing a file. The first error is kept as text
// (failure()); after it nothing more is written.
class ZTTranscodingDestination : public ZTObject {
public:
    static constexpr int PathSize = 4096;

    // outputPath in UTF-8 (at most PathSize - 1 bytes are kept): the name
    // wanted for the output. Keeps its own references to format and source.
    ZTTranscodingDestination(const char *outputPath, ZTFormatDescription *format, ZTTranscodingSource *source);
    ~ZTTranscodingDestination() override;

    // Sets a container tag of the output over the source's (both UTF-8); an
    // empty value removes it. Takes effect in openOutput.
    void setTag(const char *key, const char *value);

    // Allocates the output context and opens the encoders of the preset
    // (format replaces the stored one when given). False when the container
    // cannot be deduced or an encoder is missing or cannot be set up.
    bool prepareEncoders(ZTFormatDescription *format);
    // Creates the streams and the temporary file and writes the header: >= 0,
    // or -8 when the file cannot be created, -9 when the header fails.
    int openOutput();

    // The source time (microseconds) that becomes the output's 0: the
    // earliest start of the streams converted. Known after openOutput.
    int64_t origin() const { return m_origin; }
    bool hasAudioStream() const { return m_audioStream != nullptr; }
    bool hasVideoStream() const { return m_videoStream != nullptr; }
    // Length of one output picture in microseconds; 0 without video.
    int64_t videoFrameDuration() const;
    // Start of output picture slot in microseconds, exact.
    int64_t videoSlotTime(int64_t slot) const;

    // Scales the picture when needed and encodes it as the next picture.
    // Negative when it cannot be converted or written.
    int encodeVideoFrame(ZTVideoFrame *frame);
    // Resamples when needed and queues the samples for the encoder.
    // Negative when they cannot be converted or written.
    int encodeAudioFrame(ZTAudioFrame *frame);
    // Drains every encoder, writes the trailer and makes the data durable:
    // 0, or negative on a failure or when *stop (see setStopFlag) was set
    // meanwhile.
    int finishOutput();
    // Reads the finished file back with the player's own reader: the streams
    // made, their codecs and picture sizes, and the duration encoded (within
    // one frame). False (failure set) on a mismatch.
    bool verifyOutput();
    // Gives the finished file its name (outputPath, or the first free
    // "name (n).ext" when that was taken meanwhile).
    bool commitOutput();
    // Drops whatever was written: no file is left.
    void discardOutput();
    // Stops a long finish when set (read, never written; may be null).
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }

    // The first error met, "" when none.
    const char *failure() const { return m_failure.c_str(); }
    // After commitOutput: where the output is; "" before.
    const char *finalPath() const;

    // The encoder for a codec number: the preferred external encoder when it
    // is available, else FFmpeg's for the mapped codec id; may be null.
    static const AVCodec *selectEncoder(int codec, const ZTVideoDescription *video);

    // Inspection (borrowed; null until made).
    const char *outputPath() const { return m_outputPath; }
    const AVFormatContext *outputContext() const { return m_output.get(); }
    const AVCodecContext *videoEncoder() const { return m_videoEncoder.get(); }
    const AVCodecContext *audioEncoder() const { return m_audioEncoder.get(); }
    // The re-encoded cover picture the output carries; null when none.
    const AVPacket *coverPicture() const { return m_cover.get(); }
    // The clockwise turn (0, 90, 180, 270) given to the pictures because the
    // container keeps no display matrix; 0 when it keeps the source's.
    int uprightRotation() const;

private:
    ZTTranscodingDestination(const ZTTranscodingDestination &) = delete;
    ZTTranscodingDestination &operator=(const ZTTranscodingDestination &) = delete;

    // kind ("video", "audio") names the stream in the messages.
    bool prepareEncoder(const char *kind, const AVCodec *encoder, const std::function<int(const AVCodec *)> &setup);
    // The context for encoder in *context; false (reported) when it cannot be made.
    bool allocateEncoder(const AVCodec *encoder, ZTAVCodecContextPtr *context);
    // Opens the encoder with the header placement the container wants;
    // false (reported) when it does not open.
    bool openEncoder(AVCodecContext *context, const AVCodec *encoder);
    int setupVideoEncoder(const AVCodec *encoder, const ZTVideoDescription &description);
    int setupAudioEncoder(const AVCodec *encoder, const ZTAudioDescription &description);
    // The source's display matrix, and whether the container keeps it.
    void prepareOrientation();
    // The source's cover picture as the container takes it, if it takes one.
    void prepareCover();
    AVStream *addStream(const AVCodecContext *encoder);
    bool addCoverStream();
    void computeOrigin();
    int writeCover();
    bool scaleGraphFor(const ZTVideoDescription *input, const ZTVideoDescription *output);
    // The picture turned upright (a new reference), or frame itself when
    // nothing is to turn; null when it cannot be turned.
    ZTVideoFrame *uprightPicture(ZTVideoFrame *frame);
    int encodePicture(AVFrame *picture);
    int queueAudioSamples(ZTFrame *frame);
    int drainResampleGraph();
    // Queues what the resample graph gives now; the first failure is returned.
    int queueResampledSamples();
    int encodeAndWrite(AVCodecContext *encoder, AVStream *stream, AVFrame *frame);
    // Keeps the first failure (printed too) and returns -1.
    int fail(const std::string &text);
    bool stopRequested() const { return m_stop && m_stop->load(); }
    void releaseOutput();

    // Every field: set-up on the caller's thread, then the task's worker
    // only (never both at once); m_stop is the one read across threads.
    char m_outputPath[PathSize];
    ZTRef<ZTFormatDescription> m_format;
    ZTRef<ZTTranscodingSource> m_source;
    ZTRef<ZTResampleFilterGraph> m_resampleGraph;
    ZTRef<ZTScaleFilterGraph> m_scaleGraph;
    ZTRef<ZTFilterGraph> m_uprightGraph;
    ZTAVPacketPtr m_packet;
    ZTAudioStaging m_staging;
    ZTAVOutputFormatContextPtr m_output;
    std::unique_ptr<ZTOutputFile> m_file;
    AVStream *m_audioStream;
    AVStream *m_videoStream;
    AVStream *m_coverStream;
    ZTAVCodecContextPtr m_audioEncoder;
    ZTAVCodecContextPtr m_videoEncoder;
    ZTAVPacketPtr m_cover;
    int m_coverWidth;
    int m_coverHeight;
    ZTAVDictionaryPtr m_tagEdits;
    // The source's display matrix (9 values) when it has one.
    int32_t m_displayMatrix[9];
    bool m_hasDisplayMatrix;
    bool m_keepsDisplayMatrix;
    int64_t m_origin;
    int64_t m_videoFrameCount;
    // Samples handed to the audio encoder, at its rate.
    int64_t m_audioSamples;
    bool m_headerWritten;
    // Owned by the task; written on any thread, read here.
    const std::atomic<bool> *m_stop;
    std::string m_failure;
};
