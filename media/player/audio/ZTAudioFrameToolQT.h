#pragma once

#include "ZTObject.h"
#include "ZTRef.h"

#include <cstdint>

class ZTAudioDescription;
class ZTAudioFrame;
class ZTResampleFilterGraph;

// Turns decoded audio frames into the bytes of one fixed device format
// (signed 16-bit interleaved, 44 100 Hz, stereo by default). Frames already
// in the format are copied; others go through a resampling graph that is kept
// while the input format stays the same and rebuilt when it changes. Not
// locked: one thread at a time.
class ZTAudioFrameToolQT : public ZTObject {
public:
    static constexpr int DeviceSampleRate = 44100;
    static constexpr int DeviceChannels = 2;

    ZTAudioFrameToolQT();
    ~ZTAudioFrameToolQT() override;

    // The interleaved bytes of frame in target's format (null target: the
    // tool's own), with their count in *sizeOut. Null with *sizeOut 0 when
    // nothing came out yet. The frame's samples may be consumed by the
    // resampler. Free the result with freeBuffer().
    uint8_t *convert(ZTAudioFrame *frame, int *sizeOut, ZTAudioDescription *target = nullptr);
    static void freeBuffer(uint8_t *buffer);
    // Forgets samples the resampler still holds (the media was placed anew).
    void reset();

    // Borrowed.
    ZTAudioDescription *targetDescription() const { return m_target.get(); }
    // The resampling graph in use, or null (borrowed).
    ZTResampleFilterGraph *resampleGraph() const { return m_resampler.get(); }

private:
    ZTAudioFrameToolQT(const ZTAudioFrameToolQT &) = delete;
    ZTAudioFrameToolQT &operator=(const ZTAudioFrameToolQT &) = delete;

    uint8_t *copyFrame(ZTAudioFrame *frame, int bytesPerFrame, int *sizeOut);
    uint8_t *resample(ZTAudioFrame *frame, ZTAudioDescription *target, int bytesPerFrame, int *sizeOut);

    // Used on one thread at a time: the owner's (the audio output's mixing
    // routine).
    ZTRef<ZTAudioDescription> m_target;
    ZTRef<ZTResampleFilterGraph> m_resampler;
};
