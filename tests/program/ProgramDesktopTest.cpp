// The program as a desktop citizen: it ends when the session asks, keeps
// what the user did even when it is killed, survives a damaged store, tells
// the user when a file cannot be played, and answers the desktop's media
// controls on the session bus.
#include "ProgramRun.h"
#include "MediaProbe.h"
#include "SessionBus.h"
#include "TestFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <iostream>

#include <gtest/gtest.h>

namespace {

const char *const VolumeKey = "VPPlayerVolumeKey";
const char *const PlaylistKey = "VideoPlayerKey-playlist";
const QString kService = "org.mpris.MediaPlayer2.tavrel_video_player";
const QString kPlayer = "org.mpris.MediaPlayer2.Player";

QString copyOf(const ProgramRun &run, const QString &fixture, const QString &name)
{
    const QString target = run.folder() + "/" + name;
    EXPECT_TRUE(QFile::copy(fixturePath(fixture), target));
    return target;
}

int nonZeroBytes(const QByteArray &sound)
{
    return static_cast<int>(sound.size() - sound.count('\0'));
}

bool waitForSound(ProgramRun &run)
{
    return waitWithEvents([&] { return nonZeroBytes(run.sound()) > 20000; });
}

// The stored playlist's entries: path and position in seconds.
QList<QPair<QString, double>> storedPlaylist(const QSettings &store)
{
    QList<QPair<QString, double>> entries;
    for (const QVariant &entry : store.value(PlaylistKey).toList()) {
        const QJsonObject object = entry.toJsonObject();
        entries.append(
            {object.value("VideoPlayerKey-url").toString(), object.value("VideoPlayerKey-pos").toDouble() / 1e6});
    }
    return entries;
}

// Lets the program play for a while, the event loop running.
void playFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    waitWithEvents([&] { return timer.elapsed() >= milliseconds; }, milliseconds + 1000);
}

// The number in gdbus's answer "(<int64 1234>,)" or "(<1.5>,)".
double numberIn(const QByteArray &answer)
{
    const QRegularExpressionMatch match =
        QRegularExpression("<(?:int64 |uint64 |double )?(-?[0-9.eE+-]+)>").match(QString::fromUtf8(answer));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// A text value of a metadata map as gdbus prints it.
QString metadataText(const QByteArray &answer, const QString &key)
{
    const QRegularExpressionMatch match =
        QRegularExpression("'" + QRegularExpression::escape(key) + "': <(?:objectpath )?'([^']*)'>")
            .match(QString::fromUtf8(answer));
    return match.hasMatch() ? match.captured(1) : QString();
}

qint64 metadataNumber(const QByteArray &answer, const QString &key)
{
    const QRegularExpressionMatch match =
        QRegularExpression("'" + QRegularExpression::escape(key) + "': <int64 (-?[0-9]+)>")
            .match(QString::fromUtf8(answer));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Share of sampled pixels in the left part of the picture that are not
// black: the video shows there, beside where a message box opens.
double leftLitShare(const QImage &image)
{
    if (image.isNull())
        return 0;
    int lit = 0;
    int sampled = 0;
    for (int y = image.height() / 3; y < image.height() / 2; y += 4) {
        for (int x = image.width() / 5; x < image.width() / 3; x += 4) {
            const QRgb pixel = image.pixel(x, y);
            lit += qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 60;
            ++sampled;
        }
    }
    return sampled ? static_cast<double>(lit) / sampled : 0;
}

bool waitForLeftPicture(ProgramRun &run)
{
    return waitWithEvents([&] { return leftLitShare(run.screenshot()) > 0.9; });
}

// Calls a method of the player's media controls with gdbus; true when it answered.
bool callPlayer(const SessionBus &bus, const QString &method, const QStringList &arguments = {})
{
    bool ok = false;
    bus.run("gdbus",
            QStringList{"call", "--session", "--dest", kService, "--object-path", "/org/mpris/MediaPlayer2", "--method",
                        method}
                + arguments,
            &ok);
    return ok;
}

// Starts the program on the test's session bus with a file, and waits for
// its window and its sound.
testing::AssertionResult startPlaying(ProgramRun &run, const SessionBus &bus, const QString &file)
{
    if (bus.address().isEmpty())
        return testing::AssertionFailure() << "no session bus";
    run.setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.address());
    run.start({file});
    if (run.windowId() == 0)
        return testing::AssertionFailure() << "no window: " << run.output().toStdString();
    if (!waitForSound(run))
        return testing::AssertionFailure() << "no sound";
    return testing::AssertionSuccess();
}

class QuitSignal : public testing::TestWithParam<int> {};

} // namespace

// The session's requests to quit end the program as closing its window
// does: exit code 0, the played file, its position and the volume stored.
TEST_P(QuitSignal, EndsTheProgramLikeClosingTheWindow)
{
    const int signalNumber = GetParam();
    ProgramRun run;
    const QString clip = copyOf(run, "desktop_30s.mp4", "clip.mp4");
    run.start({clip});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    ASSERT_TRUE(waitForSound(run));
    ASSERT_TRUE(run.pressKey("Down"));
    playFor(3000);

    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(run.sendSignal(signalNumber));
    // The guard only catches a hang; the time taken is reported.
    const int exitCode = run.waitForEnd(30000);
    std::cout << "note: " << strsignal(signalNumber) << " to end: " << timer.elapsed() << " ms\n";
    ASSERT_EQ(exitCode, 0) << run.output().toStdString();

    const auto store = run.store();
    const auto entries = storedPlaylist(*store);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].first, clip);
    // About three seconds in (the oracle is the time the test let it play).
    EXPECT_GT(entries[0].second, 1.5);
    EXPECT_LT(entries[0].second, 25.0);
    // One step down from a new user's 1.0.
    EXPECT_NEAR(store->value(VolumeKey).toDouble(), 0.9, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Program, QuitSignal, testing::Values(SIGTERM, SIGINT, SIGHUP), [](const testing::TestParamInfo<int> &info) {
        return std::string(info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
    });

TEST(ProgramState, AKilledProgramHasAlreadyStoredWhatItPlayed)
{
    ProgramRun run;
    const QString clip = copyOf(run, "desktop_30s.mp4", "killed.mp4");
    run.start({clip});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    ASSERT_TRUE(waitForSound(run));
    ASSERT_TRUE(run.pressKey("Down"));
    ASSERT_TRUE(run.pressKey("Down"));
    // Well past 10 s of playing (the position is stored at 10 s).
    playFor(13000);
    ASSERT_TRUE(run.sendSignal(SIGKILL));
    EXPECT_EQ(run.waitForEnd(30000), -3);

    const auto store = run.store();
    const auto entries = storedPlaylist(*store);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].first, clip);
    EXPECT_GE(entries[0].second, 5.0);
    EXPECT_NEAR(store->value(VolumeKey).toDouble(), 0.8, 1e-9);
    // Nothing half written is left beside the store.
    const QFileInfo storeFile(store->fileName());
    EXPECT_EQ(QDir(storeFile.path()).entryList(QDir::Files | QDir::Hidden), QStringList{storeFile.fileName()});
}

TEST(ProgramState, AStoreCutShortIsSurvived)
{
    ProgramRun run;
    const QString clip = copyOf(run, "desktop_30s.mp4", "kept.mp4");
    {
        const auto store = run.store();
        QVariantList entries;
        for (int i = 0; i < 20; ++i)
            entries.append(QJsonObject{{"VideoPlayerKey-url", run.folder() + QStringLiteral("/file%1.mp4").arg(i)},
                                       {"VideoPlayerKey-pos", 1.5e6}});
        store->setValue(PlaylistKey, entries);
        store->setValue("VideoPlayerKey-recentlist", entries);
        store->setValue("VideoPlayerKey-playlist-index", 3);
        store->setValue(VolumeKey, 0.7);
    }
    QFile file(run.store()->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    ASSERT_GT(size, 400);
    // Cut in the middle of the stored lists, as a write that never finished.
    ASSERT_TRUE(file.resize(size / 2));
    file.close();

    run.start({clip});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    EXPECT_TRUE(waitForSound(run));
    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    // Whatever of the old lists could be read, the played file is stored
    // now, and the whole store reads again.
    const auto store = run.store();
    EXPECT_EQ(store->status(), QSettings::NoError);
    bool listed = false;
    for (const auto &entry : storedPlaylist(*store))
        listed = listed || entry.first == clip;
    EXPECT_TRUE(listed);
}

TEST(ProgramDesktop, MediaControlsOnTheSessionBus)
{
    SessionBus bus;
    ProgramRun run;
    const QString music = copyOf(run, "desktop_cover_20s.mp3", "Song With Cover.mp3");
    ASSERT_TRUE(startPlaying(run, bus, music));
    ASSERT_TRUE(waitWithEvents([&] { return bus.property(kService, kPlayer, "PlaybackStatus").contains("'Playing'"); }))
        << bus.property(kService, kPlayer, "PlaybackStatus").constData();

    // PlayPause as a media key sends it (dbus-send), and back.
    bool ok = false;
    bus.run("dbus-send",
            {"--session", "--print-reply", "--dest=" + kService, "/org/mpris/MediaPlayer2", kPlayer + ".PlayPause"},
            &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(waitWithEvents([&] { return bus.property(kService, kPlayer, "PlaybackStatus").contains("'Paused'"); }));
    const double pausedAt = numberIn(bus.property(kService, kPlayer, "Position"));
    const int soundWhilePaused = run.sound().size();
    playFor(1000);
    EXPECT_NEAR(numberIn(bus.property(kService, kPlayer, "Position")), pausedAt, 100000) << "paused";
    ASSERT_TRUE(callPlayer(bus, kPlayer + ".PlayPause"));
    EXPECT_TRUE(
        waitWithEvents([&] { return bus.property(kService, kPlayer, "PlaybackStatus").contains("'Playing'"); }));
    EXPECT_TRUE(waitWithEvents([&] { return run.sound().size() > soundWhilePaused + 20000; }));

    // Seek 5 s on from where it is.
    const double before = numberIn(bus.property(kService, kPlayer, "Position"));
    ASSERT_TRUE(callPlayer(bus, kPlayer + ".Seek", {"5000000"}));
    double after = -1;
    EXPECT_TRUE(waitWithEvents(
        [&] {
            after = numberIn(bus.property(kService, kPlayer, "Position"));
            return after >= before + 5000000;
        },
        10000))
        << "before " << before << ", after " << after;
    EXPECT_LT(after, before + 8000000);

    // Metadata: the title, the length ffprobe gives, the file and its cover.
    const QByteArray metadata = bus.property(kService, kPlayer, "Metadata");
    EXPECT_EQ(metadataText(metadata, "xesam:title"), "Song With Cover") << metadata.constData();
    EXPECT_EQ(metadataText(metadata, "xesam:url"), QUrl::fromLocalFile(music).toString());
    const qint64 probed =
        probeMicroseconds(probeMedia(music, {"-show_format"}).value("format").toObject().value("duration"));
    EXPECT_NEAR(static_cast<double>(metadataNumber(metadata, "mpris:length")), static_cast<double>(probed), 100000.0)
        << metadata.constData();
    EXPECT_TRUE(metadataText(metadata, "mpris:trackid").startsWith("/")) << metadata.constData();
    const QUrl art(metadataText(metadata, "mpris:artUrl"));
    ASSERT_TRUE(art.isLocalFile()) << metadata.constData();
    const QImage cover(art.toLocalFile());
    EXPECT_EQ(cover.size(), QSize(64, 64)) << "the fixture's cover picture";
    EXPECT_TRUE(art.toLocalFile().startsWith(run.folder() + "/.cache/")) << art.toLocalFile().toStdString();

    // The volume in both directions.
    ASSERT_TRUE(callPlayer(bus, "org.freedesktop.DBus.Properties.Set", {kPlayer, "Volume", "<0.5>"}));
    EXPECT_TRUE(waitWithEvents([&] { return numberIn(bus.property(kService, kPlayer, "Volume")) == 0.5; }));

    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    EXPECT_DOUBLE_EQ(run.store()->value(VolumeKey).toDouble(), 0.5);
}

TEST(ProgramDesktop, ATextFileNamedLikeAVideoIsReportedAndPlaybackGoesOn)
{
    SessionBus bus;
    ProgramRun run;
    const QString clip = copyOf(run, "desktop_30s.mp4", "playing.mp4");
    const QString notes = copyOf(run, "desktop_notes.mp4", "notes.mp4");
    ASSERT_TRUE(startPlaying(run, bus, clip));
    ASSERT_TRUE(waitForLeftPicture(run));

    // Opened as File > Open opens it (the desktop's open request).
    ASSERT_TRUE(callPlayer(bus, kPlayer + ".OpenUri", {QUrl::fromLocalFile(notes).toString()}));
    ASSERT_TRUE(waitWithEvents([&] { return run.hasWindowNamed("Cannot Play File"); }, 30000))
        << run.output().toStdString();

    // The clip goes on: still the playing track, still playing, sound still
    // coming, its picture still beside the message.
    const int sound = nonZeroBytes(run.sound());
    EXPECT_TRUE(waitWithEvents([&] { return nonZeroBytes(run.sound()) > sound + 20000; }));
    EXPECT_TRUE(waitForLeftPicture(run));
    QDir().mkpath(TAVREL_BINARY_DIR "/test-output");
    QProcess::execute("import", {"-window", "root", TAVREL_BINARY_DIR "/test-output/program-open-failure.png"});
    EXPECT_TRUE(bus.property(kService, kPlayer, "PlaybackStatus").contains("'Playing'"));
    EXPECT_EQ(metadataText(bus.property(kService, kPlayer, "Metadata"), "xesam:url"),
              QUrl::fromLocalFile(clip).toString());

    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    // Neither in the playlist nor in the recent files.
    const auto store = run.store();
    for (const char *key : {PlaylistKey, "VideoPlayerKey-recentlist"}) {
        for (const QVariant &entry : store->value(key).toList())
            EXPECT_NE(entry.toJsonObject().value("VideoPlayerKey-url").toString(), notes) << key;
    }
}

TEST(ProgramDesktop, AFileOpenedWhileThePlayerRunsGoesToThatPlayer)
{
    SessionBus bus;
    ProgramRun first;
    const QString clip = copyOf(first, "desktop_30s.mp4", "first.mp4");
    const QString music = copyOf(first, "desktop_cover_20s.mp3", "second.mp3");
    ASSERT_TRUE(startPlaying(first, bus, clip));

    // As a file manager starts it: the file goes to the running player.
    ProgramRun second;
    second.setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.address());
    second.start({music});
    EXPECT_EQ(second.waitForEnd(30000), 0) << second.output().toStdString();
    EXPECT_TRUE(waitWithEvents(
        [&] {
            return metadataText(bus.property(kService, kPlayer, "Metadata"), "xesam:url")
                   == QUrl::fromLocalFile(music).toString();
        },
        30000))
        << bus.property(kService, kPlayer, "Metadata").constData();

    // Turned off in the settings: a player of its own.
    ProgramRun separate;
    separate.setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.address());
    separate.store()->setValue("VideoPlayerKey-single-instance", false);
    separate.start({copyOf(separate, "desktop_30s.mp4", "own.mp4")});
    EXPECT_NE(separate.windowId(), 0u) << separate.output().toStdString();
    ASSERT_TRUE(separate.closeWindow());
    EXPECT_EQ(separate.waitForExit(), 0) << separate.output().toStdString();

    ASSERT_TRUE(first.closeWindow());
    ASSERT_EQ(first.waitForExit(), 0) << first.output().toStdString();
}
