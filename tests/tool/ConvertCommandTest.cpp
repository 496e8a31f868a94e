/*
 * Runs the built tavrel-tool's convert command as a child process and checks what it prints, exits
 * with and leaves on disk. runConvert starts the tool directly and splits its standard output into
 * progress fractions and the final JSON object, which holds code, output and error. runScript runs
 * the tool inside sh instead, so that a test can set a file size limit, a private tmpfs mount or
 * folder permissions first, and it lists the output folder after the run. Each test writes into
 * its own QTemporaryDir, given to the tool with --out.
 */
#include "FolderFiles.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "TestImages.h"
#include "TestProcess.h"
#include "VPSettings.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// Collected result of one run; exitCode stays -1 and result stays empty when the run gives nothing
// to fill them from.
struct ConvertRun {
    int exitCode = -1;
    QList<double> progress;
    QJsonObject result;
    QByteArray standardError;
};

// Runs "tavrel-tool convert ..."; its output is progress lines, then one
// JSON object as the last line.
ConvertRun runConvert(const QStringList &arguments)
{
    const TestProcessResult process =
        runTestProcess(builtBinaryPath("tavrel-tool"), QStringList{"convert"} + arguments, 300000);
    EXPECT_TRUE(process.finished);
    EXPECT_FALSE(process.crashed) << process.standardError.toStdString();
    ConvertRun run;
    run.exitCode = process.exitCode;
    run.standardError = process.standardError;
    QList<QByteArray> lines = process.standardOutput.split('\n');
    // Output that ends in a newline splits into a last empty element, e.g. "progress
    // 0.5000\n{...}\n" gives three parts; dropping it makes the JSON line the last part.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        ADD_FAILURE() << "no output";
        return run;
    }
    // takeLast removes the JSON line, so every remaining line must be a progress line; text that
    // is not JSON gives an empty object, and then value("code").toInt(-1) reads -1.
    run.result = QJsonDocument::fromJson(lines.takeLast()).object();
    for (const QByteArray &line : lines) {
        EXPECT_TRUE(line.startsWith("progress ")) << line.toStdString();
        // mid(9) skips the nine characters of "progress ", so "progress 0.2500" yields 0.25.
        run.progress << line.mid(9).toDouble();
    }
    return run;
}

TEST(ConvertCommand, ConvertsIntoTheGivenFolderWithProgressAndTheResultLast)
{
    // Read before the run so that it can be compared afterwards: giving --out must not change the
    // stored folder.
    const QVariant storedFolder = VPSettings::settings().value("videoplayer-savepath");
    QTemporaryDir folder;
    // The arguments "0" "4" pick category 0, item 4, which the menu lists as MKV; that is why the
    // output is named small.mkv.
    const ConvertRun run = runConvert(
        {fixturePath("conv_tiny.mp4"), "0", "4", "--resolution", "2", "--name", "small", "--out", folder.path()});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(run.result.value("code").toInt(-1), 0);
    const QString output = QDir(folder.path()).filePath("small.mkv");
    EXPECT_EQ(run.result.value("output").toString(), output);
    ASSERT_GE(run.progress.size(), 2);
    EXPECT_DOUBLE_EQ(run.progress.last(), 1.0);
    // Each value must be strictly above the one before it, up to the next-to-last value; the last
    // value only has to equal 1.0.
    for (int i = 1; i + 1 < run.progress.size(); ++i)
        EXPECT_GT(run.progress[i], run.progress[i - 1]);

    // Two streams are expected, and the first has the size that --resolution 2 gives this clip.
    const QJsonArray streams = probeStreams(output);
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(streams.at(0).toObject().value("width").toInt(), 360);
    EXPECT_EQ(streams.at(0).toObject().value("height").toInt(), 270);
    // The folder was for this run only.
    VPSettings::settings().sync();
    EXPECT_EQ(VPSettings::settings().value("videoplayer-savepath"), storedFolder);
}

// No preset encodes interlaced pictures: an interlaced source is converted
// deinterlaced, one picture per frame, its rows fitting together as in the
// same clip made progressive.
TEST(ConvertCommand, InterlacedSourcesAreConvertedDeinterlaced)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // energy[0] is measured on the converted progressive clip and energy[1] on the converted
    // interlaced clip.
    double energy[2] = {0.0, 0.0};
    const char *clips[2] = {"progressive_25.mp4", "interlaced_tff.mp4"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(clips[i]);
        const ConvertRun run =
            runConvert({fixturePath(clips[i]), "0", "0", "--name", QString::number(i), "--out", folder.path()});
        ASSERT_EQ(run.result.value("code").toInt(-1), 0) << run.standardError.toStdString();
        const QString output = run.result.value("output").toString();
        // Equal frame counts mean one picture for each source frame, with no extra pictures made
        // from fields.
        EXPECT_EQ(probeInteger(probeStreams(output, true).at(0).toObject().value("nb_read_frames")),
                  probeInteger(probeStreams(fixturePath(clips[i]), true).at(0).toObject().value("nb_read_frames")));
        // Picks the picture with index 3; the comma is escaped because the filter expression is
        // parsed for commas.
        const QImage picture = ffmpegPicture(output, "select=eq(n\\,3)");
        energy[i] = combingEnergy(picture, picture.rect());
    }
    const QImage woven = ffmpegPicture(fixturePath("interlaced_tff.mp4"), "select=eq(n\\,3)");
    // Both thresholds are relative to the progressive result: with energy[0] = 10, the raw
    // interlaced frame must measure above 20 and its conversion below 12.
    EXPECT_GT(combingEnergy(woven, woven.rect()), 2.0 * energy[0]) << "the source combs";
    EXPECT_LT(energy[1], 1.2 * energy[0]) << "progressive " << energy[0];
}

TEST(ConvertCommand, FailuresEndWithTheFailureCodeAndANonZeroStatus)
{
    QTemporaryDir folder;
    struct Case {
        const char *label;
        QStringList arguments;
    } cases[] = {
        {"missing file", {folder.filePath("missing.mp4"), "0", "0", "--out", folder.path()}},
        {"no such preset", {fixturePath("conv_tiny.mp4"), "0", "99", "--out", folder.path()}},
        {"not a media file", {fixturePath("in_text.mp4"), "0", "0", "--out", folder.path()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ConvertRun run = runConvert(c.arguments);
        // The process exits with 1, while the JSON code for these failures is 2.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.result.value("code").toInt(-1), 2);
        EXPECT_FALSE(run.result.value("error").toString().isEmpty());
        EXPECT_TRUE(run.progress.isEmpty());
    }
    // None of the three failures may leave a file behind.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    // A single argument after convert is a usage error, which the tool reports with exit status 2.
    const TestProcessResult usage = runTestProcess(builtBinaryPath("tavrel-tool"), {"convert", "only-a-file"});
    EXPECT_EQ(usage.exitCode, 2);
}

// Runs script with sh; TOOL in it is the tool. The tool's JSON is the last
// line before a "--- files" line, which the names in the folder follow.
struct ScriptRun {
    // Progress lines are kept as raw text so that a test can search for an exact line.
    QJsonObject result;
    QList<QByteArray> progress;
    QStringList files;
    QByteArray standardError;
};

ScriptRun runScript(QString script)
{
    // Every occurrence of TOOL is replaced by the tool's path, so scripts can name the tool
    // without knowing where it was built.
    script.replace("TOOL", builtBinaryPath("tavrel-tool"));
    const TestProcessResult process = runTestProcess("sh", {"-c", script}, 300000);
    EXPECT_TRUE(process.finished);
    ScriptRun run;
    run.standardError = process.standardError;
    bool files = false;
    // Lines after the marker are taken as file names. Before it, when several lines start with
    // "{", the last one is kept as the result.
    for (const QByteArray &line : process.standardOutput.split('\n')) {
        if (line == "--- files")
            files = true;
        else if (files && !line.isEmpty())
            run.files << QString::fromUtf8(line);
        else if (line.startsWith("progress "))
            run.progress << line;
        else if (line.startsWith("{"))
            run.result = QJsonDocument::fromJson(line).object();
    }
    return run;
}

bool canMountPrivately()
{
    // Tries a tmpfs mount on /mnt inside a new mount namespace, so the host's mounts are left
    // unchanged; a non-root user never reaches the unshare call.
    return geteuid() == 0 && runTestProcess("unshare", {"-m", "sh", "-c", "mount -t tmpfs tmpfs /mnt"}).exitCode == 0;
}

TEST(ConvertCommand, AFullDiskFailsTheConversionAndLeavesNothingNamedLikeTheOutput)
{
    QTemporaryDir folder;
    // Paths are single-quoted so the shell passes them through as single words; --resolution 7 on
    // a 30 fps clip produces enough data to reach both limits.
    const QString convert = QString("TOOL convert '%1' 0 0 --resolution 7 --name big --out '%2'")
                                .arg(fixturePath("conv_30fps.mp4"), folder.path());
    struct Case {
        const char *label;
        QString script;
        const char *reason;
        bool needsMount;
    } cases[] = {
        // The limit's signal ignored, writes beyond 128 KiB fail.
        {"a file size limit",
         "trap '' XFSZ; ulimit -f 256; " + convert + "; echo '--- files'; ls -A '" + folder.path() + "'",
         "File too large", false},
        {"a full file system",
         "unshare -m sh -c \"mount -t tmpfs -o size=256k tmpfs '" + folder.path() + "' && " + convert
             + "; echo '--- files'; ls -A '" + folder.path() + "'\"",
         "No space left on device", true},
    };
    const bool mountable = canMountPrivately();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A missing capability is recorded as a failure rather than a skip, and the loop still
        // runs the remaining case.
        if (c.needsMount && !mountable) {
            ADD_FAILURE() << "the test needs root and a private mount namespace (unshare -m)";
            continue;
        }
        const ScriptRun run = runScript(c.script);
        EXPECT_EQ(run.result.value("code").toInt(-1), 2) << run.standardError.toStdString();
        const QString error = run.result.value("error").toString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_EQ(run.result.value("output").toString(), QString());
        EXPECT_FALSE(run.progress.isEmpty()) << "it failed while writing, not before";
        // The exact text "progress 1.0000" marks a finished conversion, which must not be reached.
        EXPECT_FALSE(run.progress.contains("progress 1.0000"));
        // ls -A also lists hidden names, so a partly written or temporary file would show up here.
        EXPECT_EQ(run.files, QStringList());
    }
}

TEST(ConvertCommand, AReadOnlyFolderFailsBeforeAnyWork)
{
    QTemporaryDir folder;
    const QString convert =
        QString("TOOL convert '%1' 0 0 --name clip --out '%2'").arg(fixturePath("conv_30fps.mp4"), folder.path());
    // Root writes through permission bits: only a read-only mount stops it.
    const QString script =
        geteuid() == 0 ? "unshare -m sh -c \"mount -t tmpfs -o ro tmpfs '" + folder.path() + "' && " + convert + "\""
                       : "chmod a-w '" + folder.path() + "' && " + convert;
    if (geteuid() == 0) {
        ASSERT_TRUE(canMountPrivately()) << "the test needs a private mount namespace (unshare -m)";
    }
    const ScriptRun run = runScript(script);
    EXPECT_EQ(run.result.value("code").toInt(-1), 2) << run.standardError.toStdString();
    const QString error = run.result.value("error").toString();
    EXPECT_TRUE(error.contains(geteuid() == 0 ? "Read-only file system" : "Permission denied")) << error.toStdString();
    // No progress and no "converting started" message show that the tool stopped before it began
    // encoding.
    EXPECT_TRUE(run.progress.isEmpty());
    EXPECT_FALSE(run.standardError.contains("converting started"));
    // The chmod applies to the real folder, so owner rights are restored before it is listed here
    // and removed when the test ends.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(folderFiles(folder.path()), QStringList());
}

TEST(ConvertCommand, ATerminatedConversionEndsAsCancelledAndLeavesNoFile)
{
    QTemporaryDir folder;
    QProcess tool;
    tool.start(builtBinaryPath("tavrel-tool"), {"convert", fixturePath("av_5s.mp4"), "0", "0", "--resolution", "9",
                                                "--name", "stopped", "--out", folder.path()});
    ASSERT_TRUE(tool.waitForStarted());
    QByteArray output;
    // Waits in steps of up to one second until a progress line has arrived or the tool has
    // stopped, so the signal comes in the middle of the work.
    while (!output.contains("progress ") && tool.state() == QProcess::Running) {
        tool.waitForReadyRead(1000);
        output += tool.readAllStandardOutput();
    }
    // On Unix terminate sends SIGTERM. The checks below expect the tool to catch it and finish its
    // own JSON rather than be killed.
    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(120000));
    output += tool.readAllStandardOutput();
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 1);
    // trimmed drops the final newline, so the last line is the JSON object.
    const QList<QByteArray> lines = output.trimmed().split('\n');
    const QJsonObject result = QJsonDocument::fromJson(lines.last()).object();
    EXPECT_EQ(result.value("code").toInt(-1), 1) << output.toStdString();
    EXPECT_EQ(result.value("output").toString(), QString());
    EXPECT_EQ(folderFiles(folder.path()), QStringList());
}

TEST(ConvertCommand, TagsGivenOnTheCommandLineAreWritten)
{
    QTemporaryDir folder;
    // QProcess starts the tool without a shell, so "title=Holiday 2026" arrives as one argument,
    // space included.
    const ConvertRun run = runConvert({fixturePath("conv_tiny.mp4"), "0", "7", "--name", "tagged", "--out",
                                       folder.path(), "--tag", "title=Holiday 2026", "--tag", "artist=Me"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QJsonObject format =
        probeMedia(run.result.value("output").toString(), {"-show_format"}).value("format").toObject();
    const QJsonObject tags = format.value("tags").toObject();
    EXPECT_EQ(tags.value("title").toString(), "Holiday 2026");
    EXPECT_EQ(tags.value("artist").toString(), "Me");
    // A tag without a name is a usage error.
    const QStringList nameless{"convert", "x", "0", "0", "--tag", "=novalue"};
    // The file "x" does not exist, yet a malformed --tag still gives the usage status 2.
    EXPECT_EQ(runTestProcess(builtBinaryPath("tavrel-tool"), nameless).exitCode, 2);
}
}
