#pragma once

// Owning pointers for raw FFmpeg resources, so that every path frees them.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

struct ZTAVFrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct ZTAVPacketDeleter {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct ZTAVCodecContextDeleter {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct ZTAVFilterGraphDeleter {
    void operator()(AVFilterGraph *graph) const { avfilter_graph_free(&graph); }
};
struct ZTSwsContextDeleter {
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};
// An opened input (demuxer) context; output contexts are freed differently.
struct ZTAVInputFormatContextDeleter {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct ZTAVBufferRefDeleter {
    void operator()(AVBufferRef *buffer) const { av_buffer_unref(&buffer); }
};
// Memory from av_malloc, such as a custom IO buffer.
struct ZTAVMemoryDeleter {
    void operator()(void *data) const { av_free(data); }
};
struct ZTAVDictionaryDeleter {
    void operator()(AVDictionary *dictionary) const { av_dict_free(&dictionary); }
};
// A custom I/O context with its av_malloc'd buffer; the buffer is the one
// the context holds now, which FFmpeg may have replaced since it was given.
struct ZTAVIOContextDeleter {
    void operator()(AVIOContext *context) const
    {
        if (context)
            av_freep(&context->buffer);
        avio_context_free(&context);
    }
};
struct ZTAVFilterInOutDeleter {
    void operator()(AVFilterInOut *list) const { avfilter_inout_free(&list); }
};

using ZTAVFramePtr = std::unique_ptr<AVFrame, ZTAVFrameDeleter>;
using ZTAVPacketPtr = std::unique_ptr<AVPacket, ZTAVPacketDeleter>;
using ZTAVCodecContextPtr = std::unique_ptr<AVCodecContext, ZTAVCodecContextDeleter>;
using ZTAVFilterGraphPtr = std::unique_ptr<AVFilterGraph, ZTAVFilterGraphDeleter>;
using ZTSwsContextPtr = std::unique_ptr<SwsContext, ZTSwsContextDeleter>;
using ZTAVFilterInOutPtr = std::unique_ptr<AVFilterInOut, ZTAVFilterInOutDeleter>;
using ZTAVBufferRefPtr = std::unique_ptr<AVBufferRef, ZTAVBufferRefDeleter>;
using ZTAVInputFormatContextPtr = std::unique_ptr<AVFormatContext, ZTAVInputFormatContextDeleter>;
using ZTAVDictionaryPtr = std::unique_ptr<AVDictionary, ZTAVDictionaryDeleter>;
using ZTAVIOContextPtr = std::unique_ptr<AVIOContext, ZTAVIOContextDeleter>;

// An output context made by avformat_alloc_output_context2. An I/O context the
// caller supplied (AVFMT_FLAG_CUSTOM_IO) stays the caller's and is detached
// untouched; one the context opened itself is closed first.
struct ZTAVOutputFormatContextDeleter {
    void operator()(AVFormatContext *context) const
    {
        if (!context)
            return;
        if (context->flags & AVFMT_FLAG_CUSTOM_IO)
            context->pb = nullptr;
        else if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using ZTAVOutputFormatContextPtr = std::unique_ptr<AVFormatContext, ZTAVOutputFormatContextDeleter>;
