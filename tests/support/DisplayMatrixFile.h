#pragma once

// Writes a copy of a clip whose video stream carries a given display matrix,
// for the suites that link the media framework (FFmpeg). The ffmpeg tool of
// this system can tag rotations but not mirrors.

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <QString>

#include <cstring>

// A display matrix turning the stored picture clockwise by degrees, then
// mirroring it left to right, built with FFmpeg's own helpers.
inline void makeDisplayMatrix(int32_t matrix[9], int clockwiseDegrees, bool mirror)
{
    av_display_rotation_set(matrix, clockwiseDegrees);
    av_display_matrix_flip(matrix, mirror ? 1 : 0, 0);
}

// Remuxes source into target (same container kind) with the matrix on the
// first video stream. False when any step fails.
inline bool writeWithDisplayMatrix(const QString &source, const QString &target, const int32_t matrix[9])
{
    AVFormatContext *input = nullptr;
    if (avformat_open_input(&input, source.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    AVFormatContext *output = nullptr;
    bool ok = avformat_find_stream_info(input, nullptr) >= 0
              && avformat_alloc_output_context2(&output, nullptr, nullptr, target.toUtf8().constData()) >= 0;
    for (unsigned i = 0; ok && i < input->nb_streams; ++i) {
        AVStream *stream = avformat_new_stream(output, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar) >= 0;
        if (!ok)
            break;
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            uint8_t *data = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t));
            ok = data != nullptr;
            if (ok)
                std::memcpy(data, matrix, 9 * sizeof(int32_t));
        }
    }
    ok = ok && avio_open(&output->pb, target.toUtf8().constData(), AVIO_FLAG_WRITE) >= 0
         && avformat_write_header(output, nullptr) >= 0;
    AVPacket *packet = av_packet_alloc();
    while (ok && packet && av_read_frame(input, packet) >= 0) {
        const AVStream *from = input->streams[packet->stream_index];
        av_packet_rescale_ts(packet, from->time_base, output->streams[packet->stream_index]->time_base);
        ok = av_interleaved_write_frame(output, packet) >= 0;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (ok)
        ok = av_write_trailer(output) >= 0;
    if (output) {
        avio_closep(&output->pb);
        avformat_free_context(output);
    }
    avformat_close_input(&input);
    return ok;
}
