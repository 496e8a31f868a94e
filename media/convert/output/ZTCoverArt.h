#pragma once

struct AVPacket;

// A source's cover picture made into the one an output keeps: decoded from
// whatever image codec the source used, fitted into a square of MaxSide
// pixels with its shape kept (never enlarged), and encoded as a JPEG, the
// cover picture every container that holds one takes.
class ZTCoverArt {
public:
    static constexpr int MaxSide = 600;

    // A new packet with the JPEG (the caller frees it with av_packet_free) and
    // its size in *width and *height; null when the picture cannot be
    // decoded or encoded. codecId: the picture's AVCodecID.
    static AVPacket *encodeJpeg(const AVPacket *picture, int codecId, int *width, int *height);

    // The size that fits width x height into MaxSide x MaxSide, both sides even.
    static void fit(int width, int height, int *fittedWidth, int *fittedHeight);
};
