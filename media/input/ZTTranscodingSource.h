#pragma once

#include "ZTMediaKind.h"
#include "ZTObject.h"

#include <cstdint>

struct AVBufferRef;
class ZTAudioDescription;
class ZTAudioFrame;
class ZTBufferSrcParameter;
class ZTIOSource;
class ZTMetadata;
class ZTSubtitleFrame;
class ZTVideoDescription;
class ZTVideoFrame;

// What the converter pulls decoded media from, and what filter set-up and
// stream switching use. Frames and descriptions returned here are new
// objects whose one reference passes to the caller unless said otherwise.
// Kind numbers: 0 video, 1 audio, 2 subtitle.
class ZTTranscodingSource : public ZTObject {
public:
    ~ZTTranscodingSource() override = default;

    virtual bool seekTo(int64_t timeUs) = 0;
    // Null when no frame came (end of stream or a decoding error; ask
    // isEndOfStream to tell them apart).
    virtual ZTAudioFrame *nextAudioFrame() = 0;
    virtual ZTVideoFrame *nextVideoFrame() = 0;
    virtual ZTSubtitleFrame *nextSubtitleFrame() = 0;
    virtual int64_t duration() = 0;
    // Borrowed.
    virtual ZTMetadata *metadata() = 0;
    virtual int subtitleCodecId() = 0;
    // Codec numbers of the codec catalogue.
    virtual int audioCodec() = 0;
    virtual int videoCodec() = 0;
    virtual bool hasSubtitleStream() = 0;
    virtual const char *sourcePath() = 0;
    // Borrowed.
    virtual ZTIOSource *ioSource() = 0;
    // Borrowed; null for software decoding or without video.
    virtual AVBufferRef *videoHardwareDevice() = 0;
    virtual void setUseDecoderCache(bool on) = 0;
    virtual ZTBufferSrcParameter *bufferSourceParameter(int streamIndex) = 0;
    virtual ZTAudioDescription *audioDescription() = 0;
    virtual ZTVideoDescription *videoDescription() = 0;
    virtual bool hasVideoDecoder() = 0;
    virtual bool hasAudioDecoder() = 0;
    virtual bool isEndOfStream(int kind) = 0;
    virtual float frameRate() = 0;
    virtual int frameRateNum() = 0;
    virtual int frameRateDen() = 0;
    virtual const char *formatName() = 0;
    // Start time of the selected audio (kind 1) or video stream in its own
    // time base.
    virtual int64_t startTime(int kind) = 0;
};
