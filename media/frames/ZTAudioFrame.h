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
    // presentationTime() + duration().
    int64_t endTime() const;
    // The part of this block from timeUs on: a new block with its own copy
    // of those samples and its time stamp moved to the first of them; a new
    // reference to this block when it starts at or after timeUs; null when
    // it ends at or before timeUs (or cannot be copied). The caller releases
    // the result.
    ZTAudioFrame *cutBefore(int64_t timeUs);

private:
    static AVFrame *allocateFrame(int sampleRate, int sampleFormat, int samples, int channels, int32_t pts);
};
