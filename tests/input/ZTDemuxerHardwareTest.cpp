/*
 * Checks that a source opened with hardware allowed, on a machine where no device can start,
 * decodes exactly as plain software decoding would. For each fixture it captures stderr during
 * open and skips the case if a device did come up. It then matches FFmpeg's device-creation
 * failure message against whether the decoder offers the device type that would be tried. A
 * freshly created video context is checked for default callbacks, and every picture's pixel format
 * and MD5 is compared with ffprobe and reference sums.
 */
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
// Whether the decoder offers a device configuration for the one device type
// the source tries (the first that FFmpeg supports).
bool triesHardware(const AVCodec *decoder)
{
    // Iterating from NONE yields the first device type this FFmpeg build supports.
    const AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
    // avcodec_get_hw_config returns null past the last configuration, which ends the loop.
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
        // This note must not appear when open is given 1.
        EXPECT_EQ(notes.find("m1 not support hardware"), std::string::npos);
        if (source->videoHardwareDevice()) {
            GTEST_SKIP() << "this machine decodes on a hardware device";
        }
        const bool tried = triesHardware(source->ioSource()->videoDecoder());
        // FFmpeg's failure message must appear exactly when the decoder had a matching
        // configuration, that is, when a device was tried and failed.
        EXPECT_EQ(notes.find("Failed to create specified HW device.\n") != std::string::npos, tried);
        // A plain software context: no format callback that could force a
        // format the stream does not have.
        testing::internal::CaptureStderr();
        ZTAVCodecContextPtr context(source->ioSource()->createVideoContext());
        // The captured text is dropped; capturing only keeps context creation quiet.
        testing::internal::GetCapturedStderr();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->get_format, &avcodec_default_get_format);
        EXPECT_EQ(context->opaque, nullptr);
        EXPECT_EQ(context->hw_device_ctx, nullptr);
        // No software picture can ever be taken for a hardware one.
        const int hardwareFormat = source->ioSource()->hardwarePixelFormat();
        // Either no hardware format was chosen, or it is one flagged as hardware-accelerated, so a
        // software format like yuv420p is never mistaken for one.
        EXPECT_TRUE(
            hardwareFormat == AV_PIX_FMT_NONE
            || (av_pix_fmt_desc_get(static_cast<AVPixelFormat>(hardwareFormat))->flags & AV_PIX_FMT_FLAG_HWACCEL));

        const QString path = fixturePath(fixture);
        const QString streamFormat =
            probeStreams(path).at(source->videoStreamIndex()).toObject().value("pix_fmt").toString();
        const std::vector<std::string> expected = referenceMd5s(path);
        std::vector<std::string> sums;
        while (ZTVideoFrame *frame = source->nextVideoFrame()) {
            // Each picture keeps the probed stream format, so no conversion happens on the way
            // out.
            EXPECT_EQ(av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->avFrame()->format)),
                      streamFormat.toStdString());
            sums.push_back(pictureMd5(frame->avFrame()));
            frame->release();
        }
        EXPECT_EQ(sums, expected);
    }
}
