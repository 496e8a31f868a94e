// The built program, started the ways a user starts it, looked at on the
// screen, listened to through SDL's disk driver, and closed like a window
// manager closes it.
#include "ProgramRun.h"
#include "TestHttpServer.h"
#include "TestFixtures.h"
#include "TestImages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const char *const VolumeKey = "VPPlayerVolumeKey";
const char *const PlaylistKey = "VideoPlayerKey-playlist";
const char *const RecentKey = "VideoPlayerKey-recentlist";

QString copyOfClip(const ProgramRun &run, const QString &name)
{
    const QString target = run.folder() + "/" + name;
    EXPECT_TRUE(QFile::copy(fixturePath("wiring_2s.mp4"), target));
    return target;
}

// Share of sampled pixels in the middle of the picture that are not black.
double litShare(const QImage &image)
{
    if (image.isNull())
        return 0;
    int lit = 0;
    int sampled = 0;
    for (int y = image.height() / 3; y < image.height() * 2 / 3; y += 4) {
        for (int x = image.width() / 3; x < image.width() * 2 / 3; x += 4) {
            const QRgb pixel = image.pixel(x, y);
            lit += qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 60;
            ++sampled;
        }
    }
    return sampled ? static_cast<double>(lit) / sampled : 0;
}

// Waits until more than share of the window's middle is lit; the last
// screenshot is kept in the build tree under name, to be looked at.
QImage waitForLitShare(ProgramRun &run, double share, const QString &name)
{
    QImage shot;
    waitWithEvents([&] {
        shot = run.screenshot();
        return litShare(shot) > share;
    });
    QDir().mkpath(TAVREL_BINARY_DIR "/test-output");
    shot.save(QStringLiteral(TAVREL_BINARY_DIR "/test-output/%1.png").arg(name));
    return shot;
}

// Waits until the window shows a picture.
double waitForPicture(ProgramRun &run, const QString &name)
{
    return litShare(waitForLitShare(run, 0.5, name));
}

// Waits until the window has drawn anything at all (the drop picture).
QImage waitForFirstDraw(ProgramRun &run, const QString &name)
{
    return waitForLitShare(run, 0.02, name);
}

int nonZeroBytes(const QByteArray &sound)
{
    return static_cast<int>(sound.size() - sound.count('\0'));
}

bool waitForSound(ProgramRun &run)
{
    return waitWithEvents([&] { return nonZeroBytes(run.sound()) > 20000; });
}

QStringList storedUrls(const QSettings &store, const char *key)
{
    QStringList urls;
    for (const QVariant &entry : store.value(key).toList())
        urls.append(entry.toJsonObject().value("VideoPlayerKey-url").toString());
    return urls;
}

// The stored position of path in a list, -1 when it is not listed.
double storedPosition(const QSettings &store, const char *key, const QString &path)
{
    for (const QVariant &entry : store.value(key).toList()) {
        const QJsonObject object = entry.toJsonObject();
        if (object.value("VideoPlayerKey-url").toString() == path)
            return object.value("VideoPlayerKey-pos").toDouble();
    }
    return -1;
}

// Waits until the sound device has been given this many seconds of sound.
bool waitForSeconds(ProgramRun &run, double seconds)
{
    return waitWithEvents([&] { return nonZeroBytes(run.sound()) > seconds * 44100 * 4; });
}

QVariantList storedEntries(const QStringList &paths)
{
    QVariantList entries;
    for (const QString &path : paths) {
        QJsonObject entry;
        entry.insert("VideoPlayerKey-url", path);
        entry.insert("VideoPlayerKey-pos", 0.0);
        entry.insert("VideoPlayerKey-aud", 0);
        entry.insert("VideoPlayerKey-sub", -1);
        entry.insert("VideoPlayerKey-subarr", QJsonArray());
        entries.append(entry);
    }
    return entries;
}

// The rows the in-window menu bar takes at the top of a screenshot whose
// left edge below it is black.
int menuBarHeight(const QImage &shot)
{
    int y = 0;
    while (y < shot.height() && qGray(shot.pixel(2, y)) > 40)
        ++y;
    return y;
}

// Whether the window shows the picture as reference, fitted into the area
// below the menu bar, at the centres of its four blocks.
bool showsGrid(const QImage &shot, int top, const QImage &reference)
{
    if (shot.isNull())
        return false;
    const QSize area(shot.width(), shot.height() - top);
    const double scale = std::min(static_cast<double>(area.width()) / reference.width(),
                                  static_cast<double>(area.height()) / reference.height());
    const QSizeF shown(reference.width() * scale, reference.height() * scale);
    const QPointF origin((area.width() - shown.width()) / 2.0, top + (area.height() - shown.height()) / 2.0);
    for (double fy : {0.25, 0.75}) {
        for (double fx : {0.25, 0.75}) {
            const QPoint at(static_cast<int>(origin.x() + fx * shown.width()),
                            static_cast<int>(origin.y() + fy * shown.height()));
            const QPoint inReference(static_cast<int>(fx * reference.width()),
                                     static_cast<int>(fy * reference.height()));
            if (!coloursNear(shot.pixel(at), reference.pixel(inReference), OracleTolerance))
                return false;
        }
    }
    // Beside a tall picture, the window stays black.
    return shown.width() > area.width() - 4
           || qGray(shot.pixel(static_cast<int>(origin.x()) - 4, top + area.height() / 4)) < 10;
}

} // namespace

TEST(Program, PlaysTheFileNamedOnTheCommandLineAndStoresItsStateWhenClosed)
{
    ProgramRun run;
    const QString clip = copyOfClip(run, "clip.mp4");
    run.start({clip});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    EXPECT_GT(waitForPicture(run, "program-command-line-clip"), 0.5);
    EXPECT_TRUE(waitForSound(run)) << "non-zero sound bytes: " << nonZeroBytes(run.sound());

    // The volume keys act on the whole application.
    ASSERT_TRUE(run.pressKey("Down"));
    ASSERT_TRUE(run.pressKey("Down"));
    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();

    const auto store = run.store();
    EXPECT_EQ(storedUrls(*store, PlaylistKey), QStringList{clip});
    EXPECT_EQ(store->value("VideoPlayerKey-playlist-index").toInt(), 0);
    EXPECT_TRUE(store->contains("VideoPlayerKey-playlist-type"));
    EXPECT_EQ(storedUrls(*store, RecentKey), QStringList{clip});
    EXPECT_NEAR(store->value(VolumeKey).toDouble(), 0.8, 1e-9);
    EXPECT_FALSE(store->value("device_id").toString().isEmpty());
    EXPECT_EQ(store->value("run_times(2.0.1)").toInt(), 1);
}

// The program holds its requests to the update service while it starts; they
// go out once the start is over.
TEST(Program, TheUpdateServiceHearsFromTheProgramAfterItsStart)
{
    TestHttpServer server;
    ProgramRun run;
    run.setEnvironment("TAVREL_UPDATE_BASE_URL", server.baseUrl());
    const QString clip = copyOfClip(run, "clip.mp4");
    run.start({clip});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    EXPECT_GT(waitForPicture(run, "program-update-service"), 0.5);
    const auto paths = [&server] {
        QStringList seen;
        for (const TestHttpServer::Request &request : server.requests())
            seen.append(request.url.path());
        seen.sort();
        return seen;
    };
    // A first run: the install notice and the check.
    EXPECT_TRUE(waitWithEvents([&] { return paths().size() >= 2; })) << paths().join(' ').toStdString();
    EXPECT_EQ(paths(), QStringList({"/API/install_success/", "/API/update_information/"}));
    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();
}

TEST(Program, AMissingCommandLineFilePlaysTheStoredCurrentEntry)
{
    ProgramRun run;
    const QString clip = copyOfClip(run, "stored.mp4");
    {
        const auto store = run.store();
        store->setValue(PlaylistKey, storedEntries({run.folder() + "/gone.mp4", clip}));
        store->setValue("VideoPlayerKey-playlist-index", 1);
        store->setValue(VolumeKey, 0.5);
        store->setValue("run_times(2.0.1)", 4);
    }
    run.start({run.folder() + "/missing.mp4"});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    EXPECT_GT(waitForPicture(run, "program-stored-entry"), 0.5);
    EXPECT_TRUE(waitForSound(run));
    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();

    const auto store = run.store();
    EXPECT_EQ(storedUrls(*store, PlaylistKey), (QStringList{run.folder() + "/gone.mp4", clip}));
    EXPECT_EQ(store->value("VideoPlayerKey-playlist-index").toInt(), 1);
    EXPECT_EQ(storedUrls(*store, RecentKey), QStringList());
    EXPECT_DOUBLE_EQ(store->value(VolumeKey).toDouble(), 0.5);
    EXPECT_EQ(store->value("run_times(2.0.1)").toInt(), 5);
}

TEST(Program, OpensAFileWhoseNameIsNotAscii)
{
    ProgramRun run;
    // The C locale too: names on the command line are UTF-8 whatever the
    // locale and the legacy text codec say.
    run.setEnvironment("LC_ALL", "C");
    run.setEnvironment("LANG", "C");
    const QString clip = copyOfClip(run, QString::fromUtf8("видео 测试 ü.mp4"));
    run.start({clip});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    EXPECT_TRUE(waitForSound(run));
    EXPECT_GT(waitForPicture(run, "program-non-ascii-name"), 0.5);
    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    EXPECT_EQ(storedUrls(*run.store(), PlaylistKey), QStringList{clip});
}

TEST(Program, WithoutAFileShowsTheDropPictureAndPlaysNothing)
{
    ProgramRun run;
    run.start({});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    // The drop picture shows in the middle, on black.
    const QImage shot = waitForFirstDraw(run, "program-no-file");
    EXPECT_GT(litShare(shot), 0.02);
    EXPECT_LT(litShare(shot), 0.5);
    // Beside the picture, below any menu bar in the window: black.
    const QRgb side = shot.pixel(10, shot.height() / 2);
    EXPECT_EQ(qRed(side) + qGreen(side) + qBlue(side), 0);
    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    EXPECT_EQ(nonZeroBytes(run.sound()), 0);
    EXPECT_EQ(storedUrls(*run.store(), PlaylistKey), QStringList());
    // A new user hears the file's own level.
    EXPECT_DOUBLE_EQ(run.store()->value(VolumeKey).toDouble(), 1.0);
}

TEST(Program, MenuItemKeysWorkWithTheMenuBarInTheWindow)
{
    // Xvfb has no global menu service: the window draws the menu bar, and
    // the items' own keys must still reach them.
    ProgramRun run;
    run.start({});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    const QImage drop = waitForFirstDraw(run, "program-before-open-key");
    ASSERT_GT(litShare(drop), 0.02);
    ASSERT_LT(litShare(drop), 0.5) << "the drop picture on black";
    ASSERT_TRUE(run.typeKey("ctrl+o"));
    // The file dialog opens, a window of its own (it takes a typed path);
    // without a window manager nothing places it over the main window.
    ASSERT_TRUE(waitWithEvents([&] { return run.hasWindowNamed("Please choose a file"); }));
    // Escape on it closes it (pressed again should the first one come
    // before the dialog takes keys).
    EXPECT_TRUE(waitWithEvents([&] {
        run.pressKeyOn("Please choose a file", "Escape");
        return !run.hasWindowNamed("Please choose a file");
    }));
    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();
}

// A file left in the middle goes on from there: after a restart without
// arguments, and when it is named again on the command line. Both lists
// keep the one place.
TEST(Program, AFileResumesAfterARestartAndFromTheRecentFiles)
{
    ProgramRun run;
    const QString longClip = run.folder() + "/long.mp4";
    ASSERT_TRUE(QFile::copy(fixturePath("wiring_30s.mp4"), longClip));
    const QString other = copyOfClip(run, "other.mp4");
    run.store()->setValue(PlaylistKey, storedEntries({longClip, other}));
    run.store()->setValue("VideoPlayerKey-playlist-index", 0);
    // Played from the playlist before: a recent file too, as a record of
    // its own in the store.
    run.store()->setValue(RecentKey, storedEntries({longClip}));

    // The playlist's current entry plays for a while.
    run.start({});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    ASSERT_TRUE(waitForSeconds(run, 3.5));
    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    const double left = storedPosition(*run.store(), PlaylistKey, longClip);
    EXPECT_GT(left, 2.5e6);
    EXPECT_LT(left, 25e6);
    // One record in both lists (each list is written at its own moment of
    // the closing, while the file still plays).
    EXPECT_NEAR(storedPosition(*run.store(), RecentKey, longClip), left, 0.5e6);

    // Started again without arguments, it goes on from there.
    run.start({});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    EXPECT_TRUE(waitWithEvents([&] {
        return run.windowTitle() == QString::fromUtf8("long.mp4 \u2014 Tavrel Video Player");
    })) << run.windowTitle().toStdString();
    ASSERT_TRUE(waitForSeconds(run, 1.5));
    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    const double resumed = storedPosition(*run.store(), PlaylistKey, longClip);
    EXPECT_GT(resumed, left + 1e6) << "resumed at " << left << ", not from the start";

    // Named on the command line (as File > Open does), it takes up the same
    // record: it goes on where it was, in both lists. The Recent Files menu
    // hands over the same record (tst_menus picks from it).
    run.start({longClip});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    ASSERT_TRUE(waitWithEvents([&] { return run.windowTitle().startsWith("long.mp4"); }))
        << run.windowTitle().toStdString();
    ASSERT_TRUE(waitForSeconds(run, 1.0));
    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    const double picked = storedPosition(*run.store(), PlaylistKey, longClip);
    EXPECT_GT(picked, resumed + 0.5e6) << "went on from " << resumed;
    EXPECT_NEAR(storedPosition(*run.store(), RecentKey, longClip), picked, 0.5e6);
    EXPECT_EQ(run.store()->value("VideoPlayerKey-playlist-index").toInt(), 0);
}

// How the windows are drawn: painted by Qt Quick (the choice without a GPU,
// as here) or with OpenGL (on Mesa's software rasteriser here).
class ProgramDrawing : public testing::TestWithParam<const char *> {};

// A phone clip stored sideways shows upright, as ffmpeg shows it; Playback
// > Rotate > Rotate Left turns the upright picture.
TEST_P(ProgramDrawing, PhoneClipsShowUprightAndRotateLeftTurnsThem)
{
    ProgramRun run;
    if (QString(GetParam()) == QLatin1String("opengl"))
        run.setEnvironment("QT_QUICK_BACKEND", "rhi");
    const QString clip = run.folder() + "/phone.mp4";
    ASSERT_TRUE(QFile::copy(fixturePath("rotate_grid_90_10s.mp4"), clip));
    const QImage upright = ffmpegPicture(clip);
    const QImage turnedLeft = ffmpegPicture(clip, "transpose=cclock");
    ASSERT_EQ(upright.size(), QSize(90, 160));
    run.start({clip});
    ASSERT_NE(run.windowId(), 0u) << run.output().toStdString();
    QImage shot;
    int top = 0;
    const bool shownUpright = waitWithEvents([&] {
        shot = run.screenshot();
        top = shot.isNull() ? 0 : menuBarHeight(shot);
        return showsGrid(shot, top, upright);
    });
    QDir().mkpath(TAVREL_BINARY_DIR "/test-output");
    shot.save(QStringLiteral(TAVREL_BINARY_DIR "/test-output/program-phone-clip-%1.png").arg(GetParam()));
    EXPECT_TRUE(shownUpright);

    // Alt+P opens the Playback menu, nothing highlighted; Rotate is its
    // ninth item (after Play, Stop, the two steps, the two frame steps and
    // the two volume items).
    ASSERT_TRUE(run.pressKey("alt+p"));
    for (int item = 0; item < 9; ++item)
        ASSERT_TRUE(run.pressKey("Down"));
    ASSERT_TRUE(run.pressKey("Right"));
    ASSERT_TRUE(run.pressKey("Return"));
    const bool shownTurned = waitWithEvents([&] {
        shot = run.screenshot();
        return showsGrid(shot, top, turnedLeft);
    });
    shot.save(QStringLiteral(TAVREL_BINARY_DIR "/test-output/program-phone-clip-rotated-left-%1.png").arg(GetParam()));
    EXPECT_TRUE(shownTurned);
    ASSERT_TRUE(run.closeWindow());
    ASSERT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    // The program's log says which way it drew.
    QByteArray logs;
    for (QDirIterator log(run.folder(), {"*.log"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         log.hasNext();) {
        QFile file(log.next());
        if (file.open(QIODevice::ReadOnly))
            logs += file.readAll();
    }
    EXPECT_TRUE(logs.contains(QStringLiteral("windows drawn with %1").arg(GetParam()).toUtf8())) << logs.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramDrawing, testing::Values("software", "opengl"));
