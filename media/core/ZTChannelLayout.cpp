/*
 * Converts between native 64-bit channel masks and FFmpeg channel layouts. When a layout is not
 * native or a mask is 0, it falls back to FFmpeg's default layout for the channel count.
 */
#include "ZTChannelLayout.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

uint64_t ZTChannelLayout::defaultMask(int channels)
{
    if (channels <= 0)
        return 0;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    // A non-native default gives mask 0; uninit then releases whatever the layout holds.
    const uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    av_channel_layout_uninit(&layout);
    return mask;
}

uint64_t ZTChannelLayout::maskOf(const AVChannelLayout &layout)
{
    if (layout.order == AV_CHANNEL_ORDER_NATIVE)
        return layout.u.mask;
    return defaultMask(layout.nb_channels);
}

int ZTChannelLayout::channelCount(uint64_t mask)
{
    int count = 0;
    // Each pass clears the lowest set bit: 0b110011 takes four passes, so four channels.
    for (; mask; mask &= mask - 1)
        ++count;
    return count;
}

void ZTChannelLayout::describe(uint64_t mask, char *buffer, size_t size)
{
    if (size == 0)
        return;
    buffer[0] = '\0';
    if (mask == 0)
        return;
    AVChannelLayout layout;
    // A mask FFmpeg rejects leaves the buffer holding empty text.
    if (av_channel_layout_from_mask(&layout, mask) == 0) {
        av_channel_layout_describe(&layout, buffer, size);
        av_channel_layout_uninit(&layout);
    }
}

void ZTChannelLayout::fill(AVChannelLayout *layout, uint64_t mask, int channels)
{
    av_channel_layout_uninit(layout);
    if (mask == 0)
        mask = defaultMask(channels);
    // The last resort is the default layout of channels, or stereo when channels is not positive.
    if (mask == 0 || av_channel_layout_from_mask(layout, mask) < 0)
        av_channel_layout_default(layout, channels > 0 ? channels : 2);
}
