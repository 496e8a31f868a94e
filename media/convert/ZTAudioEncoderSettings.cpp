/*
 * Chooses an audio encoder's bit rate, sample format, sample rate and channel layout, each by its
 * own static call that writes one field of the AVCodecContext. A value the preset asks for is
 * taken as given. Otherwise the source's value is used when the encoder accepts it, and failing
 * that a value is picked from the encoder's own FFmpeg lists or from the ZTCodecLimits option list
 * of the codec. From those option lists, only the entries from index 1 on serve as a range or as
 * choices, except a sample-rate list with a single entry.
 */
#include "ZTAudioEncoderSettings.h"

#include "ZTAudioDescription.h"
#include "ZTBitRateDescription.h"
#include "ZTChannelDescription.h"
#include "ZTChannelLayout.h"
#include "ZTCodecLimits.h"
#include "ZTSampleRateDescription.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace {
// Format and codec numbers as the caller's formatID and ZTAudioDescription::codec report them.
constexpr int FormatWebm = 3;
constexpr int CodecVorbis = 15;
// Added to AAC's bit rate after every other choice, e.g. 128000 requested becomes 228000.
constexpr int64_t AacBitRateBoost = 100000;

// FFmpeg ends supported_samplerates with 0. An encoder with no list reports no rate as listed,
// which sends applySampleRate to the option list.
bool listsRate(const AVCodec *encoder, int rate)
{
    if (!encoder->supported_samplerates)
        return false;
    for (const int *entry = encoder->supported_samplerates; *entry != 0; ++entry) {
        if (*entry == rate)
            return true;
    }
    return false;
}
}

void ZTAudioEncoderSettings::applyBitRate(AVCodecContext *context, const ZTAudioDescription &requested,
                                          const ZTAudioDescription *source, int formatID)
{
    // MP2 keeps whatever bit rate the context had when it was allocated.
    if (context->codec_id != AV_CODEC_ID_MP2) {
        int64_t bitRate = requested.bitRate();
        if (bitRate == 0) {
            bitRate = source ? source->bitRate() : 0;
            ZTRef<ZTCodecMeta> meta = ZTCodecLimits::meta(requested.codec());
            const int count = meta->bitRateCount();
            // With two or more options, the source's rate is bounded between the values of entry 1
            // and the last entry; a missing source starts from 0.
            if (count > 1)
                bitRate = ZTCodecLimits::clamp(bitRate, meta->bitRateAt(1)->valueAt(0),
                                               meta->bitRateAt(count - 1)->valueAt(0));
        }
        // Vorbis in WebM gets 0 even when a rate was requested, which leaves the rate to the
        // encoder.
        if (formatID == FormatWebm && requested.codec() == CodecVorbis)
            bitRate = 0;
        context->bit_rate = bitRate;
    }
    if (context->codec_id == AV_CODEC_ID_AAC)
        context->bit_rate += AacBitRateBoost;
}

void ZTAudioEncoderSettings::applySampleFormat(AVCodecContext *context)
{
    const AVSampleFormat *formats = context->codec ? context->codec->sample_fmts : nullptr;
    if (!formats)
        return;
    // The list ends with AV_SAMPLE_FMT_NONE. A context format found in it is kept; otherwise the
    // first listed format replaces it, and an encoder with no list leaves the context as it is.
    for (const AVSampleFormat *format = formats; *format != AV_SAMPLE_FMT_NONE; ++format) {
        if (*format == context->sample_fmt)
            return;
    }
    context->sample_fmt = formats[0];
}

void ZTAudioEncoderSettings::applySampleRate(AVCodecContext *context, const ZTAudioDescription &requested,
                                             const ZTAudioDescription *source)
{
    int rate = requested.sampleRate();
    // A requested rate is used even when the encoder does not list it.
    if (rate == 0) {
        rate = source ? source->sampleRate() : 0;
        // E.g. a 44100 Hz source passes unchanged to an encoder that lists 44100. For an encoder
        // that lacks it or lists nothing, the option list decides: its single entry, or the source
        // rate bounded between entry 1 and the last. An empty option list leaves the source rate,
        // which is 0 without a source.
        if (!listsRate(context->codec, rate)) {
            ZTRef<ZTCodecMeta> meta = ZTCodecLimits::meta(requested.codec());
            const int count = meta->sampleRateCount();
            if (count == 1)
                rate = static_cast<int>(meta->sampleRateAt(0)->valueAt(0));
            else if (count > 1)
                rate = static_cast<int>(ZTCodecLimits::clamp(rate, meta->sampleRateAt(1)->valueAt(0),
                                                             meta->sampleRateAt(count - 1)->valueAt(0)));
        }
    }
    context->sample_rate = rate;
}

void ZTAudioEncoderSettings::applyChannelLayout(AVCodecContext *context, const ZTAudioDescription &requested,
                                                const ZTAudioDescription *source)
{
    const uint64_t requestedMask = requested.channelLayout();
    // A requested mask is used as it is, with its channel count taken from the mask.
    if (requestedMask != 0) {
        ZTChannelLayout::fill(&context->ch_layout, requestedMask, ZTChannelLayout::channelCount(requestedMask));
        return;
    }
    std::vector<AVChannelLayout> candidates;
    if (const AVChannelLayout *layouts = context->codec ? context->codec->ch_layouts : nullptr) {
        // Encoder layouts end with an entry of zero channels; each one is copied by value into
        // candidates.
        for (const AVChannelLayout *layout = layouts; layout->nb_channels != 0; ++layout)
            candidates.push_back(*layout);
    } else {
        // Encoders that list no layouts (FFmpeg's AAC among them) take what
        // the codec's channel options offer; their last option is the widest,
        // which would turn every stereo source into 7.1.
        ZTRef<ZTCodecMeta> meta = ZTCodecLimits::meta(requested.codec());
        for (int i = 1; i < meta->channelCount(); ++i) {
            AVChannelLayout layout{};
            // Each option value is read as a channel mask; values that do not convert are skipped.
            if (av_channel_layout_from_mask(&layout, static_cast<uint64_t>(meta->channelAt(i)->valueAt(0))) == 0)
                candidates.push_back(layout);
        }
    }
    const int sourceChannels = source ? source->channels() : 0;
    AVChannelLayout sourceLayout{};
    if (source && source->channelLayout() != 0)
        ZTChannelLayout::fill(&sourceLayout, source->channelLayout(), sourceChannels);
    // best points into candidates, which is not changed again, so it stays valid until the copy
    // below. Starting from 100, any candidate fewer than 100 channels away qualifies.
    const AVChannelLayout *best = nullptr;
    int bestDistance = 100;
    for (const AVChannelLayout &layout : candidates) {
        // An exact match with the source's layout wins at once; otherwise a strictly smaller
        // channel-count difference wins, so ties go to the earlier candidate. E.g. candidates
        // mono, stereo and 5.1 with a 6-channel source without a mask give distances 5, 4 and 0,
        // so 5.1 wins; a missing source counts 0 channels.
        if (sourceLayout.nb_channels != 0 && av_channel_layout_compare(&layout, &sourceLayout) == 0) {
            best = &layout;
            break;
        }
        const int distance = std::abs(layout.nb_channels - sourceChannels);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &layout;
        }
    }
    av_channel_layout_uninit(&sourceLayout);
    // The context's old layout is released before the copy. With no candidates at all, it gets
    // FFmpeg's default two-channel layout.
    av_channel_layout_uninit(&context->ch_layout);
    if (best)
        av_channel_layout_copy(&context->ch_layout, best);
    else
        av_channel_layout_default(&context->ch_layout, 2);
}
