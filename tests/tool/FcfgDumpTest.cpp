/*
 * Runs the built tavrel-tool's "fcfg dump" subcommand as a child process and checks the JSON tree
 * it prints on standard output. A file written through ZTStorage must dump as an exact tree of
 * names, sizes, offsets and integer values in stored order. Missing or unreadable files must still
 * print the root alone with exit code 0. Names read from the file must come out escaped, and 20000
 * nested records must all be printed. Wrong arguments exit with 2 and the usage text on standard
 * error, and --version prints the product version.
 */
#include "ContainerBytes.h"
#include "TavrelBuildConfig.h"
#include "TestFixtures.h"
#include "TestProcess.h"
#include "ZTRef.h"
#include "ZTStorage.h"
#include "ZTStorageFileIO.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Records a failure if the process did not finish or crashed, but still returns the result so each
// test can check exit code and output itself.
TestProcessResult runTool(const QStringList &arguments)
{
    TestProcessResult result = runTestProcess(builtBinaryPath("tavrel-tool"), arguments);
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(result.crashed);
    return result;
}

QJsonObject parseDump(const TestProcessResult &result)
{
    // Parses all of standard output as one JSON document; on a parse error the failure message
    // shows the raw output, and the returned object is then empty.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.standardOutput, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.standardOutput.toStdString();
    return document.object();
}

// Writes a small tree: A_0 holding a 512-byte description, the integer valueList_0 and a nested
// Inner_0 with v = 3, then an empty B_0, then the integer n = 42 at top level, each entry closed
// before finish().
void writeStorage(const QString &path)
{
    ZTRef<ZTStorageFileIO> io = ZTRef<ZTStorageFileIO>::adopt(new ZTStorageFileIO(path.toUtf8().constData(), true));
    ZTRef<ZTStorage> storage = ZTRef<ZTStorage>::adopt(new ZTStorage(io.get()));
    // The array is 512 bytes with the text at the start and zeros after it, and sizeof writes all
    // 512, which is why the dump reports size 512 for this field.
    const char description[512] = "2 \"mbps\"";
    storage->beginEntry("A_0");
    storage->writeBytes("m_strDescription", description, sizeof description);
    // 4294967295 does not fit a signed 32-bit int, so the expected "int" value shows whether the
    // dump keeps the full 64-bit value.
    storage->writeInt("valueList_0", 4294967295LL);
    storage->beginEntry("Inner_0");
    storage->writeInt("v", 3);
    storage->leaveEntry();
    storage->leaveEntry();
    storage->beginEntry("B_0");
    // B_0 is entered and left with nothing written, so the dump must still list it, with an empty
    // children array.
    storage->leaveEntry();
    storage->writeInt("n", 42);
    storage->finish();
}
}

TEST(FcfgDump, PrintsTheWrittenTreeInStoredOrder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("tree.fcfg");
    writeStorage(path);

    const TestProcessResult result = runTool({"fcfg", "dump", path});
    EXPECT_EQ(result.exitCode, 0);
    // Data from offset 20 on: 512 text bytes, then three 8-byte integers.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "name": "root", "size": 0, "offset": 0, "children": [
            {"name": "A_0", "size": 0, "offset": 0, "children": [
                {"name": "m_strDescription", "size": 512, "offset": 20, "children": []},
                {"name": "valueList_0", "size": 8, "offset": 532, "int": 4294967295, "children": []},
                {"name": "Inner_0", "size": 0, "offset": 0, "children": [
                    {"name": "v", "size": 8, "offset": 540, "int": 3, "children": []}]}]},
            {"name": "B_0", "size": 0, "offset": 0, "children": []},
            {"name": "n", "size": 8, "offset": 548, "int": 42, "children": []}]})")
                                     .object();
    // QJsonObject equality ignores key order inside an object but not the order of array items, so
    // this also checks that children come out in stored order.
    EXPECT_EQ(parseDump(result), expected) << result.standardOutput.toStdString();
}

TEST(FcfgDump, UnreadableFilesPrintTheRootOnly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile garbage(folder.filePath("garbage.fcfg"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a container at all");
    garbage.close();

    const QJsonObject rootOnly{{"name", "root"}, {"size", 0}, {"offset", 0}, {"children", QJsonArray()}};
    // A path that does not exist and a file holding plain text must both give exit code 0 and the
    // root with no children.
    for (const QString &name : {QStringLiteral("missing.fcfg"), QStringLiteral("garbage.fcfg")}) {
        SCOPED_TRACE(name.toStdString());
        const TestProcessResult result = runTool({"fcfg", "dump", folder.filePath(name)});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(parseDump(result), rootOnly);
    }
}

TEST(FcfgDump, NamesFromTheFileAreEscapedAndDeepNestingIsPrinted)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("odd.fcfg");
    const int depth = 20000;
    ContainerBytes bytes;
    // The odd name is built with an explicit length of 6 so that the quote, backslash, 0x01 and
    // 0xff bytes all stay in the string.
    bytes.header(20).record(0, 0, "root", 2).record(0, 0, std::string("q\"b\\\x01\xff", 6), 0);
    for (int level = 0; level < depth; ++level)
        bytes.record(0, 0, "n", 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.bytes().data(), static_cast<qint64>(bytes.size()));
    file.close();

    const TestProcessResult result = runTool({"fcfg", "dump", path});
    EXPECT_EQ(result.exitCode, 0);
    // Exactly depth objects named "n" means no level of the deep nesting was dropped, and balanced
    // braces mean the output was not cut off partway.
    EXPECT_EQ(result.standardOutput.count("{\"name\":\"n\""), depth);
    EXPECT_EQ(result.standardOutput.count('{'), result.standardOutput.count('}'));
    EXPECT_TRUE(result.standardOutput.startsWith(
        "{\"name\":\"root\",\"size\":0,\"offset\":0,\"children\":[{\"name\":\"q\\\"b\\\\\\u0001\xef\xbf\xbd\""))
        << result.standardOutput.left(200).toStdString();
}

TEST(FcfgDump, UsageListsTheSubcommands)
{
    // No subcommand, dump without a file, and an unknown subcommand must each exit with 2, print
    // usage to standard error and leave standard output empty.
    for (const QStringList &arguments :
         {QStringList{"fcfg"}, QStringList{"fcfg", "dump"}, QStringList{"fcfg", "undo", "x"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const TestProcessResult result = runTool(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.standardError.contains("usage: tavrel-tool fcfg dump FILE"))
            << result.standardError.toStdString();
        EXPECT_TRUE(result.standardOutput.isEmpty());
    }
    // With --help, the usage text goes to standard output instead.
    const TestProcessResult help = runTool({"--help"});
    EXPECT_TRUE(help.standardOutput.contains("tavrel-tool fcfg dump FILE")) << help.standardOutput.toStdString();
}

TEST(ToolVersion, PrintsTheProductVersion)
{
    const TestProcessResult result = runTool({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    // TAVREL_VERSION_TEXT is joined to the literal at compile time, and trimmed() drops the
    // trailing newline before comparing.
    EXPECT_EQ(result.standardOutput.trimmed(), QByteArray("tavrel-tool " TAVREL_VERSION_TEXT));
}
