/*
 * Runs the tool's info command on four fixtures and checks the human-readable texts under "texts":
 * resolution, frame rate, format lines, data size and data rate. It also checks the audio track
 * names in order, and that the older top-level fields "open" and "streams" are still present.
 */
#include "TestFixtures.h"
#include "ToolJsonRun.h"

#include <QFileInfo>
#include <QJsonArray>

TEST(InfoCommand, ShowsTheMediaItemTextsAndAudioTracks)
{
    const struct {
        const char *fixture;
        const char *resolution;
        const char *fps;
        const char *format;
        QStringList tracks;
    } cases[] = {
        {"in_multi_audio.mkv", "160 x 120", "29.97", "h264\naac 44.1kHz stereo", {"English", "Français", "Track 3"}},
        {"audio_only_3s.m4a", "0 x 0", "0.00", "aac 44.1kHz mono", {"Track 1"}},
        {"video_only_2s.mp4", "320 x 240", "25.00", "h264\n", {}},
        // Stored 160x90, shown turned a quarter: the size it is shown at.
        {"rotate_grid_270.mp4", "90 x 160", "25.00", "h264\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString path = fixturePath(c.fixture);
        const ToolRun run = runTool({"info", path});
        ASSERT_EQ(run.exitCode, 0);
        const QJsonObject texts = run.object.value("texts").toObject();
        EXPECT_EQ(texts.value("resolution").toString(), c.resolution);
        EXPECT_EQ(texts.value("fps").toString(), c.fps);
        EXPECT_EQ(texts.value("format").toString(), c.format);
        // The size is the file's byte count divided by 1048576, with two decimals; for example,
        // 3145728 bytes gives "3.00 MB".
        EXPECT_EQ(texts.value("dataSize").toString(),
                  QString::number(QFileInfo(path).size() / 1048576.0, 'f', 2) + " MB");
        EXPECT_TRUE(texts.value("dataRate").toString().endsWith(" Mbit/s"));
        QStringList tracks;
        // Track names are collected in output order, so a video-only file must give an empty list.
        for (const QJsonValue &track : run.object.value("audio_tracks").toArray())
            tracks.append(track.toString());
        EXPECT_EQ(tracks, c.tracks);
        // The fields scripts already read stay as they were.
        EXPECT_EQ(run.object.value("open").toInt(-99), 0);
        EXPECT_TRUE(run.object.contains("streams"));
    }
}
