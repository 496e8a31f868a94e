/*
 * Tests small objects that wrap FFmpeg data: ZTDVDPacket's buffer sizing, ZTSubtitleFrame's start
 * and end times, and ZTMetadata's dictionary and cover picture. The metadata tests change or free
 * the FFmpeg source after handing it over, to show the object no longer depends on it.
 */
#include "ZTDVDPacket.h"
#include "ZTMetadata.h"
#include "ZTRef.h"
#include "ZTSubtitleFrame.h"

#include <cstdio>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

TEST(ZTDVDPacket, NegativeSizeWarnsAndHasNoBuffer)
{
    testing::internal::CaptureStdout();
    auto packet = ZTRef<ZTDVDPacket>::adopt(new ZTDVDPacket(-1));
    fflush(stdout);
    // The warning is printed, not returned, so stdout is flushed and captured. The text must match
    // byte for byte.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wanrning: create ZTDVDPacket with size -1\n");
    EXPECT_EQ(packet->data(), nullptr);
    EXPECT_EQ(packet->capacity(), 0);
}

TEST(ZTDVDPacket, ReservesSpareZeroedBytes)
{
    auto packet = ZTRef<ZTDVDPacket>::adopt(new ZTDVDPacket(65535));
    // Capacity is the requested size plus 64 spare bytes, all zeroed: 65535 + 64 = 65599.
    EXPECT_EQ(packet->capacity(), 65599);
    ASSERT_NE(packet->data(), nullptr);
    for (int i = 65535; i < 65599; ++i)
        ASSERT_EQ(packet->data()[i], 0);
    packet->setSize(3000);
    EXPECT_EQ(packet->size(), 3000);
}

TEST(ZTSubtitleFrame, StartsAtPictureTimeAndEndsWhenTold)
{
    AVFrame *picture = av_frame_alloc();
    picture->pts = 9000;
    auto frame = ZTRef<ZTSubtitleFrame>::adopt(new ZTSubtitleFrame(picture));
    EXPECT_EQ(frame->startTime(), 9000);
    // The end stays AV_NOPTS_VALUE until setEndTime is called.
    EXPECT_EQ(frame->endTime(), AV_NOPTS_VALUE);
    frame->setEndTime(27000);
    EXPECT_EQ(frame->endTime(), 27000);
}

TEST(ZTMetadata, KeepsItsOwnDictionaryCopy)
{
    AVDictionary *source = nullptr;
    av_dict_set(&source, "title", "Clip", 0);
    auto metadata = ZTRef<ZTMetadata>::adopt(new ZTMetadata(source));
    // Changing the source after construction must not reach the metadata's copy.
    av_dict_set(&source, "title", "Changed", 0);
    av_dict_free(&source);

    AVDictionary *copy = metadata->copyDictionary();
    const AVDictionaryEntry *title = av_dict_get(copy, "title", nullptr, 0);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->value, "Clip");
    av_dict_free(&copy);
}

TEST(ZTMetadata, CoverPictureNeedsABufferAndIsReferenced)
{
    auto metadata = ZTRef<ZTMetadata>::adopt(new ZTMetadata(nullptr));
    EXPECT_EQ(metadata->coverPictureData(), nullptr);

    AVPacket *unbuffered = av_packet_alloc();
    // A packet without data leaves the cover data null.
    metadata->setCoverPicture(unbuffered);
    EXPECT_EQ(metadata->coverPictureData(), nullptr);
    av_packet_free(&unbuffered);

    AVPacket *cover = av_packet_alloc();
    ASSERT_EQ(av_new_packet(cover, 100), 0);
    cover->data[0] = 0xff;
    metadata->setCoverPicture(cover);
    av_packet_free(&cover); // the metadata keeps the data alive
    ASSERT_NE(metadata->coverPictureData(), nullptr);
    EXPECT_EQ(metadata->coverPictureData()[0], 0xff);
    EXPECT_EQ(metadata->coverPictureSize(), 100);
}
