#pragma once

#include "ZTFrame.h"

class ZTAudioDescription;

// One decoded block of audio samples.
class ZTAudioFrame : public ZTFrame {
public:
    // Takes ownership of frame; timeBase may be null (time base 0/0).
    ZTAudioFrame(AVFrame *frame, const AVRational *timeBase);
    // A new block with its own buffers in the default layout of channels; the
    // samples are not initialised (see fillSilence). Time base 0/0.
    ZTAudioFrame(int sampleRate, int sampleFormat, int samples, int channels, int32_t pts);

    ZTAudioDescription *audioDescription() const;

    // Writes silence into every sample of every channel.
    void fillSilence();
    // samples / sample rate.
    int64_t duration() const override;

private:
    static AVFrame *allocateFrame(int sampleRate, int sampleFormat, int samples, int channels, int32_t pts);
};
