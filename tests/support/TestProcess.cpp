/*
 * Starts a program, waits for it, and gathers its exit state and both output streams.
 */
#include "TestProcess.h"

#include <QProcess>

TestProcessResult runTestProcess(const QString &program, const QStringList &arguments, int timeoutMs,
                                 const QProcessEnvironment &environment, const QString &workingDirectory)
{
    TestProcessResult result;
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    // A program that never starts returns the default result: not finished, exit code -1.
    if (!process.waitForStarted(timeoutMs))
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        // A hung program is killed and given five seconds to end so that its output can still be
        // read.
        process.kill();
        process.waitForFinished(5000);
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}
