/*
 * Checks VPThumbnailSource, which takes a media URL, becomes ready once the file has been read,
 * maps slider fractions to times and text, and on requestAt delivers a scaled picture through
 * imageChanged. The tests spin the event loop with waitWithEvents so queued results get delivered.
 * They compare the duration with a separate probe of the same fixture, and count live
 * ZTThumbnailer instances to see that switching files or destroying the source leaves no worker
 * behind.
 */
#include "EventLoopWait.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "VPThumbnailSource.h"
#include "ZTThumbnailer.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
QUrl fixtureUrl(const QString &name)
{
    return QUrl::fromLocalFile(fixturePath(name));
}

// The duration the probe reports for the fixture, converted by probeMicroseconds into the unit
// source.duration() is compared with.
qint64 probedDuration(const QString &fixture)
{
    const QJsonObject format = probeMedia(fixturePath(fixture), {"-show_format"}).value("format").toObject();
    return probeMicroseconds(format.value("duration"));
}

bool waitReady(VPThumbnailSource &source)
{
    // Spins events until the source reports ready; the result is whatever waitWithEvents returns.
    return waitWithEvents([&] { return source.isReady(); });
}
}

TEST(VPThumbnailSource, ShowsThePictureAndTimeAtASliderPosition)
{
    VPThumbnailSource source;
    QSignalSpy opened(&source, &VPThumbnailSource::openedChanged);
    source.setUrl(fixtureUrl("av_5s.mp4"));
    ASSERT_TRUE(waitReady(source));
    EXPECT_TRUE(source.hasVideo());
    EXPECT_EQ(source.duration(), probedDuration("av_5s.mp4"));
    // 320x240 with square pixels, 160 wide.
    EXPECT_EQ(source.pictureSize(), QSize(160, 120));
    // No picture exists until one is requested.
    EXPECT_TRUE(source.image().isNull());
    EXPECT_EQ(source.timeAt(0.5), source.duration() / 2);
    // Half of the 5 s clip is shown in whole seconds as 00:00:02.
    EXPECT_EQ(source.timeTextAt(0.5), "00:00:02");
    // Fractions outside 0 to 1 are clamped: -1 gives 0, and 2 gives the full duration.
    EXPECT_EQ(source.timeAt(-1), 0);
    EXPECT_EQ(source.timeAt(2), source.duration());

    for (double fraction : {0.5, 0.9}) {
        SCOPED_TRACE(fraction);
        QSignalSpy pictures(&source, &VPThumbnailSource::imageChanged);
        source.requestAt(fraction);
        ASSERT_TRUE(waitWithEvents([&] { return source.requestedTime() == source.timeAt(fraction); }));
        EXPECT_EQ(pictures.count(), 1);
        EXPECT_EQ(source.image().size(), QSize(160, 120));
        EXPECT_GE(source.pictureTime(), 0);
        // The picture may come from a time before the requested one, but never after it.
        EXPECT_LE(source.pictureTime(), source.requestedTime());
    }
}

TEST(VPThumbnailSource, ANewFileStopsTheOldOnesWorkAndShowsOnlyItsOwnPictures)
{
    const int before = ZTThumbnailer::liveCount();
    {
        VPThumbnailSource source;
        const char *files[] = {"thumbs_gop.mkv", "av_5s.mp4", "thumbs_many_keys.mkv"};
        // Nine rounds cycle through three files. Odd rounds wait for ready, even ones switch at
        // once, and each round fires 21 requests from 0 to 1 in steps of 0.05.
        for (int round = 0; round < 9; ++round) {
            source.setUrl(fixtureUrl(files[round % 3]));
            if (round % 2) {
                ASSERT_TRUE(waitReady(source));
            }
            for (int step = 0; step <= 20; ++step)
                source.requestAt(step / 20.0);
        }
        // The last file is turned upright: 240x320 shown, 160x213.
        std::vector<QSize> shown;
        // Connected only after the churn, so only pictures for the rotated file are recorded.
        QObject::connect(&source, &VPThumbnailSource::imageChanged, [&] {
            if (!source.image().isNull())
                shown.push_back(source.image().size());
        });
        source.setUrl(fixtureUrl("thumbs_rotated.mp4"));
        EXPECT_TRUE(source.image().isNull()) << "the old file's picture is gone";
        ASSERT_TRUE(waitReady(source));
        // The height is 320 × 160 / 240 ≈ 213.3, which gives 213.
        EXPECT_EQ(source.pictureSize(), QSize(160, 213));
        source.requestAt(0.3);
        ASSERT_TRUE(waitWithEvents([&] { return !source.image().isNull(); }));
        // Reports the old files' workers had on their way never show.
        waitWithEvents([] { return false; }, 200);
        EXPECT_EQ(shown, (std::vector<QSize>{QSize(160, 213)}));
        // Once the old workers wind down, only the current file's worker remains.
        EXPECT_TRUE(waitWithEvents([&] { return ZTThumbnailer::liveCount() == before + 1; }));
    }
    EXPECT_EQ(ZTThumbnailer::liveCount(), before) << "the last worker is waited for";
}

TEST(VPThumbnailSource, AudioAloneHasATimeButNoPicture)
{
    VPThumbnailSource source;
    source.setUrl(fixtureUrl("audio_only_3s.m4a"));
    ASSERT_TRUE(waitReady(source));
    EXPECT_FALSE(source.hasVideo());
    EXPECT_EQ(source.timeTextAt(1.0), "00:00:03");
    QSignalSpy pictures(&source, &VPThumbnailSource::imageChanged);
    source.requestAt(0.5);
    // A fixed 200 ms wait gives any picture time to arrive before the count is checked.
    waitWithEvents([] { return false; }, 200);
    EXPECT_EQ(pictures.count(), 0);
    EXPECT_TRUE(source.pictureSize().isEmpty());
}

TEST(VPThumbnailSource, NothingToPreviewWithoutAReadableLocalFile)
{
    const int before = ZTThumbnailer::liveCount();
    VPThumbnailSource source;
    // An empty URL, a remote URL and a local file that is not media are each rejected.
    for (const QUrl &url : {QUrl(), QUrl("http://127.0.0.1:9/clip.mp4"), fixtureUrl("ui_not_media.txt")}) {
        SCOPED_TRACE(url.toString().toStdString());
        source.setUrl(url);
        waitWithEvents([] { return false; }, 300);
        EXPECT_FALSE(source.isReady());
        EXPECT_FALSE(source.hasVideo());
        EXPECT_EQ(source.timeTextAt(0.5), "00:00:00");
        source.requestAt(0.5);
    }
    source.setUrl(QUrl());
    // Clearing the URL must let the worker count fall back to the baseline.
    EXPECT_TRUE(waitWithEvents([&] { return ZTThumbnailer::liveCount() == before; }));
}
