/*
 * Decodes the first pictures of a clip's best video stream for the filter tests, reporting each
 * failure through gtest and returning what was decoded so far. The input is closed by a unique_ptr
 * deleter on every return path, and the loop alternates reading one packet with collecting every
 * picture the decoder has ready, switching to draining once reading fails.
 */
#include "FilterTestSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace filtertest {

namespace {
// Deleter for unique_ptr; avformat_close_input takes a pointer to the pointer, so its own copy is
// passed.
struct InputCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
}

DecodedVideo decodeVideo(const std::string &path, int count)
{
    DecodedVideo decoded;
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return decoded;
    }
    std::unique_ptr<AVFormatContext, InputCloser> input(opened);
    avformat_find_stream_info(input.get(), nullptr);
    const AVCodec *codec = nullptr;
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0) {
        ADD_FAILURE() << "no video in " << path;
        return decoded;
    }
    decoded.timeBase = input->streams[stream]->time_base;
    ZTAVCodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), input->streams[stream]->codecpar);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        ADD_FAILURE() << "cannot decode " << path;
        return decoded;
    }
    ZTAVPacketPtr packet(av_packet_alloc());
    bool draining = false;
    // Each pass sends at most one packet, then empties the decoder; at end of file a null packet
    // flushes it and the loop ends after that last collection.
    while (static_cast<int>(decoded.pictures.size()) < count) {
        if (!draining) {
            const int read = av_read_frame(input.get(), packet.get());
            if (read < 0) {
                avcodec_send_packet(decoder.get(), nullptr);
                draining = true;
            } else {
                if (packet->stream_index == stream)
                    avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        for (;;) {
            ZTAVFramePtr picture(av_frame_alloc());
            if (avcodec_receive_frame(decoder.get(), picture.get()) < 0)
                break;
            decoded.pictures.push_back(std::move(picture));
        }
        if (draining)
            break;
    }
    // One pass can yield several pictures, so the count may be overshot; the extras are dropped.
    if (static_cast<int>(decoded.pictures.size()) > count)
        decoded.pictures.resize(count);
    return decoded;
}

} // namespace filtertest
