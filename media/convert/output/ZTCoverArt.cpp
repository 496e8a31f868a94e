/*
 * Turns a source's embedded picture into a JPEG packet in three steps: decode the one packet,
 * convert it to full-range 4:2:0 at the size fit chooses, and encode that single frame with the
 * MJPEG encoder. Each step owns its FFmpeg objects through the ZTAV smart pointers, so every early
 * return frees them. Any failing step yields null, and encodeJpeg prints why.
 */
#include "ZTCoverArt.h"

#include "ZTAVPointers.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {
// JPEG quality scale: 3 keeps a cover free of visible artefacts.
constexpr int CoverQuality = 3;

AVFrame *decodePicture(const AVPacket *packet, int codecId)
{
    const AVCodec *decoder = avcodec_find_decoder(static_cast<AVCodecID>(codecId));
    ZTAVCodecContextPtr context(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    ZTAVFramePtr picture(av_frame_alloc());
    if (!context || !picture || avcodec_open2(context.get(), decoder, nullptr) < 0)
        return nullptr;
    // The null packet after the picture ends the stream, so the decoder gives up its one frame to
    // the single receive.
    if (avcodec_send_packet(context.get(), packet) < 0 || avcodec_send_packet(context.get(), nullptr) < 0
        || avcodec_receive_frame(context.get(), picture.get()) < 0)
        return nullptr;
    return picture.release();
}

AVFrame *scaledPicture(const AVFrame *picture, int width, int height)
{
    ZTAVFramePtr scaled(av_frame_alloc());
    if (!scaled)
        return nullptr;
    scaled->width = width;
    scaled->height = height;
    // Full-range 4:2:0 is the form the MJPEG encoder takes; its halved chroma is why fit keeps
    // both sides even.
    scaled->format = AV_PIX_FMT_YUVJ420P;
    if (av_frame_get_buffer(scaled.get(), 0) < 0)
        return nullptr;
    ZTSwsContextPtr scaler(sws_getContext(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                          width, height, AV_PIX_FMT_YUVJ420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    // sws_scale answers the number of output rows it wrote; anything but the full height counts as
    // a failure.
    if (!scaler
        || sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, scaled->data, scaled->linesize)
               != height)
        return nullptr;
    return scaled.release();
}

AVPacket *encodePicture(AVFrame *picture)
{
    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    ZTAVCodecContextPtr context(encoder ? avcodec_alloc_context3(encoder) : nullptr);
    ZTAVPacketPtr packet(av_packet_alloc());
    if (!context || !packet)
        return nullptr;
    context->width = picture->width;
    context->height = picture->height;
    context->pix_fmt = AV_PIX_FMT_YUVJ420P;
    context->time_base = AVRational{1, 25};
    // In fixed-quantizer mode, the frame's quality field, set equal to the context's, selects
    // quantizer 3 on the lambda scale.
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * CoverQuality;
    picture->quality = context->global_quality;
    picture->pts = 0;
    if (avcodec_open2(context.get(), encoder, nullptr) < 0 || avcodec_send_frame(context.get(), picture) < 0
        || avcodec_send_frame(context.get(), nullptr) < 0 || avcodec_receive_packet(context.get(), packet.get()) < 0)
        return nullptr;
    return packet.release();
}
}

void ZTCoverArt::fit(int width, int height, int *fittedWidth, int *fittedHeight)
{
    // Example: 1920x1080 gives a scale of 600/1920 = 0.3125, so 600 x 337, rounded down to an even
    // 336. A 300x201 picture is not enlarged and becomes 300x200. The floor of 2 keeps a very thin
    // picture valid.
    const double scale = std::min(1.0, static_cast<double>(MaxSide) / std::max(width, height));
    *fittedWidth = std::max(2, static_cast<int>(width * scale) / 2 * 2);
    *fittedHeight = std::max(2, static_cast<int>(height * scale) / 2 * 2);
}

AVPacket *ZTCoverArt::encodeJpeg(const AVPacket *picture, int codecId, int *width, int *height)
{
    if (!picture || picture->size <= 0)
        return nullptr;
    ZTAVFramePtr decoded(decodePicture(picture, codecId));
    if (!decoded || decoded->width <= 0 || decoded->height <= 0) {
        fputs("The cover picture could not be read\n", stderr);
        return nullptr;
    }
    fit(decoded->width, decoded->height, width, height);
    ZTAVFramePtr scaled(scaledPicture(decoded.get(), *width, *height));
    AVPacket *jpeg = scaled ? encodePicture(scaled.get()) : nullptr;
    if (!jpeg)
        fputs("The cover picture could not be encoded\n", stderr);
    return jpeg;
}
