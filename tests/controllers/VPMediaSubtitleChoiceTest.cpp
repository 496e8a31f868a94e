/*
 * Tests how a VPMedia adapter picks and drops subtitles, and how VPMediaInfo stores that choice.
 * Turning a bitmap subtitle off must clear it from the next picture. A stored choice maps into one
 * index space in which the file's own tracks come before loaded subtitle files. The choice is
 * written to and read back from JSON, and entries that hold only the older "VideoPlayerKey-sub"
 * key still read. Track names come from language and title. Pictures are compared by reading a
 * plain adapter and a subtitled one over the same record in step.
 */
#include "MediaTestSupport.h"

#include "VPMediaInfo.h"
#include "VPTrackNames.h"

#include <QJsonObject>

using namespace mediatest;

// Reads pictures of two adapters over one file in step until time us.
static void readUntil(VPMedia *plain, VPMedia *shown, int64_t us)
{
    // Both adapters advance together so they stay on the same picture, and only the plain side's
    // time is checked. Once a picture at or past us is read, the caller's next reads return the
    // pictures after it.
    for (;;) {
        auto a = nextPicture(plain);
        auto b = nextPicture(shown);
        ASSERT_TRUE(a && b);
        if (a->presentationTime() >= us)
            return;
    }
}

TEST(VPMediaSubtitleChoice, NoSubtitleAfterABitmapTrackClearsTheNextPicture)
{
    auto record = recordFor("dvdsub_9s.mkv");
    auto plain = openMedia(record.get());
    auto shown = openMedia(record.get());
    // With a 60000 ms wait the adapter waits for the bitmap subtitle, which is decoded ahead,
    // rather than dropping it.
    shown->setSubtitleWaitMs(60000);
    shown->setSubtitleIndex(0);
    // The box subtitle is on from 1 s to 3 s in the bottom part of 320x240.
    readUntil(plain.get(), shown.get(), 1500000);
    auto a = nextPicture(plain.get());
    auto b = nextPicture(shown.get());
    ASSERT_TRUE(a && b);
    // Rows 160 to 240 are the bottom third of 240, and over 1000 changed luma values there means
    // the box is drawn. The top rows must not change at all, and the streamed values tell which
    // side differed if they do.
    EXPECT_GT(changedLuma(a->avFrame(), b->avFrame(), 160, 240), 1000);
    EXPECT_EQ(changedLuma(a->avFrame(), b->avFrame(), 0, 160), 0)
        << a->avFrame()->format << " " << b->avFrame()->format << " " << a->presentationTime() << " "
        << b->presentationTime() << " " << a->avFrame()->linesize[0] << " " << b->avFrame()->linesize[0];

    // This turns subtitles off while the box is still due, so the very next picture must already
    // have none of it.
    shown->setSubtitleIndex(-1);
    a = nextPicture(plain.get());
    b = nextPicture(shown.get());
    ASSERT_TRUE(a && b);
    // The picture is still before 3 s, so an unchanged picture shows the choice was dropped, not
    // that the box ended.
    EXPECT_LT(a->presentationTime(), 3000000);
    EXPECT_EQ(changedLuma(a->avFrame(), b->avFrame(), 0, 240), 0);
}

TEST(VPMediaSubtitleChoice, TheStoredChoiceMapsIntoTheIndexSpace)
{
    const QString file = fixturePath("subs_cue.srt");
    // subs_text.mkv has two own tracks, so a track choice keeps its number and the loaded file
    // takes index 2. A choice past what exists maps to -1, which means no subtitle.
    struct Case {
        const char *name;
        int track;     // -1: a file choice
        int fileIndex; // with track -1
        int expected;
    } cases[] = {
        {"second own track", 1, -1, 1},
        {"own track the file lacks", 2, -1, -1},
        {"loaded file after the two tracks", -1, 0, 2},
        {"file index past the files", -1, 1, -1},
        {"none", -1, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new record so that no earlier case's choice carries over.
        auto record = recordFor("subs_text.mkv", {file});
        if (c.track >= 0)
            record->setSubtitleTrack(c.track);
        else
            record->setSubtitleIndex(c.fileIndex);
        auto media = openMedia(record.get());
        // The mapping is read before anything is applied.
        EXPECT_EQ(media->storedSubtitleIndex(), c.expected);
        // Applying the stored choice must select that same mapped index.
        media->chooseStoredSubtitle();
        EXPECT_EQ(media->subtitleIndex(), c.expected);
    }
}

TEST(VPMediaSubtitleChoice, StoredFormKeepsTheChoiceAndReadsOlderEntries)
{
    // When "VideoPlayerKey-subchoice" is present it decides, whatever "VideoPlayerKey-sub" says:
    // the "none" case reads no file despite 3. A track with index -4 reads as neither a track nor
    // a file.
    struct Case {
        const char *name;
        QJsonObject entry;
        int track;
        int fileIndex;
    } cases[] = {
        {"older entry with a file", {{"VideoPlayerKey-sub", 1}}, -1, 1},
        {"older entry without", {{"VideoPlayerKey-sub", -1}}, -1, -1},
        {"track",
         {{"VideoPlayerKey-subchoice", QJsonObject{{"kind", "track"}, {"index", 2}}}, {"VideoPlayerKey-sub", -1}},
         2,
         -1},
        {"file",
         {{"VideoPlayerKey-subchoice", QJsonObject{{"kind", "file"}, {"index", 0}}}, {"VideoPlayerKey-sub", 0}},
         -1,
         0},
        {"none",
         {{"VideoPlayerKey-subchoice", QJsonObject{{"kind", "none"}, {"index", -1}}}, {"VideoPlayerKey-sub", 3}},
         -1,
         -1},
        {"damaged choice", {{"VideoPlayerKey-subchoice", QJsonObject{{"kind", "track"}, {"index", -4}}}}, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPMediaInfo read;
        // With two files loaded, a file index of 0 or 1 is in range.
        read.setSubtitleFiles({"/cache/a.srt", "/cache/b.srt"});
        read.readSubtitleChoice(c.entry);
        EXPECT_EQ(read.subtitleTrack(), c.track);
        // A file index is only compared when no track is chosen.
        EXPECT_EQ(read.subtitleTrack() >= 0 ? -1 : read.subtitleIndex(), c.fileIndex);

        // Written and read again: the same choice.
        QJsonObject written;
        // The written entry must give a second reader the same choice.
        read.writeSubtitleChoice(written);
        VPMediaInfo again;
        again.setSubtitleFiles(read.subtitleFiles());
        again.readSubtitleChoice(written);
        EXPECT_EQ(again.subtitleTrack(), read.subtitleTrack());
        // Under the older key the "track" case writes -1, not 2.
        EXPECT_EQ(again.subtitleTrack() >= 0 ? -1 : again.subtitleIndex(), c.fileIndex);
        // A build that knows only files never takes a track for one.
        EXPECT_EQ(written.value("VideoPlayerKey-sub").toInt(), c.track >= 0 ? -1 : read.subtitleIndex());
    }
}

TEST(VPMediaSubtitleChoice, TrackNamesComeFromLanguageAndTitle)
{
    // A known code gives the language's own name, and a title is added after a dash. A title that
    // already names the language stands alone. An unknown code gives "Track N (code)", while "und"
    // or no code gives "Track N".
    struct Case {
        int number;
        const char *language;
        const char *title;
        const char *name;
    } cases[] = {
        {1, "eng", "Commentary", "English — Commentary"},
        {2, "fre", "", "Français"},
        {1, "eng", "English (SDH)", "English (SDH)"},
        {1, "fre", "French forced", "French forced"},
        {3, "ger", "", "Deutsch"},
        {1, "chi", "", "中文"},
        {2, "", "Director's cut", "Director's cut"},
        {2, "xyz", "", "Track 2 (xyz)"},
        {2, "und", "", "Track 2"},
        {3, "", "", "Track 3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VPTrackNames::name(c.number, QString::fromUtf8(c.language), QString::fromUtf8(c.title)),
                  QString::fromUtf8(c.name))
            << c.language << " " << c.title;

    auto record = recordFor("subs_text.mkv");
    auto media = openMedia(record.get());
    // The file's two tracks must come out through these same naming rules.
    EXPECT_EQ(media->subtitleTrackNames(), (QStringList{"English (SDH)", "Français"}));
}
