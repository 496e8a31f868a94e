#include "PlayControllerTestSupport.h"

#include "VPDefine.h"
#include "VPPlaylistModle.h"
#include "VPUtility.h"
#include "MediaProbe.h"

#include <QImage>
#include <QTest>

#include <functional>
#include <QRegularExpression>

using playtest::recordOf;

namespace {
const int64_t ClipUs = 2000000; // wiring_2s.mp4
const int64_t FrameUs = 40000;
} // namespace

TEST_F(PlayControllerTest, LoadingResumesAtTheStoredPositionUnlessRestarted)
{
    const QUrl url = clip("wiring_2s.mp4", "clip.mp4");
    for (bool restart : {false, true}) {
        auto record = recordOf(url, 1000000);
        const size_t before = m_screen->presentations().size();
        ASSERT_TRUE(m_controller->loadMedia(record.get(), restart));
        ASSERT_TRUE(m_controller->hasMedia());
        const int64_t first = nextPictureTime(before);
        if (restart) {
            EXPECT_LT(first, FrameUs);
            EXPECT_EQ(record->position(), 0);
        } else {
            EXPECT_NEAR(first, 1000000, FrameUs);
        }
        EXPECT_FALSE(m_controller->isPlaying()) << "a load leaves the engine paused";
        EXPECT_EQ(m_controller->totalTime(), "00:00:02");
    }
}

TEST_F(PlayControllerTest, PlayAfterTheEndStartsAgainFromTheBeginning)
{
    auto record = recordOf(clip("wiring_video_only.mp4", "short.mp4"));
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    m_controller->play();
    ASSERT_TRUE(waitWithEvents([&] { return m_log->ends == 1; }));
    EXPECT_EQ(m_log->starts, 1);
    EXPECT_EQ(record->ended(), 1);
    EXPECT_EQ(record->position(), 0);
    EXPECT_FALSE(m_controller->isPlaying());

    const size_t before = m_screen->presentations().size();
    m_controller->play();
    EXPECT_EQ(record->ended(), 0);
    EXPECT_LT(nextPictureTime(before), FrameUs);
    ASSERT_TRUE(waitWithEvents([&] { return m_log->ends == 2; })) << "played through once more";
    EXPECT_GT(m_screen->presentations().size() - before, 5u);
}

// Sound blocks carry the engine's count of placings, which a seek in an
// earlier file advanced: the next file's sound must not be taken for an old
// place's and dropped. Without pictures, only heard sound moves the position.
TEST_F(PlayControllerTest, AFileLoadedAfterSeekingInAnotherIsHeard)
{
    ZTVideoPlayerControl *player = m_controller->asPlayer();
    auto first = recordOf(clip("audio_only_3s.m4a", "first.m4a"));
    ASSERT_TRUE(m_controller->loadMedia(first.get()));
    m_controller->setProgress(0.5);
    ASSERT_TRUE(waitWithEvents([&] { return player->position() >= 1000000; })) << "the seek landed";

    auto second = recordOf(clip("audio_only_3s.m4a", "second.m4a"));
    ASSERT_TRUE(m_controller->loadMedia(second.get()));
    EXPECT_EQ(player->position(), 0);
    m_controller->play();
    EXPECT_TRUE(waitWithEvents([&] { return player->position() >= 500000; }));
}

TEST_F(PlayControllerTest, SeeksStayWithinTheMedia)
{
    auto record = recordOf(clip("wiring_2s.mp4", "clip.mp4"));
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    nextPictureTime(0);

    testing::internal::CaptureStdout();
    m_controller->setProgress(1.2);
    m_controller->setProgress(-0.1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: seek percent = 1.200000\nerror: seek percent = -0.100000\n");

    size_t before = m_screen->presentations().size();
    m_controller->setProgress(0.5);
    EXPECT_NEAR(nextPictureTime(before), ClipUs / 2, FrameUs);

    // Ten seconds on lies beyond the end: no seek (a seek there would stop
    // the media and report its end).
    m_controller->forward();
    before = m_screen->presentations().size();
    m_controller->setProgress(0.25);
    EXPECT_NEAR(nextPictureTime(before), ClipUs / 4, FrameUs);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_log->ends, 0);

    before = m_screen->presentations().size();
    m_controller->backward();
    EXPECT_LT(nextPictureTime(before), FrameUs);
}

TEST_F(PlayControllerTest, UnloadingKeepsTheStreamLists)
{
    auto record = recordOf(clip("wiring_2s.mp4", "clip.mp4"));
    record->setSubtitleFiles({pathOf("first.srt"), pathOf("second.srt")});
    record->setSubtitleIndex(1);
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    EXPECT_EQ(m_controller->audioSteams()->entries(), QStringList{"Track 1"});
    EXPECT_EQ(m_controller->subtitleSteams()->entries(), record->subtitleFiles());
    EXPECT_EQ(m_controller->subtitleSteams()->current(), 1);
    EXPECT_TRUE(m_controller->settedSubtitles());

    ASSERT_TRUE(m_controller->loadMedia(nullptr));
    EXPECT_FALSE(m_controller->hasMedia());
    EXPECT_EQ(m_controller->playingMediaInfo(), nullptr);
    EXPECT_EQ(m_controller->asPlayer()->state(), 0);
    EXPECT_EQ(m_controller->audioSteams()->entries(), QStringList{"Track 1"});
    EXPECT_EQ(m_controller->subtitleSteams()->entries().size(), 2);
    EXPECT_EQ(record->retainCount(), 1) << "the controller let the record go";
}

TEST_F(PlayControllerTest, AMissingFileLoadsTheRecordWithoutMedia)
{
    auto record = recordOf(QUrl::fromLocalFile(pathOf("gone.mp4")), 500000);
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    EXPECT_FALSE(m_controller->hasMedia());
    EXPECT_EQ(m_controller->playingMediaInfo(), record.get());
    EXPECT_EQ(m_controller->playingMediaName(true), "gone.mp4");
    EXPECT_EQ(m_controller->playingMediaName(), pathOf("gone"));
    EXPECT_EQ(m_controller->asPlayer()->state(), 0);
    m_controller->play();
    EXPECT_FALSE(m_controller->isPlaying());
}

// The playlist frees a record it deletes; the controller's own reference
// keeps the loaded one alive while the engine writes its position.
TEST_F(PlayControllerTest, ARecordDeletedFromItsListStaysUsableWhileLoaded)
{
    VPPlaylistModle playlist;
    VPMediaInfo *record = playlist.addMedia(clip("wiring_2s.mp4", "clip.mp4"));
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(m_controller->loadMedia(record, true));
    ASSERT_TRUE(playlist.deleteAtIndex(0));
    EXPECT_EQ(record->retainCount(), 1);

    m_controller->play();
    ASSERT_TRUE(waitWithEvents([&] { return m_log->fractions.size() >= 2; }));
    for (double fraction : m_log->fractions) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
    }
    EXPECT_GT(record->position(), 0);
    EXPECT_EQ(m_controller->fileName(), "clip.mp4");
    EXPECT_EQ(m_controller->baseName(), "clip");
    ASSERT_TRUE(waitWithEvents([&] { return m_log->ends == 1; }));
    EXPECT_EQ(record->ended(), 1);
    m_controller->loadMedia(nullptr);
}

TEST_F(PlayControllerTest, AFileOutsideTheListsIsLoadedAndLetGo)
{
    const QUrl url = clip("wiring_2s.mp4", "loose.mp4");
    ASSERT_TRUE(m_controller->loadFile(url));
    ASSERT_TRUE(m_controller->hasMedia());
    VPMediaInfo *record = m_controller->playingMediaInfo();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->url(), url);
    EXPECT_EQ(m_controller->playingMediaUrl(), url);
    EXPECT_EQ(record->retainCount(), 1);
    nextPictureTime(0);
    // Replacing it frees it; the sanitizer build reports a leak otherwise.
    ASSERT_TRUE(m_controller->loadFile(clip("wiring_video_only.mp4", "other.mp4")));
    EXPECT_EQ(m_controller->fileName(), "other.mp4");
}

TEST_F(PlayControllerTest, ARotatedPictureIsSavedWithSwappedSidesUnderATimeStamp)
{
    auto record = recordOf(clip("wiring_2s.mp4", "clip.mp4"));
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    nextPictureTime(0);
    const QDir folder(VPSettings::snapshotPath());
    const QStringList before = QDir(folder).entryList(QDir::Files);

    m_controller->rotateRight();
    // The paused engine shows its picture again through the new chain; the
    // snapshot copies whatever picture was presented last.
    QSize saved;
    const bool rotated = waitWithEvents([&] {
        m_controller->saveSnapshot();
        for (const QString &name : folder.entryList(QDir::Files)) {
            if (before.contains(name))
                continue;
            saved = QImage(folder.filePath(name)).size();
            EXPECT_TRUE(QRegularExpression(R"(^\d{4} [A-Z][a-z]+ \d\d@\d\d\.\d\d\.\d\d \d{3} [ap]m\.jpeg$)")
                            .match(name)
                            .hasMatch())
                << name.toStdString();
            QFile::remove(folder.filePath(name));
        }
        return saved == QSize(120, 160);
    });
    EXPECT_TRUE(rotated) << "last saved " << saved.width() << "x" << saved.height();

    m_controller->rotateReset();
    EXPECT_TRUE(m_controller->transforms().isEmpty());
}

// While paused, a turn, a flip or a subtitle choice shows the picture on
// show again through the new filters: the same picture, once, not the next.
TEST_F(PlayControllerTest, APausedPictureIsShownAgainWhenItsTurnOrSubtitleChanges)
{
    auto record = recordOf(clip("wiring_2s.mp4", "clip.mp4"));
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    nextPictureTime(0);
    // Two pictures on, so that the picture on show is not the first.
    for (int i = 0; i < 2; ++i) {
        const size_t before = m_screen->presentations().size();
        m_controller->nextFrame();
        nextPictureTime(before);
    }
    const int64_t onShow = pictureTimes().back();
    ASSERT_EQ(onShow, 80000) << "the third picture of a 25 per second clip";
    const QString subtitle = fileWith("paused-line.srt", "1\n00:00:00,000 --> 00:00:02,000\nHello\n\n").toLocalFile();

    const struct {
        const char *change;
        std::function<void()> apply;
        QSize saved;
    } changes[] = {
        {"rotate right", [&] { m_controller->rotateRight(); }, QSize(120, 160)},
        {"flip", [&] { m_controller->flipHorizontal(); }, QSize(120, 160)},
        {"reset", [&] { m_controller->rotateReset(); }, QSize(160, 120)},
        {"a subtitle file", [&] { EXPECT_TRUE(m_controller->loadSubtitle(subtitle)); }, QSize(160, 120)},
        {"no subtitle", [&] { m_controller->setSubtitleStreamIndex(-1); }, QSize(160, 120)},
    };
    const QDir folder(VPSettings::snapshotPath());
    for (const auto &change : changes) {
        SCOPED_TRACE(change.change);
        const size_t before = m_screen->presentations().size();
        change.apply();
        EXPECT_EQ(nextPictureTime(before), onShow);
        QTest::qWait(200);
        EXPECT_EQ(pictureTimes(before), std::vector<int64_t>{onShow}) << "shown once, and no step after it";
        const QStringList earlier = folder.entryList(QDir::Files);
        m_controller->saveSnapshot();
        int written = 0;
        for (const QString &name : folder.entryList(QDir::Files)) {
            if (earlier.contains(name))
                continue;
            ++written;
            EXPECT_EQ(QImage(folder.filePath(name)).size(), change.saved);
            QFile::remove(folder.filePath(name));
        }
        EXPECT_EQ(written, 1);
    }
    EXPECT_EQ(m_controller->playingTime(), "00:00:00");
}

TEST_F(PlayControllerTest, SubtitleFilesAreCheckedBeforeTheyAreShown)
{
    auto record = recordOf(clip("wiring_2s.mp4", "clip.mp4"));
    record->setSubtitleIndex(-1);
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    EXPECT_FALSE(m_controller->settedSubtitles());
    const QUrl valid = fileWith("wiring-line.srt", "1\n00:00:00,000 --> 00:00:02,000\nHello\n\n");
    const QUrl garbage = fileWith("garbage.srt", QByteArray(2048, '\xff'));

    const struct {
        const char *name;
        QString path;
        bool loads;
    } cases[] = {
        {"empty path", QString(), false},
        {"missing file", pathOf("none.srt"), false},
        {"not a subtitle", garbage.toLocalFile(), false},
        {"cached copy", VPUtility::saveSubtitleFileToCache(valid), true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(m_controller->loadSubtitle(c.path), c.loads) << c.name;
        const QStringList expected = c.loads ? QStringList{c.path} : QStringList();
        EXPECT_EQ(record->subtitleFiles(), expected) << c.name;
        EXPECT_EQ(m_controller->subtitleSteams()->entries(), expected) << c.name;
    }
    EXPECT_EQ(record->subtitleIndex(), 0);
    EXPECT_EQ(m_controller->subtitleSteams()->current(), 0);
    EXPECT_TRUE(m_controller->settedSubtitles());
    EXPECT_TRUE(QFileInfo(record->subtitleFiles().value(0)).isAbsolute());
}

// The track chosen for a file is its own: stored in its record, applied
// when it is loaded again, and the list the menu shows marks the track the
// demuxer really uses, not the previous file's choice.
TEST_F(PlayControllerTest, TheAudioTrackIsStoredPerFileAndShownAsInUse)
{
    int choices = 0;
    QObject::connect(m_controller.get(), &VPPlayController::storedStateChanged, m_log.get(), [&choices] { ++choices; });
    auto twoTracks = recordOf(clip("ui_two_audio.mkv", "two.mkv"));
    auto oneTrack = recordOf(clip("wiring_2s.mp4", "one.mp4"));
    auto broken = recordOf(clip("ui_broken_second_audio.mkv", "broken.mkv"));
    VPStreamInfo *tracks = m_controller->audioSteams();

    ASSERT_TRUE(m_controller->loadMedia(twoTracks.get()));
    EXPECT_EQ(tracks->entries().size(), 2);
    EXPECT_EQ(tracks->current(), 0);
    EXPECT_TRUE(m_controller->setAudioStreamIndex(1));
    EXPECT_EQ(tracks->current(), 1);
    EXPECT_EQ(twoTracks->audioIndex(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(choices, 1);

    ASSERT_TRUE(m_controller->loadMedia(oneTrack.get()));
    EXPECT_EQ(tracks->current(), 0) << "the other file's track is not this one's";
    EXPECT_EQ(oneTrack->audioIndex(), -1);
    ASSERT_TRUE(m_controller->loadMedia(twoTracks.get()));
    EXPECT_EQ(tracks->current(), 1) << "the stored track is in use again";

    // A track whose decoder does not open: the switch fails and the track
    // that played stays, checked and stored.
    ASSERT_TRUE(m_controller->loadMedia(broken.get()));
    EXPECT_EQ(tracks->entries().size(), 2);
    EXPECT_EQ(tracks->current(), 0);
    EXPECT_FALSE(m_controller->setAudioStreamIndex(1));
    EXPECT_FALSE(m_controller->setAudioStreamIndex(7));
    EXPECT_EQ(tracks->current(), 0);
    EXPECT_EQ(broken->audioIndex(), -1);
    QCoreApplication::processEvents();
    EXPECT_EQ(choices, 1);
    // It still plays to its end with the sound it had.
    m_controller->play();
    ASSERT_TRUE(waitWithEvents([&] { return m_log->ends == 1; }));

    // A stored track the file does not have leaves the file's own.
    auto stale = recordOf(clip("wiring_2s.mp4", "stale.mp4"));
    stale->setAudioIndex(3);
    ASSERT_TRUE(m_controller->loadMedia(stale.get()));
    EXPECT_EQ(tracks->current(), 0);
    m_controller->loadMedia(nullptr);
}

// Every load and unload is announced, so that what shows the loaded file
// (the play bar, the window title, the media information) follows it.
TEST_F(PlayControllerTest, LoadsAndUnloadsAreAnnounced)
{
    int changes = 0;
    QObject::connect(m_controller.get(), &VPPlayController::mediaChanged, m_log.get(), [&] { ++changes; });
    auto playable = recordOf(clip("wiring_2s.mp4", "clip.mp4"));
    auto missing = recordOf(QUrl::fromLocalFile(pathOf("gone.mp4")));
    auto broken = recordOf(fileWith("broken.mp4", "not a movie\n"));
    const struct {
        VPMediaInfo *record;
        bool hasMedia;
    } loads[] = {{playable.get(), true}, {missing.get(), false}, {playable.get(), true},
                 {broken.get(), false},  {playable.get(), true}, {nullptr, false}};
    int expected = 0;
    for (const auto &load : loads) {
        m_controller->loadMedia(load.record);
        EXPECT_EQ(changes, ++expected);
        EXPECT_EQ(m_controller->hasMedia(), load.hasMedia);
        if (!load.hasMedia) {
            EXPECT_EQ(m_controller->progress(), 0.0);
            EXPECT_EQ(m_controller->totalTime(), "");
        }
    }
}

TEST_F(PlayControllerTest, ASnapshotTellsWhichFileItWrote)
{
    QStringList saved;
    QObject::connect(m_controller.get(), &VPPlayController::snapshotSaved, m_log.get(),
                     [&saved](const QString &path) { saved.append(path); });
    // A folder that is not there yet is made.
    QDir(VPSettings::snapshotPath()).removeRecursively();
    auto record = recordOf(clip("wiring_2s.mp4", "clip.mp4"));
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    nextPictureTime(0);
    m_controller->saveSnapshot();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.first().startsWith(VPSettings::snapshotPath() + "/"));
    EXPECT_EQ(QImage(saved.first()).size(), QSize(160, 120));
    QFile::remove(saved.first());
}

// A file whose sound cannot be decoded plays its pictures as a file without
// sound would: to the end, which is reported once.
TEST_F(PlayControllerTest, AFileWhoseSoundCannotBeDecodedPlaysItsPicturesToTheEnd)
{
    const QUrl url = clip("time_bad_audio_header.mkv", "bad-sound.mkv");
    auto record = recordOf(url);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_NE(notes.find("Failed to open codec 1"), std::string::npos) << notes;
    ASSERT_TRUE(m_controller->hasMedia());
    EXPECT_EQ(m_controller->asPlayer()->audioOutput(), nullptr) << "no sound to play";
    nextPictureTime(0);
    m_controller->play();
    ASSERT_TRUE(waitWithEvents([&] { return m_log->ends >= 1; }));
    QTest::qWait(300);
    EXPECT_EQ(m_log->ends, 1);
    // ffprobe gives up on the file; the clip was made as 2 s at 25 pictures
    // a second. A busy machine may drop a late picture, but they play to
    // the last.
    EXPECT_GT(m_screen->presentations().size(), 40u);
    EXPECT_EQ(pictureTimes().back(), 1960000) << "the last picture";
    EXPECT_EQ(record->ended(), 1);
}

// Frame steps, on a clip with B-frames and one key frame every 10 s: forward
// decodes the next picture, back decodes from the key frame; the pictures
// are the ones ffprobe decodes. Playing on starts the sound at the picture
// on show.
TEST_F(PlayControllerTest, FrameStepsShowTheNextAndThePreviousPicture)
{
    const QUrl url = clip("time_long_gop.mp4", "steps.mp4");
    std::vector<int64_t> frames;
    for (const QJsonValue &frame : probeFrames(url.toLocalFile(), 0, "pts_time"))
        frames.push_back(probeMicroseconds(frame.toObject().value("pts_time")));
    std::sort(frames.begin(), frames.end());
    const auto at = [&](int64_t time) { return std::lower_bound(frames.begin(), frames.end(), time) - frames.begin(); };

    auto record = recordOf(url, 4000000);
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    const ptrdiff_t start = at(4000000);
    ASSERT_EQ(nextPictureTime(0), frames[static_cast<size_t>(start)]);

    const struct {
        bool forward;
        ptrdiff_t index; // relative to the start
    } steps[] = {{true, 1}, {true, 2}, {false, 1}, {false, 0}, {false, -1}, {false, -2}, {true, -1}};
    for (const auto &step : steps) {
        const size_t before = m_screen->presentations().size();
        step.forward ? m_controller->nextFrame() : m_controller->previousFrame();
        EXPECT_EQ(nextPictureTime(before), frames[static_cast<size_t>(start + step.index)])
            << (step.forward ? "forward to " : "back to ") << step.index;
    }
    // Progress follows the picture on show.
    ASSERT_TRUE(waitWithEvents([&] { return m_controller->playingTime() == "00:00:03"; }));

    const int64_t onShow = frames[static_cast<size_t>(start - 1)];
    const size_t before = m_screen->presentations().size();
    m_controller->play();
    ASSERT_TRUE(waitWithEvents([&] { return m_screen->presentations().size() > before + 10; }));
    m_controller->pause();
    const std::vector<int64_t> played = pictureTimes(before);
    EXPECT_EQ(played.front(), onShow) << "playing goes on from the picture on show";
    for (size_t i = 1; i < played.size(); ++i)
        EXPECT_GT(played[i], played[i - 1]);
}

// Two quick steps while paused: the second one's position reaches the UI
// once the spacing of progress signals allows, not never.
TEST_F(PlayControllerTest, AHeldBackProgressFollowsOnceTheSpacingHasPassed)
{
    m_controller->setProgressClock(&playtest::fakeClock);
    // A record without a playable file: the engine stays silent.
    auto record = recordOf(QUrl::fromLocalFile(pathOf("gone.mp4")));
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    playtest::fakeNowMs = 300000;
    m_controller->onPlayProgress(m_controller->asPlayer(), 3000000);
    playtest::fakeNowMs = 300100;
    m_controller->onPlayProgress(m_controller->asPlayer(), 13200000);
    playtest::fakeNowMs = 300150;
    m_controller->onPlayProgress(m_controller->asPlayer(), 23400000);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_log->seconds, QList<int>{3});
    ASSERT_TRUE(waitWithEvents([&] { return m_log->seconds.size() == 2; }));
    EXPECT_EQ(m_log->seconds, (QList<int>{3, 23})) << "the latest position, once";
    EXPECT_EQ(m_log->fractions.size(), 2);
    EXPECT_EQ(record->position(), 23400000.0f);

    // A progress signalled on its own time takes the place of a held-back one.
    playtest::fakeNowMs = 300200;
    m_controller->onPlayProgress(m_controller->asPlayer(), 30000000);
    playtest::fakeNowMs = 301000;
    m_controller->onPlayProgress(m_controller->asPlayer(), 31000000);
    QTest::qWait(700);
    EXPECT_EQ(m_log->seconds, (QList<int>{3, 23, 31}));
}

TEST_F(PlayControllerTest, SubtitleListShowsTheOwnTracksThenTheFilesAndKeepsTheChoice)
{
    auto record = recordOf(clip("subs_text.mkv", "tracks.mkv"));
    const QUrl file = fileWith("line.srt", "1\n00:00:00,000 --> 00:00:02,000\nHello\n\n");
    record->setSubtitleFiles({file.toLocalFile()});
    record->setSubtitleIndex(-1);
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    VPStreamInfo *list = m_controller->subtitleSteams();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->trackCount(), 2);
    QStringList labels;
    for (int row = 0; row < list->rowCount(); ++row)
        labels.append(list->data(list->index(row), VPStreamInfo::LabelRole).toString());
    EXPECT_EQ(labels, (QStringList{"English (SDH)", "Français", "line.srt"}));
    EXPECT_FALSE(m_controller->settedSubtitles());

    const struct {
        int row;
        int track;
        int fileIndex;
    } steps[] = {{1, 1, -1}, {2, -1, 0}, {0, 0, -1}, {-1, -1, -1}, {1, 1, -1}};
    for (const auto &step : steps) {
        m_controller->setSubtitleStreamIndex(step.row);
        EXPECT_EQ(list->current(), step.row);
        EXPECT_EQ(record->subtitleTrack(), step.track) << step.row;
        if (step.track < 0) {
            EXPECT_EQ(record->subtitleIndex(), step.fileIndex) << step.row;
        }
    }
    // A row the list does not have changes nothing.
    m_controller->setSubtitleStreamIndex(3);
    EXPECT_EQ(record->subtitleTrack(), 1);

    // Loaded again, the stored choice is the current row.
    ASSERT_TRUE(m_controller->loadMedia(nullptr));
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    EXPECT_EQ(list->current(), 1);
    EXPECT_TRUE(m_controller->settedSubtitles());
    // A file that is not in the cache has no original to decode again.
    m_controller->setSubtitleStreamIndex(2);
    EXPECT_FALSE(m_controller->canChooseSubtitleEncoding());
    EXPECT_FALSE(m_controller->setSubtitleEncoding("BIG5"));
}
