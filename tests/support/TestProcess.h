#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct TestProcessResult {
    int exitCode = -1;
    bool finished = false; // false: it did not end within the time-out and was killed
    bool crashed = false;  // ended by a signal
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a program to its end and collects its output. The time-out only guards
// against a hang; it is not a speed check. An empty workingDirectory keeps
// the test's own.
TestProcessResult runTestProcess(const QString &program, const QStringList &arguments, int timeoutMs = 120000,
                                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                                 const QString &workingDirectory = QString());
