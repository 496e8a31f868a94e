/*
 * Crashes a private copy of the helper program in various ways and checks what the crash handling
 * leaves behind. It expects one dump file named by version, minute stamp and a four-digit
 * sequence. The checks cover its contents (signal, fault address, process and thread ids,
 * registers, backtrace, loaded modules) and the HTML log lines reporting the outcome and the
 * message shown to the user. Each case builds its own HelperProgram, so log folders never mix.
 * Later tests block the folder beside the program, use up the sequence numbers or break the write,
 * then check where the dump lands and what is reported.
 */
#include "HelperProgram.h"

#include "TavrelBuildConfig.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

namespace {

const QString kVersion = QStringLiteral(TAVREL_VERSION_TEXT);

// Name order is sequence order for dumps of one version and minute.
QStringList dumpFiles(const QString &folder)
{
    return QDir(folder).entryList({"crash_*.dmp"}, QDir::Files, QDir::Name);
}

// The section of a dump between its heading line and the next heading.
QList<QByteArray> section(const QByteArray &dump, const QByteArray &heading, const QByteArray &next)
{
    // A heading is matched as a whole line, "\n<heading>:\n". The body starts heading.size()+3
    // characters after it: for "backtrace" found at index 100, at index 112. An empty next runs
    // the body to the end, and a missing heading gives an empty list.
    const int start = dump.indexOf("\n" + heading + ":\n");
    const int end = next.isEmpty() ? dump.size() : dump.indexOf("\n" + next + ":\n", start + 1);
    if (start < 0 || end < 0)
        return {};
    const QByteArray body = dump.mid(start + heading.size() + 3, end - start - heading.size() - 3);
    return body.split('\n');
}

long long numberAfter(const QByteArray &dump, const QByteArray &label)
{
    // The label is escaped so it matches literally. For "process id: 4321" the answer is 4321, and
    // -1 when the label is absent.
    const QRegularExpression pattern(QRegularExpression::escape(QString::fromUtf8(label)) + " (\\d+)");
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(dump));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

QString minuteStamp(const QDateTime &when)
{
    // Month, day, hour and minute as eight digits, the field matched by \d{8} in dump names.
    return when.toString("MMddhhmm");
}

QByteArray resultLine(const QString &result)
{
    return ("[MiniDumper] Mini Dump result:[" + result + "]").toUtf8();
}

const QByteArray kCrashBoxLine = "crash box: title=[The program gets crashed.] icon=3 buttons=1024";

} // namespace

TEST(MiniDumperTest, FatalSignalsLeaveADumpTellTheUserAndEndBySignal)
{
    // badAddress: the mode faults at a fixed address the dump must report. otherThread: the crash
    // happens off the main thread, so the thread id differs from the process id (on Linux the main
    // thread's id equals the process id).
    const struct {
        const char *mode;
        int signal;
        bool badAddress;
        bool otherThread;
    } cases[] = {
        {"segv", SIGSEGV, true, false},
        {"abort", SIGABRT, false, false},
        {"fpe", SIGFPE, false, false},
        {"bus", SIGBUS, false, false},
        {"ill", SIGILL, false, false},
        {"stack-overflow", SIGSEGV, false, false},
        {"thread-segv", SIGSEGV, true, true},
        {"thread-stack-overflow", SIGSEGV, false, true},
        {"media-thread-stack-overflow", SIGSEGV, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        HelperProgram helper;
        const HelperProgram::Result result = helper.run({c.mode});
        // The handler must end the process by the original signal, not by an exit.
        EXPECT_EQ(result.signal, c.signal);
        // Sanitizer output would mean the sanitizer, not the program's own handler, took the
        // signal.
        EXPECT_FALSE(result.standardError.contains("Sanitizer")) << result.standardError.constData();

        const QStringList dumps = dumpFiles(helper.logFolder());
        ASSERT_EQ(dumps.size(), 1) << result.standardError.constData();
        // The first dump of a minute takes sequence 0001.
        EXPECT_TRUE(QRegularExpression("^crash_" + QRegularExpression::escape(kVersion) + "_\\d{8}_0001\\.dmp$")
                        .match(dumps[0])
                        .hasMatch())
            << dumps[0].toStdString();
        const QString dumpPath = helper.logFolder() + "/" + dumps[0];
        const QByteArray dump = HelperProgram::readFile(dumpPath);

        EXPECT_TRUE(dump.contains(QStringLiteral("\nsignal: %1 ").arg(c.signal).toUtf8()))
            << dump.left(300).constData();
        if (c.badAddress) {
            EXPECT_TRUE(dump.contains("\nfault address: 0x0000000000000010\n"));
        }
        const long long process = numberAfter(dump, "process id:");
        const long long thread = numberAfter(dump, "thread id:");
        EXPECT_GT(process, 0);
        EXPECT_EQ(thread != process, c.otherThread);
#if defined(__x86_64__)
        EXPECT_TRUE(dump.contains("\n  rip 0x"));
        EXPECT_TRUE(dump.contains("\n  rsp 0x"));
#endif
        const QList<QByteArray> frames = section(dump, "backtrace", "modules");
        // At least three frames, one of them in the helper program itself.
        EXPECT_GE(frames.size(), 3);
        EXPECT_TRUE(frames.join('\n').contains("tavrel-crash-helper")) << frames.join('\n').constData();
        const QByteArray modules = section(dump, "modules", "").join('\n');
        // The copied helper's path, not the built one, must appear among the modules.
        EXPECT_TRUE(modules.contains(helper.program().toUtf8()));
        EXPECT_TRUE(modules.contains("libc.so"));

        // The report process told the user and logged the outcome.
        const QByteArray log = HelperProgram::htmlLogs(helper.logFolder());
        EXPECT_TRUE(log.contains(kCrashBoxLine)) << log.right(600).constData();
        EXPECT_TRUE(log.contains("tavrel-video-player experienced an unknown error and had to exit. \n"
                                 "However, some error information has been saved in "
                                 + dumpPath.toUtf8() + ". \n"));
        EXPECT_TRUE(log.contains(TAVREL_SUPPORT_EMAIL));
        EXPECT_TRUE(log.contains(resultLine("Saved dump file to '" + dumpPath + "'")));
    }
}

TEST(MiniDumperTest, DumpFolderRemovedWhileRunningIsCreatedAgain)
{
    HelperProgram helper;
    // Installed, then the log folder goes away before the crash.
    ASSERT_TRUE(QDir().mkpath(helper.logFolder()));
    // This mode removes the existing log folder before crashing, so exactly one dump shows the
    // folder was made again.
    ASSERT_EQ(helper.run({"segv-after-removing-log"}).signal, SIGSEGV);
    EXPECT_EQ(dumpFiles(helper.logFolder()).size(), 1);
}

TEST(MiniDumperTest, DumpsWithinOneMinuteNeverOverwriteUntilTheLastNumber)
{
    // existing: how many empty dump files are made from sequence 1 up, for both candidate minutes.
    // expected: the sequence the new dump must take. With 0001 taken it gets 0002; with all 9999
    // taken it reuses 9999.
    const struct {
        int existing;
        int expected;
    } cases[] = {{1, 2}, {9999, 9999}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.existing);
        HelperProgram helper;
        ASSERT_TRUE(QDir().mkpath(helper.logFolder()));
        // For this minute and the next, in case the crash comes after the turn.
        const QDateTime now = QDateTime::currentDateTime();
        const QStringList stamps = {minuteStamp(now), minuteStamp(now.addSecs(60))};
        for (const QString &stamp : stamps) {
            for (int sequence = 1; sequence <= c.existing; ++sequence) {
                QFile file(helper.logFolder()
                           + QStringLiteral("/crash_%1_%2_%3.dmp")
                                 .arg(kVersion, stamp)
                                 .arg(sequence, 4, 10, QLatin1Char('0')));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        }

        ASSERT_EQ(helper.run({"segv"}).signal, SIGSEGV);

        QStringList written;
        for (const QString &name : dumpFiles(helper.logFolder())) {
            // The prepared files are empty, so only a non-empty one was written by the crash.
            if (QFileInfo(helper.logFolder() + "/" + name).size() > 0)
                written << name;
        }
        ASSERT_EQ(written.size(), 1);
        const QString expectedEnd = QStringLiteral("_%1.dmp").arg(c.expected, 4, 10, QLatin1Char('0'));
        EXPECT_TRUE(written[0].endsWith(expectedEnd)) << written[0].toStdString();
        // The third underscore-separated field is the minute stamp, which must be one of the two
        // prepared for.
        EXPECT_TRUE(stamps.contains(written[0].section('_', 2, 2))) << written[0].toStdString();
        // For {1, 2}: two prepared files plus the new one, 3. For {9999, 9999}: 19998, because the
        // new dump replaces a prepared file.
        EXPECT_EQ(dumpFiles(helper.logFolder()).size(), 2 * c.existing + (c.expected > c.existing ? 1 : 0));
    }
}

TEST(MiniDumperTest, UnusableExecutableFolderPutsDumpAndLogInUserData)
{
    HelperProgram helper;
    // A plain file named log stops the folder beside the program from being made, so the dump and
    // log must go under XDG_DATA_HOME.
    QFile blocker(helper.path("bin/log"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    helper.setEnvironment("XDG_DATA_HOME", helper.path("data"));

    ASSERT_EQ(helper.run({"segv"}).signal, SIGSEGV);

    const QString folder = helper.path("data/Tavrel/Tavrel Video Player/log");
    const QStringList dumps = dumpFiles(folder);
    ASSERT_EQ(dumps.size(), 1);
    EXPECT_TRUE(
        HelperProgram::htmlLogs(folder).contains(resultLine("Saved dump file to '" + folder + "/" + dumps[0] + "'")));
}

TEST(MiniDumperTest, NoDumpFileMeansNoBoxButTheOutcomeIsLogged)
{
    HelperProgram helper;
    // Neither beside the program nor in the user's data folder can anything
    // be created.
    for (const QString &name : {QString("bin/log"), QString("blocker")}) {
        QFile file(helper.path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The data folder would lie under the plain file "blocker", so it can never be created.
    helper.setEnvironment("XDG_DATA_HOME", helper.path("blocker/data"));

    // With no log folder anywhere, the outcome reaches only standard error, and the failure names
    // a file with sequence 9999.
    const HelperProgram::Result result = helper.run({"segv"});
    EXPECT_EQ(result.signal, SIGSEGV);
    const QRegularExpression failed(
        QRegularExpression::escape("[MiniDumper] Mini Dump result:[Failed to create dump file '"
                                   + helper.path("blocker/data/"))
        + "[^']*crash_[^']*_9999\\.dmp' \\(error " + QString::number(ENOTDIR) + "\\)\\]");
    // ENOTDIR: a path through a plain file.
    EXPECT_TRUE(failed.match(QString::fromUtf8(result.standardError)).hasMatch()) << result.standardError.constData();
    // With no dump file to point to, no box is shown.
    EXPECT_FALSE(result.standardError.contains("crash box:"));
}

TEST(MiniDumperTest, FailedWriteIsReportedAndTheUserStillTold)
{
    HelperProgram helper;
    // This mode creates the dump file but makes its write fail. The log must name the file with
    // EFBIG, and the user still gets the box.
    const HelperProgram::Result result = helper.run({"segv-unwritable"});
    EXPECT_EQ(result.signal, SIGSEGV);
    const QStringList dumps = dumpFiles(helper.logFolder());
    ASSERT_EQ(dumps.size(), 1);
    const QByteArray log = HelperProgram::htmlLogs(helper.logFolder());
    EXPECT_TRUE(log.contains(resultLine("Failed to save dump file to '" + helper.logFolder() + "/" + dumps[0]
                                        + "' (error " + QString::number(EFBIG) + ")")))
        << log.right(500).constData();
    EXPECT_TRUE(log.contains(kCrashBoxLine));
}
