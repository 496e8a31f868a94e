#include "HelperProgram.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(StartLoggingTest, HtmlLogBesideTheProgramAndOutputIntoTheRunsTextLog)
{
    HelperProgram helper;
    helper.setEnvironment("TMPDIR", helper.path("tmp"));
    ASSERT_TRUE(QDir().mkpath(helper.path("tmp")));

    const HelperProgram::Result result = helper.run({"start-logging"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.constData();

    // Said on the old standard output just before it moved.
    EXPECT_EQ(result.standardOutput, "This will go into a file.\n");
    EXPECT_EQ(result.standardError, "");

    const QString textFolder = helper.path("tmp/Tavrel Video Player/log");
    const QStringList textLogs = QDir(textFolder).entryList(QDir::Files);
    ASSERT_EQ(textLogs.size(), 1);
    EXPECT_TRUE(QRegularExpression("^\\d{4} [A-Z][a-z]+ \\d{2}@\\d{2}\\.\\d{2}\\.\\d{2} \\d{3} [ap]m\\.log$")
                    .match(textLogs[0])
                    .hasMatch())
        << textLogs[0].toStdString();
    const QByteArray text = HelperProgram::readFile(textFolder + "/" + textLogs[0]);
    EXPECT_TRUE(text.contains("framework note\n"));
    EXPECT_TRUE(QRegularExpression("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} logging started")
                    .match(QString::fromUtf8(text))
                    .hasMatch())
        << text.constData();

    EXPECT_TRUE(QRegularExpression("<div class=\"w\">[^<]* logging started</div>\r\n")
                    .match(QString::fromUtf8(HelperProgram::htmlLogs(helper.logFolder())))
                    .hasMatch());
}

TEST(ZTLogConfigTest, RedirectsBothStreamsOrLeavesThemWhereTheyWere)
{
    HelperProgram helper;
    const QString target = helper.path("out.log");
    HelperProgram::Result result = helper.run({"redirect", target});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "This will go into a file.\n");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(HelperProgram::readFile(target), "note on standard output\nnote on standard error\n");

    // Appends to what is there.
    result = helper.run({"redirect", target});
    EXPECT_EQ(HelperProgram::readFile(target), "note on standard output\nnote on standard error\n"
                                               "note on standard output\nnote on standard error\n");

    result = helper.run({"redirect", helper.path("missing/out.log")});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "This will go into a file.\nnote on standard output\n");
    EXPECT_EQ(result.standardError, "error redirecting stdout\nerror redirecting stdout\nnote on standard error\n");
}
