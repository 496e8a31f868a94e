#pragma once

// Helpers of the DVD subtitle decoder tests: packets from bytes, palettes
// from RGB colours, reading RGBA pictures.

#include "DVDSubUnit.h"
#include "ZTAVPointers.h"
#include "ZTDVDPalette.h"
#include "ZTRef.h"
#include "ZTSubtitleFrame.h"
#include "ZTVOBSubDecoder.h"

#include <cstring>

#include <gtest/gtest.h>

namespace vobsubtest {

inline ZTAVPacketPtr makePacket(const uint8_t *data, size_t size, int64_t pts)
{
    ZTAVPacketPtr packet(av_packet_alloc());
    EXPECT_EQ(av_new_packet(packet.get(), static_cast<int>(size)), 0);
    if (size > 0)
        memcpy(packet->data, data, size);
    packet->pts = pts;
    return packet;
}

// Feeds one packet and takes over whatever frame it completed.
inline ZTRef<ZTSubtitleFrame> feed(ZTVOBSubDecoder &decoder, const uint8_t *data, size_t size, int64_t pts)
{
    ZTAVPacketPtr packet = makePacket(data, size, pts);
    EXPECT_EQ(decoder.decodePacket(packet.get()), 0);
    return ZTRef<ZTSubtitleFrame>::adopt(decoder.completedFrame());
}

inline ZTRef<ZTSubtitleFrame> feed(ZTVOBSubDecoder &decoder, const dvdsub::Bytes &bytes, int64_t pts)
{
    return feed(decoder, bytes.data(), bytes.size(), pts);
}

inline void fillPalette(const uint32_t rgb[16], uint32_t palette[16])
{
    for (int i = 0; i < 16; ++i)
        palette[i] = ZTDVDPalette::fromRgb(rgb[i]);
}

struct Rgba {
    int r, g, b, a;
};

inline Rgba pixel(const AVFrame *picture, int x, int y)
{
    const uint8_t *p = picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0] + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// The colour of a pixel is the RGB colour within a few steps (studio-range
// round trip and bicubic chroma) and has the given alpha.
inline void expectColour(const AVFrame *picture, int x, int y, uint32_t rgb, int alpha)
{
    const Rgba p = pixel(picture, x, y);
    const int tolerance = 4;
    EXPECT_NEAR(p.r, static_cast<int>(rgb >> 16 & 0xff), tolerance) << "red at " << x << "," << y;
    EXPECT_NEAR(p.g, static_cast<int>(rgb >> 8 & 0xff), tolerance) << "green at " << x << "," << y;
    EXPECT_NEAR(p.b, static_cast<int>(rgb & 0xff), tolerance) << "blue at " << x << "," << y;
    EXPECT_EQ(p.a, alpha) << "alpha at " << x << "," << y;
}

} // namespace vobsubtest
