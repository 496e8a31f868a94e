#pragma once

#include "ZTAVPointers.h"
#include "ZTObject.h"
#include "ZTRef.h"

struct AVBufferRef;
class ZTAudioDescription;
class ZTVideoDescription;

// What enters a filter graph: a video or an audio format (owned copies) and
// optionally the hardware device of the decoder that produced the frames.
// A parameter without a video description counts as audio.
class ZTBufferSrcParameter : public ZTObject {
public:
    static constexpr int ArgumentsSize = 512;

    ZTBufferSrcParameter();
    // Either may be null; copies are kept.
    ZTBufferSrcParameter(const ZTVideoDescription *video, const ZTAudioDescription *audio);
    ~ZTBufferSrcParameter() override;

    // Keeps a copy, replacing an earlier one.
    void setVideoDescription(const ZTVideoDescription *video);
    // Keeps a new reference when device and its buffer exist, else clears it.
    void setHardwareDevice(AVBufferRef *device);

    bool isAudio() const { return !m_video; }
    ZTVideoDescription *videoDescription() const { return m_video.get(); }
    ZTAudioDescription *audioDescription() const { return m_audio.get(); }
    AVBufferRef *hardwareDevice() const { return m_hardwareDevice.get(); }

    // The argument text of FFmpeg's buffer or audio buffer source.
    const char *arguments();

private:
    ZTBufferSrcParameter(const ZTBufferSrcParameter &) = delete;
    ZTBufferSrcParameter &operator=(const ZTBufferSrcParameter &) = delete;

    // Filled by its creator before it joins a graph; then used on one thread
    // at a time, the graph's (arguments() rewrites m_arguments).
    ZTRef<ZTVideoDescription> m_video;
    ZTRef<ZTAudioDescription> m_audio;
    ZTAVBufferRefPtr m_hardwareDevice;
    char m_arguments[ArgumentsSize];
};
