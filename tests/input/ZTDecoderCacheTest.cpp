#include "InputTestSupport.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ZTDecoderCache.h"
#include "ZTVideoFrame.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// Waits (polling) until the cache holds count pictures; false if it never
// does. The bound only keeps a broken cache from hanging the suite.
bool waitForQueued(ZTDecoderCache *cache, int count)
{
    for (int i = 0; i < 6000; ++i) {
        if (cache->queuedFrameCount() == count)
            return true;
        QThread::msleep(10);
    }
    return false;
}
}

TEST(DecoderCache, HoldsAtMostThirtyPicturesAndDeliversThemAllInOrder)
{
    const QString fixture = "in_long.mkv"; // 600 pictures
    ZTRef<ZTDemuxerSource> source = openDemuxer(fixture);
    source->setUseDecoderCache(true);
    ZTDecoderCache *cache = source->decoderCache();
    ASSERT_NE(cache, nullptr);

    ASSERT_TRUE(waitForQueued(cache, ZTDecoderCache::Capacity));
    // Full: the thread waits for the consumer instead of decoding on.
    QThread::msleep(300);
    EXPECT_EQ(cache->queuedFrameCount(), ZTDecoderCache::Capacity);

    std::vector<int64_t> pts;
    ZTRef<ZTVideoFrame> first = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
    ASSERT_TRUE(first);
    pts.push_back(first->pts());
    EXPECT_TRUE(waitForQueued(cache, ZTDecoderCache::Capacity));
    QThread::msleep(100);
    EXPECT_EQ(cache->queuedFrameCount(), ZTDecoderCache::Capacity);

    while (ZTVideoFrame *frame = source->nextVideoFrame()) {
        pts.push_back(frame->pts());
        frame->release();
    }
    const QJsonArray streams = probeStreams(fixturePath(fixture), true);
    EXPECT_EQ(static_cast<qint64>(pts.size()),
              probeInteger(streams.at(source->videoStreamIndex()).toObject().value("nb_read_frames")));
    EXPECT_TRUE(std::is_sorted(pts.begin(), pts.end()));
    EXPECT_TRUE(source->isEndOfStream(ZTMediaKind::Video));

    // The drained decoder takes packets again after a seek.
    ASSERT_TRUE(source->seekTo(0));
    ZTRef<ZTVideoFrame> rewound = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
    ASSERT_TRUE(rewound);
    EXPECT_EQ(rewound->pts(), pts.front());
}

TEST(DecoderCache, SwitchingCacheModeOffHandsDecodingBackToTheCaller)
{
    ZTRef<ZTDemuxerSource> source = openDemuxer("in_gop.mp4");
    source->setUseDecoderCache(true);
    std::vector<int64_t> pts;
    for (int i = 0; i < 10; ++i) {
        ZTRef<ZTVideoFrame> frame = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
        ASSERT_TRUE(frame);
        pts.push_back(frame->pts());
    }
    source->setUseDecoderCache(false);
    EXPECT_EQ(source->decoderCache(), nullptr);
    // Pictures the cache had decoded ahead are gone; decoding goes on after them.
    while (ZTVideoFrame *frame = source->nextVideoFrame()) {
        pts.push_back(frame->pts());
        frame->release();
    }
    EXPECT_GT(pts.size(), 10u);
    EXPECT_TRUE(std::is_sorted(pts.begin(), pts.end()));
    EXPECT_TRUE(std::adjacent_find(pts.begin(), pts.end()) == pts.end());

    // Switching it on again restarts a cache that serves from a seek.
    source->setUseDecoderCache(true);
    ASSERT_TRUE(source->seekTo(0));
    ZTRef<ZTVideoFrame> rewound = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
    ASSERT_TRUE(rewound);
    EXPECT_EQ(rewound->pts(), pts.front());
}
