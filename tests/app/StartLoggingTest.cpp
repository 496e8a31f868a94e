/*
 * Runs the helper in start-logging and redirect modes under a chosen HOME, XDG folders and TMPDIR.
 * It checks where logs appear, their names, permissions and owners, and what stays on the real
 * standard streams. Start-logging runs expect a text log under the user's state folder and an HTML
 * log beside the program or, with a share folder of the program present, under the user's data
 * folder. Nothing may appear in the temporary folder. Redirect runs check appending, falling back
 * to the original streams when the target cannot be opened, and refusing a symbolic link at the
 * target.
 */
#include "HelperProgram.h"

#include <QRegularExpression>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QString textLogName()
{
    // Four-digit year and a month name, then a two-digit day, '@' and hour.minute.second. Three
    // more digits and am or pm follow, ending in .log.
    return "^\\d{4} [A-Z][a-z]+ \\d{2}@\\d{2}\\.\\d{2}\\.\\d{2} \\d{3} [ap]m\\.log$";
}

int permissionBits(const QString &path)
{
    struct stat status {};
    // lstat judges a link itself rather than its target. Masking with 07777 keeps the permission
    // bits plus setuid, setgid and sticky. The result is -1 when the path is missing.
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

uid_t ownerOf(const QString &path)
{
    struct stat status {};
    // uid_t(-1) when the path cannot be examined.
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_uid : uid_t(-1);
}

} // namespace

TEST(StartLoggingTest, HtmlLogBesideTheProgramAndOutputIntoTheUsersTextLog)
{
    HelperProgram helper;
    const QString home = helper.path("home");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(helper.path("tmp")));
    helper.setEnvironment("HOME", home);
    // Without XDG_STATE_HOME the text log must fall back to HOME/.local/state.
    helper.removeEnvironment("XDG_STATE_HOME");
    // A private TMPDIR lets the test see anything written to the temporary folder.
    helper.setEnvironment("TMPDIR", helper.path("tmp"));

    const HelperProgram::Result result = helper.run({"start-logging"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.constData();

    // Said on the old standard output just before it moved.
    EXPECT_EQ(result.standardOutput, "This will go into a file.\n");
    // Everything after the move goes to the text log, so nothing reaches the original standard
    // error.
    EXPECT_EQ(result.standardError, "");

    const QString textFolder = home + "/.local/state/Tavrel/Tavrel Video Player/log";
    const QStringList textLogs = QDir(textFolder).entryList(QDir::Files);
    ASSERT_EQ(textLogs.size(), 1);
    EXPECT_TRUE(QRegularExpression(textLogName()).match(textLogs[0]).hasMatch()) << textLogs[0].toStdString();
    const QByteArray text = HelperProgram::readFile(textFolder + "/" + textLogs[0]);
    EXPECT_TRUE(text.contains("framework note\n"));
    EXPECT_TRUE(QRegularExpression("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} logging started")
                    .match(QString::fromUtf8(text))
                    .hasMatch())
        << text.constData();
    // Only the user reads what was played.
    EXPECT_EQ(permissionBits(textFolder), 0700);
    // The first folder made under the state folder is checked as well as the leaf.
    EXPECT_EQ(permissionBits(home + "/.local/state/Tavrel"), 0700);
    EXPECT_EQ(permissionBits(textFolder + "/" + textLogs[0]), 0600);
    // Nothing in the temporary folder that all users share.
    EXPECT_EQ(QDir(helper.path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());

    // The HTML log records the same start as one div line ending in CRLF.
    EXPECT_TRUE(QRegularExpression("<div class=\"w\">[^<]* logging started</div>\r\n")
                    .match(QString::fromUtf8(HelperProgram::htmlLogs(helper.logFolder())))
                    .hasMatch());
}

TEST(StartLoggingTest, EachUserLogsIntoAFolderOfTheirOwn)
{
    // Two users of the same installed copy of the program: each user's text
    // log is in their own state folder; nothing is made in the shared
    // temporary folder. A second user id where the test can switch to one
    // (root, with setpriv); otherwise two homes of this user.
    HelperProgram helper;
    const QString shared = helper.path("tmp");
    ASSERT_TRUE(QDir().mkpath(shared));
    // World-writable with the sticky bit, like a temporary folder shared by all users.
    ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 01777), 0);
    // The program folder is not the users': both write under their homes.
    ASSERT_TRUE(QDir().mkpath(helper.path("share/tavrel-video-player")));

    // Switching to another id needs root and setpriv at this path.
    const bool otherUser = geteuid() == 0 && QFileInfo::exists("/usr/bin/setpriv");
    const uid_t nobody = 65534;
    struct User {
        QString home;
        QString stateHome; // empty: not set
        bool switchUser;
    };
    QList<User> users = {{helper.path("home-a"), QString(), false},
                         {helper.path("home-b"), helper.path("home-b/custom-state"), false},
                         // A relative value is not valid and is ignored.
                         {helper.path("home-c"), "relative/state", false}};
    if (otherUser)
        users.append({helper.path("home-nobody"), QString(), true});
    else
        std::cout << "note: no second user id here; two homes of one user only\n";

    for (const User &user : users) {
        ASSERT_TRUE(QDir().mkpath(user.home));
        helper.setEnvironment("HOME", user.home);
        helper.setEnvironment("TMPDIR", shared);
        // The per-user data folder, where the HTML log must go in this layout.
        helper.setEnvironment("XDG_DATA_HOME", user.home + "/.local/share");
        if (user.stateHome.isEmpty())
            helper.removeEnvironment("XDG_STATE_HOME");
        else
            helper.setEnvironment("XDG_STATE_HOME", user.stateHome);
        if (user.switchUser) {
            // The switched id must own its home to create its state and data folders there.
            ASSERT_EQ(chown(QFile::encodeName(user.home).constData(), nobody, nobody), 0);
            // The helper's folder must be reachable for the other user.
            ASSERT_EQ(chmod(QFile::encodeName(helper.path("")).constData(), 0755), 0);
            ASSERT_EQ(chmod(QFile::encodeName(helper.path("bin")).constData(), 0755), 0);
            helper.setLauncher({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        } else {
            helper.setLauncher({});
        }
        const HelperProgram::Result result = helper.run({"start-logging"});
        ASSERT_EQ(result.exitCode, 0) << user.home.toStdString() << ": " << result.standardError.constData();
        EXPECT_EQ(result.standardError, "") << user.home.toStdString();

        // An absolute XDG_STATE_HOME is used as is, and anything else falls back. home-c's
        // relative value gives home-c/.local/state.
        const QString stateHome = user.stateHome.startsWith('/') ? user.stateHome : user.home + "/.local/state";
        const QString textFolder = stateHome + "/Tavrel/Tavrel Video Player/log";
        const QStringList textLogs = QDir(textFolder).entryList(QDir::Files);
        ASSERT_EQ(textLogs.size(), 1) << textFolder.toStdString();
        EXPECT_TRUE(HelperProgram::readFile(textFolder + "/" + textLogs[0]).contains("framework note\n"));
        EXPECT_EQ(permissionBits(textFolder), 0700) << textFolder.toStdString();
        // The text log belongs to whichever id ran the helper.
        EXPECT_EQ(ownerOf(textFolder + "/" + textLogs[0]), user.switchUser ? nobody : geteuid());
        // The HTML log is the user's too: the program folder is an installed one.
        EXPECT_TRUE(QFileInfo(user.home + "/.local/share/Tavrel/Tavrel Video Player/log").isDir())
            << user.home.toStdString();
        // With the share folder beside bin, nothing is made beside the program.
        EXPECT_FALSE(QFileInfo::exists(helper.path("bin/log")));
        // Checked after each user, so a leftover shows which run made it.
        EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
            << "after " << user.home.toStdString();
    }
}

TEST(ZTLogConfigTest, RedirectsBothStreamsOrLeavesThemWhereTheyWere)
{
    HelperProgram helper;
    const QString target = helper.path("out.log");
    HelperProgram::Result result = helper.run({"redirect", target});
    ASSERT_EQ(result.exitCode, 0);
    // Only the line printed before the redirect reaches the real standard output.
    EXPECT_EQ(result.standardOutput, "This will go into a file.\n");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(HelperProgram::readFile(target), "note on standard output\nnote on standard error\n");

    // Appends to what is there.
    result = helper.run({"redirect", target});
    EXPECT_EQ(HelperProgram::readFile(target), "note on standard output\nnote on standard error\n"
                                               "note on standard output\nnote on standard error\n");

    // With the parent folder missing, the redirect fails with its message on standard error, and
    // each note stays on its original stream.
    result = helper.run({"redirect", helper.path("missing/out.log")});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "This will go into a file.\nnote on standard output\n");
    EXPECT_EQ(result.standardError, "error redirecting stdout\nerror redirecting stdout\nnote on standard error\n");
}

TEST(ZTLogConfigTest, ALinkInPlaceOfTheLogIsNotFollowed)
{
    HelperProgram helper;
    const QString victim = helper.path("victim.txt");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me\n");
    file.close();
    const QString target = helper.path("out.log");
    // out.log is a symbolic link to a file outside the log, and the redirect must not write
    // through it.
    ASSERT_TRUE(QFile::link(victim, target));

    const HelperProgram::Result result = helper.run({"redirect", target});
    ASSERT_EQ(result.exitCode, 0);
    // The linked file keeps its contents, and the refusal is reported like any failed redirect.
    EXPECT_EQ(HelperProgram::readFile(victim), "keep me\n");
    EXPECT_TRUE(result.standardError.contains("error redirecting stdout"));
}
