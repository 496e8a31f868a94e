#pragma once

#include <cstdint>
#include <cstddef>

struct AVChannelLayout;

// The framework keeps channel layouts as FFmpeg's native 64-bit masks; these
// helpers bridge them to FFmpeg's channel-layout API.
class ZTChannelLayout {
public:
    // FFmpeg's default layout for a channel count as a mask; 0 when there is
    // no native default (unusual counts).
    static uint64_t defaultMask(int channels);
    // The mask of a layout, or the default mask of its channel count when the
    // layout is not a native one.
    static uint64_t maskOf(const AVChannelLayout &layout);
    // Number of channels in a mask.
    static int channelCount(uint64_t mask);
    // FFmpeg's name of a mask ("stereo", "5.1", ...) into buffer; an empty
    // text for mask 0.
    static void describe(uint64_t mask, char *buffer, size_t size);
    // Fills layout from a mask; 0 becomes the default layout of channels.
    static void fill(AVChannelLayout *layout, uint64_t mask, int channels);
};
