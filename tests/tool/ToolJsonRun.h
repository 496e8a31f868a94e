/*
 * Runs the built tavrel-tool with a two-minute limit and checks, with non-fatal gtest
 * expectations, that it finished without crashing and printed a single line holding a JSON object.
 * The exit code, that object and standard error come back in a ToolRun for the test to inspect.
 */
#pragma once

#include "TestFixtures.h"
#include "TestProcess.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

struct ToolRun {
    int exitCode = -1;
    QJsonObject object;
    QByteArray standardError;
};

// Runs tavrel-tool; its standard output must be exactly one JSON object.
inline ToolRun runTool(const QStringList &arguments,
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    const TestProcessResult result = runTestProcess(builtBinaryPath("tavrel-tool"), arguments, 120000, environment);
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(result.crashed) << result.standardError.toStdString();
    ToolRun run;
    run.exitCode = result.exitCode;
    run.standardError = result.standardError;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.standardOutput, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.standardOutput.toStdString();
    EXPECT_TRUE(document.isObject());
    // Exactly one newline means one line of JSON and nothing after it. A failed check does not
    // stop the test, so object is then just empty.
    EXPECT_EQ(result.standardOutput.count('\n'), 1) << result.standardOutput.toStdString();
    run.object = document.object();
    return run;
}
