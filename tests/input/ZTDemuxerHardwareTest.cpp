#include "InputTestSupport.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "TestProcess.h"
#include "ZTAVPointers.h"
#include "ZTFileIOSource.h"
#include "ZTVideoFrame.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
#include <libavutil/pixdesc.h>
}

namespace {
// MD5 of a picture packed without padding, as ffmpeg's framemd5 of raw video.
std::string pictureMd5(const AVFrame *frame)
{
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
    std::vector<uint8_t> packed(static_cast<size_t>(size));
    av_image_copy_to_buffer(packed.data(), size, frame->data, frame->linesize, format, frame->width, frame->height, 1);
    uint8_t digest[16];
    av_md5_sum(digest, packed.data(), size);
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

// ffmpeg's per-frame MD5s of the first video stream, decoded in software.
std::vector<std::string> referenceMd5s(const QString &path)
{
    const TestProcessResult result =
        runTestProcess("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-c:v",
                                  "rawvideo", "-f", "framemd5", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    std::vector<std::string> sums;
    for (const QByteArray &line : result.standardOutput.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        sums.push_back(line.split(',').last().trimmed().toStdString());
    }
    return sums;
}

// Whether the decoder offers a device configuration for the one device type
// the source tries (the first that FFmpeg supports).
bool triesHardware(const AVCodec *decoder)
{
    const AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
    for (int i = 0; const AVCodecHWConfig *config = avcodec_get_hw_config(decoder, i); ++i) {
        if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->device_type == type)
            return true;
    }
    return false;
}
}

TEST(DemuxerSourceHardware, AllowedHardwareThatCannotStartLeavesPlainSoftwareDecoding)
{
    for (const char *fixture : {"av_5s.mp4", "in_10bit.mp4"}) {
        SCOPED_TRACE(fixture);
        ZTRef<ZTDemuxerSource> source =
            ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(fixturePathUtf8(fixture).c_str()));
        testing::internal::CaptureStderr();
        ASSERT_EQ(source->open(1), 0);
        const std::string notes = testing::internal::GetCapturedStderr();
        EXPECT_EQ(notes.find("m1 not support hardware"), std::string::npos);
        if (source->videoHardwareDevice()) {
            GTEST_SKIP() << "this machine decodes on a hardware device";
        }
        const bool tried = triesHardware(source->ioSource()->videoDecoder());
        EXPECT_EQ(notes.find("Failed to create specified HW device.\n") != std::string::npos, tried);
        // A plain software context: no format callback that could force a
        // format the stream does not have.
        testing::internal::CaptureStderr();
        ZTAVCodecContextPtr context(source->ioSource()->createVideoContext());
        testing::internal::GetCapturedStderr();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->get_format, &avcodec_default_get_format);
        EXPECT_EQ(context->opaque, nullptr);
        EXPECT_EQ(context->hw_device_ctx, nullptr);
        // No software picture can ever be taken for a hardware one.
        const int hardwareFormat = source->ioSource()->hardwarePixelFormat();
        EXPECT_TRUE(hardwareFormat == AV_PIX_FMT_NONE ||
                    (av_pix_fmt_desc_get(static_cast<AVPixelFormat>(hardwareFormat))->flags & AV_PIX_FMT_FLAG_HWACCEL));

        const QString path = fixturePath(fixture);
        const QString streamFormat =
            probeStreams(path).at(source->videoStreamIndex()).toObject().value("pix_fmt").toString();
        const std::vector<std::string> expected = referenceMd5s(path);
        std::vector<std::string> sums;
        while (ZTVideoFrame *frame = source->nextVideoFrame()) {
            EXPECT_EQ(av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->avFrame()->format)),
                      streamFormat.toStdString());
            sums.push_back(pictureMd5(frame->avFrame()));
            frame->release();
        }
        EXPECT_EQ(sums, expected);
    }
}
