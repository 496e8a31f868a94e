/*
 * Tests VPSettings and VPDefine::timeStamp. The fixture empties the QSettings store and syncs it
 * before each test, so values stored by one test cannot reach the next. Other tests check the
 * folders beside the executable and their fallbacks to the user data and cache folders. They also
 * cover recognising an installed layout and the private state folder for text logs. Tests that
 * change process-wide state put it back before they end: environment variables, application names
 * and the default locale.
 */
#include "VPDefine.h"
#include "VPSettings.h"

#include "TavrelBuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class VPSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Syncing after clear empties the file on disk too, not just the values held in memory.
        VPSettings::settings().clear();
        VPSettings::settings().sync();
    }
};

QString defaultVideosFolder()
{
    return QDir::homePath() + "/Videos/Tavrel Video Player";
}

} // namespace

TEST_F(VPSettingsTest, StoreIsTheProgramsOwnFileInTheUsersConfiguration)
{
    QSettings &store = VPSettings::settings();
    EXPECT_EQ(store.organizationName(), QStringLiteral(TAVREL_ORGANIZATION_ID));
    EXPECT_EQ(store.applicationName(), "videoplayer");
    EXPECT_EQ(store.format(), QSettings::NativeFormat);
    EXPECT_EQ(store.scope(), QSettings::UserScope);
    // Under the configuration folder that the test main points into the
    // build tree.
    EXPECT_TRUE(store.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/"))
        << store.fileName().toStdString();
}

TEST_F(VPSettingsTest, DefaultsWhenNothingIsStored)
{
    QDir().rmdir(defaultVideosFolder()); // only when empty: other tests may use it
    // With nothing stored, the default folder is returned and created, as the isDir check on the
    // next line shows.
    EXPECT_EQ(VPSettings::convertSavePath(), defaultVideosFolder());
    EXPECT_TRUE(QFileInfo(defaultVideosFolder()).isDir());
    EXPECT_EQ(VPSettings::snapshotPath(), defaultVideosFolder() + "/Snapshot");
    EXPECT_EQ(VPSettings::deviceID(), "");
    EXPECT_EQ(VPSettings::runtimes(), 0);
    EXPECT_DOUBLE_EQ(VPSettings::maxVolume(), 1.5);
    EXPECT_DOUBLE_EQ(VPSettings::forwardSeconds(), 10.0);
    EXPECT_DOUBLE_EQ(VPSettings::backwardSeconds(), 10.0);
}

TEST_F(VPSettingsTest, FoldersAreStoredUnderTheirKeysAndSyncedRightAway)
{
    QTemporaryDir folder;
    const QString convertFolder = folder.filePath("converted/here");
    // The odd spelling setSanapshotPath is the setter's real name.
    VPSettings::setConvertSavePath(convertFolder);
    VPSettings::setSanapshotPath(folder.filePath("shots"));

    // A second reader of the same file sees both at once: they were synced.
    QSettings reader(VPSettings::settings().fileName(), QSettings::NativeFormat);
    EXPECT_EQ(reader.value("videoplayer-savepath").toString(), convertFolder);
    EXPECT_EQ(reader.value("videoplayer-snapshotpath").toString(), folder.filePath("shots"));

    EXPECT_EQ(VPSettings::convertSavePath(), convertFolder);
    EXPECT_TRUE(QFileInfo(convertFolder).isDir());
    EXPECT_EQ(VPSettings::snapshotPath(), folder.filePath("shots"));

    // Empty folders are ignored, the stored ones stay.
    VPSettings::setConvertSavePath("");
    VPSettings::setSanapshotPath("");
    EXPECT_EQ(VPSettings::convertSavePath(), convertFolder);
    EXPECT_EQ(VPSettings::snapshotPath(), folder.filePath("shots"));
}

TEST_F(VPSettingsTest, DeviceIdAndRunCounterUseTheirKeys)
{
    VPSettings::setDeviceID("aa:bb:cc:dd:ee:ff");
    VPSettings::setRuntimes(3);
    EXPECT_EQ(VPSettings::settings().value("device_id").toString(), "aa:bb:cc:dd:ee:ff");
    // The key embeds the version text through literal concatenation, so each version text counts
    // its runs under its own key.
    EXPECT_EQ(VPSettings::settings().value("run_times(" TAVREL_VERSION_TEXT ")").toInt(), 3);
    EXPECT_EQ(VPSettings::deviceID(), "aa:bb:cc:dd:ee:ff");
    EXPECT_EQ(VPSettings::runtimes(), 3);
}

TEST(VPSettingsPaths, FoldersBesideTheExecutableAreCreated)
{
    // Every folder path is returned with a trailing '/'.
    const QString exeFolder = QCoreApplication::applicationDirPath() + "/";
    EXPECT_EQ(VPSettings::exePath(), exeFolder);
    EXPECT_EQ(VPSettings::logPath(), exeFolder + "log/");
    EXPECT_EQ(VPSettings::subtitlePath(), exeFolder + "subtitles/");
    EXPECT_TRUE(QFileInfo(exeFolder + "log").isDir());
    EXPECT_TRUE(QFileInfo(exeFolder + "subtitles").isDir());
    EXPECT_EQ(VPSettings::subtitleRelativePath(), "./subtitles/");
}

TEST(VPSettingsPaths, UnusableExecutableFolderFallsBackToUserData)
{
    QTemporaryDir installed;
    // "log" taken by a plain file: nothing can be created there.
    QFile blocker(installed.filePath("log"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString fallback = VPSettings::userDataPath() + "log/";
    // Tried with the blocked folder and with an empty executable folder. rmdir first ensures the
    // isDir check proves the call itself created the fallback folder.
    for (const QString &exeFolder : {installed.path() + "/", QString()}) {
        QDir().rmdir(fallback);
        EXPECT_EQ(VPSettings::folderBesideExecutable(exeFolder, "log"), fallback) << exeFolder.toStdString();
        EXPECT_TRUE(QFileInfo(fallback).isDir());
    }
    // Only "log" is blocked, so "subtitles" is still created beside the executable.
    EXPECT_EQ(VPSettings::folderBesideExecutable(installed.path() + "/", "subtitles"),
              installed.path() + "/subtitles/");
}

TEST(VPSettingsPaths, UserDataFolderIsTheApplicationDataLocation)
{
    // Computed without the application's names; once they are set, Qt's own
    // answer must agree.
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName("Tavrel");
    // The names are set only long enough to ask Qt for the location, then put back, so
    // userDataPath is checked without them.
    QCoreApplication::setApplicationName("Tavrel Video Player");
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/";
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
    EXPECT_EQ(VPSettings::userDataPath(), expected);
}

TEST(VPDefineTest, TimeStampReadsTheSameInEveryLocale)
{
    const struct {
        QDateTime when;
        QString text;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9, 123)), "2024 March 07@14.05.09 123 pm"},
        {QDateTime(QDate(2023, 12, 31), QTime(0, 0, 0, 7)), "2023 December 31@00.00.00 007 am"},
    };
    // The default locale at entry, restored once every locale has been tried.
    const QLocale saved;
    for (const QLocale &locale : {QLocale(QLocale::English), QLocale(QLocale::German), QLocale(QLocale::Chinese)}) {
        QLocale::setDefault(locale);
        for (const auto &c : cases)
            EXPECT_EQ(VPDefine::timeStamp(c.when), c.text) << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST(VPSettingsPaths, AnInstalledProgramNeverWritesBesideItsExecutable)
{
    // prefix/bin with prefix/share/tavrel-video-player: the installed layout,
    // even where the user could write into it.
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(prefix.path()).mkpath("share/tavrel-video-player"));
    const QString bin = prefix.path() + "/bin/";
    // A "bin" folder whose parent holds share/tavrel-video-player is taken for an installed
    // layout.
    EXPECT_TRUE(VPSettings::isInstalledLayout(bin));
    EXPECT_EQ(VPSettings::folderBesideExecutable(bin, "log"), VPSettings::userDataPath() + "log/");
    // The optional third argument sets the fallback base, here the cache folder for subtitles
    // instead of the data folder.
    EXPECT_EQ(VPSettings::folderBesideExecutable(bin, "subtitles", VPSettings::userCachePath()),
              VPSettings::userCachePath() + "subtitles/");
    // Nothing was created inside bin, even though the test user can write there.
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The subtitle cache is a cache.
    EXPECT_TRUE(VPSettings::userCachePath().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/"));

    // A program folder of another user is not this user's to write into.
    if (geteuid() == 0) {
        QTemporaryDir foreign;
        ASSERT_EQ(chown(QFile::encodeName(foreign.path()).constData(), 65534, 65534), 0);
        EXPECT_EQ(VPSettings::folderBesideExecutable(foreign.path() + "/", "log"), VPSettings::userDataPath() + "log/");
        EXPECT_FALSE(QFileInfo::exists(foreign.path() + "/log"));
    }
}

// textLogPath follows XDG_STATE_HOME only when it is absolute and non-empty. Otherwise it uses
// HOME/.local/state, with HOME pointed at a temporary folder.
TEST(VPSettingsPaths, TextLogsGoToTheUsersStateFolder)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const struct {
        const char *name;
        const char *stateHome; // null: unset
        QString expected;
    } cases[] = {
        {"unset", nullptr, home.path() + "/.local/state/Tavrel/Tavrel Video Player/log/"},
        {"absolute", "/ABS", home.path() + "/state/Tavrel/Tavrel Video Player/log/"},
        {"relative is ignored", "state", home.path() + "/.local/state/Tavrel/Tavrel Video Player/log/"},
        {"empty", "", home.path() + "/.local/state/Tavrel/Tavrel Video Player/log/"},
    };
    for (const auto &c : cases) {
        if (!c.stateHome)
            qunsetenv("XDG_STATE_HOME");
        else if (QByteArray(c.stateHome) == "/ABS")
            qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/state"));
        else
            qputenv("XDG_STATE_HOME", c.stateHome);
        EXPECT_EQ(VPSettings::textLogPath(), c.expected) << c.name;
        struct stat status {};
        // lstat does not follow links, so the mode checked, 0700, belongs to the folder itself.
        ASSERT_EQ(lstat(QFile::encodeName(c.expected).constData(), &status), 0) << c.name;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << c.name;
    }
    // A link planted where the folder belongs is not taken for it.
    QTemporaryDir elsewhere;
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/linked"));
    ASSERT_TRUE(QDir().mkpath(home.path() + "/linked/Tavrel/Tavrel Video Player"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), home.path() + "/linked/Tavrel/Tavrel Video Player/log"));
    // makePrivateFolder refuses a final component that is a symbolic link, even though the link
    // points at a real folder.
    EXPECT_FALSE(VPSettings::makePrivateFolder(home.path() + "/linked/Tavrel/Tavrel Video Player/log/"));

    qputenv("HOME", savedHome);
    if (savedState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", savedState);
}
