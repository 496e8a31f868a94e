#pragma once

#include "ZTAudioDescription.h"
#include "ZTBitRateDescription.h"
#include "ZTFormatDescription.h"
#include "ZTFrameRateDescription.h"
#include "ZTResolutionDescription.h"
#include "ZTSampleRateDescription.h"
#include "ZTVideoDescription.h"

#include <cstdint>

// Presets made in a test, with the option lists a catalogue entry has: each
// list holds the one entry the converter uses (0 means derived).
struct PresetBuilder {
    int formatID = 0;
    int videoCodec = 0;
    int audioCodec = 0;
    int width = 0;
    int height = 0;
    int64_t videoBitRate = 0;
    // Time base of the frame rate, 0/0 for the source's rate.
    int frameRateNum = 0;
    int frameRateDen = 0;
    int64_t audioBitRate = 0;
    int sampleRate = 0;

    // A new preset; the caller releases it.
    ZTFormatDescription *build() const
    {
        auto *format = new ZTFormatDescription;
        format->setName("test preset");
        format->setFormatID(formatID);
        if (videoCodec) {
            auto *video = new ZTVideoDescription;
            video->setCodec(videoCodec);
            video->appendResolutionOption(new ZTResolutionDescription(width, height, ""));
            video->appendBitRateOption(new ZTBitRateDescription(videoBitRate, ""));
            video->appendFrameRateOption(new ZTFrameRateDescription(frameRateNum, frameRateDen, ""));
            format->appendVideoDescription(video);
        }
        if (audioCodec) {
            auto *audio = new ZTAudioDescription;
            audio->setCodec(audioCodec);
            audio->appendSampleRateOption(new ZTSampleRateDescription(sampleRate, ""));
            audio->appendBitRateOption(new ZTBitRateDescription(audioBitRate, ""));
            format->appendAudioDescription(audio);
        }
        return format;
    }
};
