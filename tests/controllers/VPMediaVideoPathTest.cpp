#include "MediaProbe.h"
#include "MediaTestSupport.h"
#include "VPUtility.h"

#include "ZTBufferSrcParameter.h"
#include "ZTFilterGraph.h"
#include "ZTFlipHFilterParameter.h"
#include "ZTRotateFilterParameter.h"
#include "ZTSubtitleParameter.h"
#include "ZTVideoDescription.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

using namespace mediatest;

namespace {
// Where a picture differs from the same picture without subtitles.
enum Drawn { Nothing, Bottom, Top };

// Pictures of 320x240: subtitle text sits in the top or bottom third.
Drawn drawnRegion(const AVFrame *plain, const AVFrame *shown)
{
    const bool top = changedLuma(plain, shown, 0, 80) > 150;
    const bool bottom = changedLuma(plain, shown, 160, 240) > 150;
    EXPECT_FALSE(top && bottom);
    return top ? Top : bottom ? Bottom : Nothing;
}

// A rotation/flip graph for the pictures the player has been told about.
ZTRef<ZTFilterGraph> transformGraph(VPMedia *media, ZTFilterParameter *parameter)
{
    ZTVideoDescription *pictures = static_cast<ZTVideoPlayerDataSource *>(media)->videoDescription();
    auto graph = ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(new ZTBufferSrcParameter(pictures, nullptr)));
    graph->addParameter(parameter);
    return graph;
}

// Reads the next picture of two adapters over the same file.
struct PicturePair {
    ZTRef<ZTVideoFrame> plain;
    ZTRef<ZTVideoFrame> shown;
};

PicturePair nextPair(VPMedia *plain, VPMedia *shown)
{
    PicturePair pair{nextPicture(plain), nextPicture(shown)};
    EXPECT_TRUE(pair.plain && pair.shown);
    return pair;
}
}

TEST(VPMediaVideoPath, SubtitleIndexCoversEmbeddedStreamsThenExternalFiles)
{
    const QString bottom = fixturePath("filters_bottom.srt");
    const QString top = fixturePath("filters_top.srt");
    struct Step {
        bool external;
        int index;
        int selected;
        Drawn drawn;
    };
    const struct {
        const char *fixture;
        QStringList files;
        std::vector<Step> steps;
    } cases[] = {
        // Two embedded streams (bottom, top) and one loaded file (bottom).
        {"filters_two_subtitles.mkv",
         {bottom},
         {{false, 1, 1, Top},
          {false, 0, 0, Bottom},
          {true, 0, 2, Bottom},
          {false, 3, 2, Bottom},
          {true, 1, 2, Bottom},
          {true, -1, -1, Nothing},
          {false, 1, 1, Top},
          {false, -1, -1, Nothing}}},
        // No embedded subtitles and two loaded files.
        {"av_5s.mp4",
         {bottom, top},
         {{true, 1, 1, Top}, {true, 0, 0, Bottom}, {true, 2, 0, Bottom}, {false, -1, -1, Nothing}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        auto info = recordFor(c.fixture, c.files);
        auto plain = openMedia(info.get());
        auto shown = openMedia(info.get());
        EXPECT_EQ(shown->subtitleIndex(), -1);
        EXPECT_EQ(shown->externalSubtitles(), c.files);
        for (const Step &step : c.steps) {
            SCOPED_TRACE(testing::Message() << (step.external ? "external " : "index ") << step.index);
            if (step.external)
                shown->setExternalSubtitleIndex(step.index);
            else
                shown->setSubtitleIndex(step.index);
            EXPECT_EQ(shown->subtitleIndex(), step.selected);
            // The change shows on the very next picture.
            const PicturePair pair = nextPair(plain.get(), shown.get());
            ASSERT_TRUE(pair.plain && pair.shown);
            EXPECT_EQ(pair.shown->presentationTime(), pair.plain->presentationTime());
            EXPECT_EQ(drawnRegion(pair.plain->avFrame(), pair.shown->avFrame()), step.drawn);
        }
    }
}

// In files whose time line starts late, subtitles show on the pictures of
// their own times, counted from the file's start. A file's own stream keeps
// the container's times (the whole file shifted by 1.5 s in Matroska, by the
// muxer's 1.4 s in MPEG-TS) while the pictures count from the start; a
// subtitle file counts from the start as the pictures do. The expected spans
// are the subtitles' own times in the clips they were made from.
TEST(VPMediaVideoPath, SubtitlesShowAtTheirTimesInAFileThatStartsLate)
{
    struct Span {
        int64_t from, until;
    };
    const struct {
        const char *fixture;
        bool external;
        std::vector<Span> spans;
        int pictures; // drawn on
    } cases[] = {
        {"time_offset_subtitle.mkv", false, {{500000, 1500000}}, 25},
        {"time_offset_subtitle.mkv", true, {{500000, 1500000}}, 25},
        {"time_ts_gop2s.ts", true, {{500000, 1500000}}, 25},
        // The DVD units (see dvdsub.fixtures) as DVB pictures, 10 pictures a second.
        {"time_ts_dvbsub.ts", false, {{1000000, 3002500}, {4000000, 6503100}, {7000000, 8001200}}, 21 + 26 + 11},
        {"time_ts_dvbsub.ts", true, {{500000, 1500000}}, 10},
    };
    const QString loaded = fixturePath("time_offset_subtitle.srt");
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fixture << (c.external ? ", subtitle file" : ", own stream"));
        auto info = recordFor(c.fixture, {loaded});
        auto plain = openMedia(info.get());
        auto shown = openMedia(info.get());
        // Bitmap subtitles are decoded ahead; wait for them rather than drop them.
        shown->setSubtitleWaitMs(60000);
        if (c.external)
            shown->setExternalSubtitleIndex(0);
        else
            shown->setSubtitleIndex(0);
        int drawn = 0;
        for (;;) {
            auto first = nextPicture(plain.get());
            auto second = nextPicture(shown.get());
            if (!first || !second)
                break;
            const int64_t time = second->presentationTime();
            ASSERT_EQ(time, first->presentationTime());
            bool expected = false;
            for (const Span &span : c.spans)
                expected = expected || (time >= span.from && time < span.until);
            const bool changed = changedLuma(first->avFrame(), second->avFrame(), 0, first->avFrame()->height) > 60;
            EXPECT_EQ(changed, expected) << time;
            drawn += expected;
        }
        EXPECT_EQ(drawn, c.pictures);
    }
}

TEST(VPMediaVideoPath, SubtitleThatCannotBeLoadedTurnsSubtitlesOff)
{
    QTemporaryDir folder;
    const QString vanishing = folder.filePath("vanishing.srt");
    ASSERT_TRUE(QFile::copy(fixturePath("filters_bottom.srt"), vanishing));
    auto info = recordFor("av_5s.mp4", {vanishing});
    auto plain = openMedia(info.get());
    auto shown = openMedia(info.get());
    shown->setExternalSubtitleIndex(0);
    ASSERT_TRUE(QFile::remove(vanishing));

    const PicturePair pair = nextPair(plain.get(), shown.get());
    ASSERT_TRUE(pair.shown);
    EXPECT_EQ(shown->subtitleIndex(), -1);
    EXPECT_EQ(drawnRegion(pair.plain->avFrame(), pair.shown->avFrame()), Nothing);
}

TEST(VPMediaVideoPath, AddedSubtitleFilesAreCheckedAgainstThePictures)
{
    const QString bottom = fixturePath("filters_bottom.srt");
    const struct {
        const char *fixture;
        QString file;
        int index;
    } cases[] = {
        {"av_5s.mp4", bottom, 0},
        {"av_5s.mp4", fixturePath("filters_bottom.ass"), 0},
        {"av_5s.mp4", fixturePath("in_text.mp4"), -1},
        // A media file without a subtitle stream is no subtitle file either.
        {"av_5s.mp4", fixturePath("video_only_2s.mp4"), -1},
        {"av_5s.mp4", bottom + ".gone", -1},
        // After the file's two own streams.
        {"filters_two_subtitles.mkv", bottom, 2},
        // Without pictures there is nothing to check against.
        {"audio_only_3s.m4a", fixturePath("in_text.mp4"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        auto info = recordFor(c.fixture);
        auto media = openMedia(info.get());
        EXPECT_EQ(media->addExternalSubtitle(c.file), c.index);
        EXPECT_EQ(media->externalSubtitles(), c.index < 0 ? QStringList() : QStringList{c.file});
    }

    // Indices keep counting after earlier files; the new file can be shown.
    auto info = recordFor("av_5s.mp4", {bottom});
    auto plain = openMedia(info.get());
    auto shown = openMedia(info.get());
    EXPECT_EQ(shown->addExternalSubtitle(fixturePath("filters_top.srt")), 1);
    EXPECT_EQ(shown->addExternalSubtitle(fixturePath("in_text.mp4")), -1);
    shown->setExternalSubtitleIndex(1);
    // Checking read the first picture already; skip it on the plain side too.
    ASSERT_TRUE(nextPicture(plain.get()));
    const PicturePair pair = nextPair(plain.get(), shown.get());
    ASSERT_TRUE(pair.shown);
    EXPECT_EQ(drawnRegion(pair.plain->avFrame(), pair.shown->avFrame()), Top);
}

TEST(VPMediaVideoPath, VideoFilterTransformsEveryDeliveredPicture)
{
    auto info = recordFor("av_5s.mp4");
    auto plain = openMedia(info.get());
    auto shown = openMedia(info.get());
    nextPair(plain.get(), shown.get());

    auto rotate = ZTRef<ZTRotateFilterParameter>::adopt(new ZTRotateFilterParameter(90, 240, 320));
    shown->setVideoFilter(transformGraph(shown.get(), rotate.get()).get());
    PicturePair pair = nextPair(plain.get(), shown.get());
    ASSERT_TRUE(pair.shown);
    EXPECT_EQ(pair.shown->avFrame()->width, 240);
    EXPECT_EQ(pair.shown->avFrame()->height, 320);
    EXPECT_EQ(pair.shown->presentationTime(), pair.plain->presentationTime());

    auto flip = ZTRef<ZTFlipHFilterParameter>::adopt(new ZTFlipHFilterParameter);
    shown->setVideoFilter(transformGraph(shown.get(), flip.get()).get());
    pair = nextPair(plain.get(), shown.get());
    ASSERT_TRUE(pair.shown);
    EXPECT_EQ(changedLuma(pair.plain->avFrame(), pair.shown->avFrame(), 0, 240, true), 0);
    EXPECT_GT(changedLuma(pair.plain->avFrame(), pair.shown->avFrame(), 0, 240), 1000);

    // A graph that does not configure is dropped; pictures pass unchanged.
    auto broken = ZTRef<ZTSubtitleParameter>::adopt(new ZTSubtitleParameter("/nonexistent/none.srt", 0));
    shown->setVideoFilter(transformGraph(shown.get(), broken.get()).get());
    pair = nextPair(plain.get(), shown.get());
    ASSERT_TRUE(pair.shown);
    EXPECT_EQ(changedLuma(pair.plain->avFrame(), pair.shown->avFrame(), 0, 240), 0);

    shown->setVideoFilter(transformGraph(shown.get(), flip.get()).get());
    shown->setVideoFilter(nullptr);
    pair = nextPair(plain.get(), shown.get());
    ASSERT_TRUE(pair.shown);
    EXPECT_EQ(changedLuma(pair.plain->avFrame(), pair.shown->avFrame(), 0, 240), 0);
}

TEST(VPMediaVideoPath, GraphsFollowAPictureSizeChangeMidStream)
{
    const QString path = fixturePath("media_size_change.mkv");
    const qint64 frames = probeInteger(probeStreams(path, true).at(0).toObject().value("nb_read_frames"));
    auto info = recordFor("media_size_change.mkv", {fixturePath("filters_bottom.srt")});
    auto plain = openMedia(info.get());
    auto shown = openMedia(info.get());
    shown->setExternalSubtitleIndex(0);
    nextPair(plain.get(), shown.get());
    auto flip = ZTRef<ZTFlipHFilterParameter>::adopt(new ZTFlipHFilterParameter);
    shown->setVideoFilter(transformGraph(shown.get(), flip.get()).get());

    int delivered = 1;
    PicturePair last;
    for (PicturePair pair = nextPair(plain.get(), shown.get()); pair.shown;
         pair = {nextPicture(plain.get()), nextPicture(shown.get())}) {
        ++delivered;
        ASSERT_TRUE(pair.plain);
        ASSERT_EQ(pair.shown->avFrame()->width, pair.plain->avFrame()->width);
        last = std::move(pair);
    }
    EXPECT_EQ(delivered, frames);
    ASSERT_TRUE(last.shown);
    const AVFrame *plainPicture = last.plain->avFrame();
    const AVFrame *shownPicture = last.shown->avFrame();
    EXPECT_EQ(shownPicture->width, 320);
    // Still mirrored above the text, and the text is still drawn below.
    EXPECT_EQ(changedLuma(plainPicture, shownPicture, 0, 120, true), 0);
    EXPECT_GT(changedLuma(plainPicture, shownPicture, 160, 240, true), 150);
    EXPECT_EQ(shown->subtitleIndex(), 0);
}

// Two films' "English.srt" go through the subtitle cache as two files: each
// film shows its own text, not the copy cached first.
TEST(VPMediaVideoPath, TwoSubtitleFilesOfOneNameShowTheirOwnTexts)
{
    QTemporaryDir folder;
    const QStringList texts = {"WWWW MMMM WWWW", "OOOO  IIII  OOOO"};
    std::vector<ZTRef<ZTVideoFrame>> shownPictures;
    for (int film = 0; film < texts.size(); ++film) {
        const QString source = folder.filePath(QStringLiteral("film %1/English.srt").arg(film));
        QDir().mkpath(QFileInfo(source).path());
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:00,000 --> 00:00:05,000\n" + texts.at(film).toUtf8() + "\n\n");
        file.close();
        const QString cached = VPUtility::saveSubtitleFileToCache(QUrl::fromLocalFile(source));
        ASSERT_FALSE(cached.isEmpty());
        auto info = recordFor("filters_clip_1s.mp4", {cached});
        auto plain = openMedia(info.get());
        auto shown = openMedia(info.get());
        shown->setExternalSubtitleIndex(0);
        PicturePair pair = nextPair(plain.get(), shown.get());
        ASSERT_TRUE(pair.plain && pair.shown);
        EXPECT_EQ(drawnRegion(pair.plain->avFrame(), pair.shown->avFrame()), Bottom) << film;
        shownPictures.push_back(std::move(pair.shown));
        QDir(QFileInfo(cached).path() + "/..").removeRecursively();
    }
    // Different texts, so different pictures where the text is.
    EXPECT_GT(changedLuma(shownPictures.at(0)->avFrame(), shownPictures.at(1)->avFrame(), 160, 240), 150);
}

// The player's pictures carry the file's display orientation, which the
// output applies as it draws; the converter gets the stored pictures.
TEST(VPMediaVideoPath, PlayerPicturesCarryTheFilesOrientation)
{
    auto info = recordFor("rotate_grid_90.mp4");
    auto media = openMedia(info.get());
    EXPECT_EQ(media->displayOrientation().rotation(), 270);
    ZTRef<ZTVideoFrame> shown = nextPicture(media.get());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->orientation().rotation(), 270);
    EXPECT_FALSE(shown->orientation().horizontalFlip());
    EXPECT_EQ(shown->avFrame()->width, 160) << "turned as it is drawn, not here";

    auto converted = ZTRef<ZTVideoFrame>::adopt(static_cast<ZTTranscodingSource *>(media.get())->nextVideoFrame());
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->orientation().rotation(), 0);
    EXPECT_EQ(converted->avFrame()->width, 160);
}

// A subtitle is burned into the upright picture, so that it reads upright:
// the picture is then turned before it is burned and needs no more turning.
TEST(VPMediaVideoPath, SubtitlesOfATurnedClipAreBurnedIntoTheUprightPicture)
{
    auto info = recordFor("rotate_grid_90.mp4", {fixturePath("filters_bottom.srt")});
    auto media = openMedia(info.get());
    media->setExternalSubtitleIndex(0);
    ZTRef<ZTVideoFrame> shown = nextPicture(media.get());
    ASSERT_TRUE(shown);
    EXPECT_EQ(media->subtitleIndex(), 0);
    EXPECT_EQ(shown->avFrame()->width, 90);
    EXPECT_EQ(shown->avFrame()->height, 160);
    EXPECT_EQ(shown->orientation().rotation(), 0);
}
