// The session's requests to end the program reach the event loop as a Qt
// signal; Ctrl+C again while it ends ends it at once. Run in the helper
// program, a process of its own.
#include "TestFixtures.h"

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// Starts the helper's quit-signals mode and waits for it to be ready.
bool startHelper(QProcess &helper, const QStringList &arguments)
{
    helper.start(builtBinaryPath("tavrel-crash-helper"), QStringList{"quit-signals"} + arguments);
    if (!helper.waitForStarted(30000))
        return false;
    QByteArray output;
    while (!output.contains("ready\n") && helper.waitForReadyRead(30000))
        output += helper.readAllStandardOutput();
    return output.contains("ready\n");
}

} // namespace

TEST(VPQuitSignalsTest, EachQuitSignalEndsTheEventLoopWithZero)
{
    const struct {
        const char *name;
        int number;
    } cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const auto &c : cases) {
        QProcess helper;
        ASSERT_TRUE(startHelper(helper, {})) << c.name;
        ASSERT_EQ(kill(static_cast<pid_t>(helper.processId()), c.number), 0);
        // The guard only catches a hang.
        ASSERT_TRUE(helper.waitForFinished(30000)) << c.name;
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(helper.exitCode(), 0) << c.name;
        EXPECT_EQ(helper.readAllStandardOutput(), QStringLiteral("quit requested %1\n").arg(c.number).toUtf8())
            << c.name;
    }
}

TEST(VPQuitSignalsTest, ASecondSigintWhileEndingEndsAtOnce)
{
    QProcess helper;
    ASSERT_TRUE(startHelper(helper, {"slow"}));
    const pid_t pid = static_cast<pid_t>(helper.processId());
    ASSERT_EQ(kill(pid, SIGINT), 0);
    QByteArray output;
    while (!output.contains("shutting down\n") && helper.waitForReadyRead(30000))
        output += helper.readAllStandardOutput();
    ASSERT_TRUE(output.contains("shutting down\n")) << output.constData();

    ASSERT_EQ(kill(pid, SIGINT), 0);
    // The slow shutdown would take a minute; the second Ctrl+C ends the
    // process by the signal itself.
    ASSERT_TRUE(helper.waitForFinished(30000));
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
}
