#include "MediaProbe.h"
#include "TestFixtures.h"
#include "TestImages.h"
#include "TestProcess.h"
#include "VPSettings.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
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
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        ADD_FAILURE() << "no output";
        return run;
    }
    run.result = QJsonDocument::fromJson(lines.takeLast()).object();
    for (const QByteArray &line : lines) {
        EXPECT_TRUE(line.startsWith("progress ")) << line.toStdString();
        run.progress << line.mid(9).toDouble();
    }
    return run;
}

TEST(ConvertCommand, ConvertsIntoTheGivenFolderWithProgressAndTheResultLast)
{
    const QVariant storedFolder = VPSettings::settings().value("videoplayer-savepath");
    QTemporaryDir folder;
    const ConvertRun run =
        runConvert({fixturePath("conv_tiny.mp4"), "0", "4", "--resolution", "2", "--name", "small", "--out", folder.path()});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(run.result.value("code").toInt(-1), 0);
    const QString output = QDir(folder.path()).filePath("small.mkv");
    EXPECT_EQ(run.result.value("output").toString(), output);
    ASSERT_GE(run.progress.size(), 2);
    EXPECT_DOUBLE_EQ(run.progress.last(), 1.0);
    for (int i = 1; i + 1 < run.progress.size(); ++i)
        EXPECT_GT(run.progress[i], run.progress[i - 1]);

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
    double energy[2] = {0.0, 0.0};
    const char *clips[2] = {"progressive_25.mp4", "interlaced_tff.mp4"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(clips[i]);
        const ConvertRun run =
            runConvert({fixturePath(clips[i]), "0", "0", "--name", QString::number(i), "--out", folder.path()});
        ASSERT_EQ(run.result.value("code").toInt(-1), 0) << run.standardError.toStdString();
        const QString output = run.result.value("output").toString();
        EXPECT_EQ(probeInteger(probeStreams(output, true).at(0).toObject().value("nb_read_frames")),
                  probeInteger(probeStreams(fixturePath(clips[i]), true).at(0).toObject().value("nb_read_frames")));
        const QImage picture = ffmpegPicture(output, "select=eq(n\\,3)");
        energy[i] = combingEnergy(picture, picture.rect());
    }
    const QImage woven = ffmpegPicture(fixturePath("interlaced_tff.mp4"), "select=eq(n\\,3)");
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
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.result.value("code").toInt(-1), 2);
        EXPECT_TRUE(run.progress.isEmpty());
    }
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    const TestProcessResult usage = runTestProcess(builtBinaryPath("tavrel-tool"), {"convert", "only-a-file"});
    EXPECT_EQ(usage.exitCode, 2);
}
}
