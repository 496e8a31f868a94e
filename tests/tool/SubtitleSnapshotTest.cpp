/*
 * Checks that the snapshot command draws subtitles, either from a track of the clip chosen with
 * --subtitle or from a side file given with --subtitle-file, and that the info command lists a
 * clip's subtitle tracks. Each picture with subtitles is held against the same picture saved
 * without them, counting the pixels that changed by more than noise. The JSON "subtitle" object
 * reports the track's kind or the side file's encoding.
 */
#include "ToolJsonRun.h"

#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {
// Pixels of rows [top, bottom) whose colour differs by more than a little
// (the subtitle, not compression noise) between two pictures of one size.
int changedPixels(const QImage &a, const QImage &b, int top, int bottom)
{
    // Sums the three channel differences per pixel and counts those over 60: a pixel 20 off in
    // each channel sums to exactly 60 and is not counted. Rows stop at a's height and columns at
    // a's width, so b must be at least as large; callers assert equal sizes.
    int changed = 0;
    for (int y = top; y < bottom && y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) > 60)
                ++changed;
        }
    }
    return changed;
}

// The first argument names a fixture, and the rest follow the output path. The picture is saved as
// name.png, replacing an earlier one of that name, and returned as RGB32 so pixel values and ==
// compare alike; a run that saved nothing gives a null image.
QImage snapshot(const QTemporaryDir &folder, const QString &name, const QStringList &arguments)
{
    const QString path = folder.filePath(name + ".png");
    const ToolRun run = runTool(QStringList{"snapshot", fixturePath(arguments.first()), path} + arguments.mid(1));
    EXPECT_EQ(run.object.value("result").toInt(-99), 0) << name.toStdString();
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}
} // namespace

// A picture while a cue is on against the same picture without subtitles:
// the subtitle shows in the bottom third (where every fixture puts it) and
// nowhere else, and not at all between cues.
TEST(SubtitleSnapshot, DrawsTheFilesOwnTrackAtItsTimes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char *clip;
        const char *cueUs;
        const char *quietUs;
        const char *kind;
    } cases[] = {
        {"subs_text.mkv", "2000000", "4500000", "text"},   // SRT in Matroska
        {"subs_text.mp4", "2000000", "4500000", "text"},   // mov_text in MP4
        {"dvdsub_9s.mkv", "2000000", "3500000", "bitmap"}, // VobSub with its index text
        {"dvdsub_9s.mpg", "2000000", "3900000", "bitmap"}, // DVD program stream, no palette
        {"dvbsub_9s.mkv", "2000000", "3500000", "bitmap"}, // DVB, FFmpeg's decoder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip);
        // Each clip is taken at a time inside a cue and at a time between cues. at is compared by
        // pointer below, which works because it walks these same two pointers.
        for (const char *at : {c.cueUs, c.quietUs}) {
            SCOPED_TRACE(at);
            const QImage plain = snapshot(folder, "plain", {c.clip, "--at", at});
            const QString path = folder.filePath("shown.png");
            const ToolRun run = runTool({"snapshot", fixturePath(c.clip), path, "--at", at, "--subtitle", "0"});
            EXPECT_EQ(run.object.value("result").toInt(-99), 0);
            EXPECT_EQ(run.object.value("subtitle").toObject().value("kind").toString(), c.kind);
            const QImage shown = QImage(path).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown.size(), plain.size());
            // Only the bottom third may change: with 480 rows, third is 160, so rows 0 to 319 must
            // match exactly.
            const int third = plain.height() / 3;
            EXPECT_EQ(changedPixels(plain, shown, 0, 2 * third), 0);
            if (at == c.cueUs)
                EXPECT_GT(changedPixels(plain, shown, 2 * third, plain.height()), 300);
            else
                EXPECT_EQ(changedPixels(plain, shown, 2 * third, plain.height()), 0);
        }
    }
}

// The same cues saved in each encoding draw exactly alike, with the glyphs
// of their script (the UTF-8 file draws text at all).
TEST(SubtitleSnapshot, SubtitleFilesDrawAlikeInEveryEncoding)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QImage plain = snapshot(folder, "plain", {"subs_text.mkv", "--at", "2000000"});
    struct Case {
        const char *file;
        const char *utf8File;
        const char *encoding;
    } cases[] = {
        {"enc_hans_bom.srt", "enc_hans.srt", "UTF-8"},
        {"enc_hans_gbk.srt", "enc_hans.srt", "GB18030"},
        {"enc_hant_big5.srt", "enc_hant.srt", "BIG5"},
        {"enc_latin_1252.srt", "enc_latin.srt", "WINDOWS-1252"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // The UTF-8 file drawn over the same picture must change it, so the equality below never
        // holds between two pictures without text.
        const QImage reference = snapshot(
            folder, "reference", {"subs_text.mkv", "--at", "2000000", "--subtitle-file", fixturePath(c.utf8File)});
        EXPECT_GT(changedPixels(plain, reference, 0, plain.height()), 300);
        const QString path = folder.filePath("encoded.png");
        const ToolRun run = runTool({"snapshot", fixturePath("subs_text.mkv"), path, "--at", "2000000",
                                     "--subtitle-file", fixturePath(c.file)});
        // The encoding the tool detected, reported by name.
        EXPECT_EQ(run.object.value("subtitle").toObject().value("encoding").toString(), c.encoding);
        // QImage == compares every pixel, so the glyphs must match exactly.
        EXPECT_TRUE(QImage(path).convertToFormat(QImage::Format_RGB32) == reference);
    }
}

// Index 1, which this clip does not have, must give exit 1, result -1, a null "subtitle" and no
// file. The default 0 in toInt lets a missing key fail the check.
TEST(SubtitleSnapshot, RefusesATrackTheFileDoesNotHave)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ToolRun run =
        runTool({"snapshot", fixturePath("subs_text.mp4"), folder.filePath("x.png"), "--subtitle", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.object.value("result").toInt(0), -1);
    EXPECT_TRUE(run.object.value("subtitle").isNull());
    EXPECT_FALSE(QFile::exists(folder.filePath("x.png")));
}

// The subtitle tracks as the menu lists them, the codecs as ffprobe names
// them.
TEST(SubtitleSnapshot, InfoListsTheSubtitleTracks)
{
    // A null language or title means the JSON value must be null.
    struct Track {
        const char *name;
        const char *language;
        const char *title;
        const char *kind;
    };
    struct Case {
        const char *clip;
        std::vector<Track> tracks;
    } cases[] = {
        {"subs_text.mkv", {{"English (SDH)", "eng", "English (SDH)", "text"}, {"Français", "fre", nullptr, "text"}}},
        {"dvdsub_9s.mpg", {{"Track 1", nullptr, nullptr, "bitmap"}}},
        {"av_5s.mp4", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip);
        const ToolRun run = runTool({"info", fixturePath(c.clip)});
        const QJsonArray tracks = run.object.value("subtitle_tracks").toArray();
        ASSERT_EQ(tracks.size(), static_cast<int>(c.tracks.size()));
        // ffprobe prints one codec name per subtitle stream in file order, matched by position
        // with the tool's list; codecs.value(i) gives an empty name past the end.
        const TestProcessResult probe =
            runTestProcess("ffprobe", {"-v", "error", "-select_streams", "s", "-show_entries", "stream=codec_name",
                                       "-of", "csv=p=0", fixturePath(c.clip)});
        const QList<QByteArray> codecs = probe.standardOutput.trimmed().split('\n');
        for (int i = 0; i < tracks.size(); ++i) {
            const QJsonObject track = tracks.at(i).toObject();
            const Track &expected = c.tracks[static_cast<size_t>(i)];
            EXPECT_EQ(track.value("index").toInt(-1), i);
            EXPECT_EQ(track.value("name").toString(), QString::fromUtf8(expected.name));
            for (const auto &[key, value] : {std::pair{"language", expected.language}, {"title", expected.title}}) {
                if (value)
                    EXPECT_EQ(track.value(key).toString(), QString::fromUtf8(value)) << key;
                else
                    EXPECT_TRUE(track.value(key).isNull()) << key;
            }
            EXPECT_EQ(track.value("kind").toString(), expected.kind);
            EXPECT_EQ(track.value("codec").toString(), QString::fromUtf8(codecs.value(i)));
        }
    }
}
