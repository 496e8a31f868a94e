#pragma once

struct AVCodecContext;
class ZTAudioDescription;

// The parameter decisions for an audio encoder: bit rate, sample format,
// sample rate and channel layout from a preset's description, the source's
// audio (null when the source has none) and the codec's option lists. Each
// call sets its values on a context allocated for the chosen encoder.
class ZTAudioEncoderSettings {
public:
    // The requested bit rate, else the source's clamped into the codec's
    // list; left to the encoder for Vorbis in WebM and untouched for MP2.
    // AAC gets 100 kbit/s on top.
    static void applyBitRate(AVCodecContext *context, const ZTAudioDescription &requested,
                             const ZTAudioDescription *source, int formatID);
    // The context's sample format when the encoder takes it, else the
    // encoder's first.
    static void applySampleFormat(AVCodecContext *context);
    // The requested rate, else the source's when the encoder lists it, else
    // the source's clamped into the codec's sample-rate list.
    static void applySampleRate(AVCodecContext *context, const ZTAudioDescription &requested,
                                const ZTAudioDescription *source);
    // The requested layout, else the encoder's layout equal to the source's,
    // else the first one nearest in channel count; for encoders that list
    // none, the same choice among the codec's channel options.
    static void applyChannelLayout(AVCodecContext *context, const ZTAudioDescription &requested,
                                   const ZTAudioDescription *source);
};
