/*
 * Tests of the conversion controller: its declared signals and invokable methods, the format
 * catalogue it offers as JSON and resolution lists, and full conversions of fixture clips into a
 * temporary output folder. Each conversion is started through one of the convertMedia overloads or
 * a playlist row, and the ConvertWindow bound to the controller records the start, progress and
 * end signals, with end codes 0 for completion, 1 for cancel and 2 for failure, as these tests
 * show. Outputs are then checked on disk with ffprobe and ffmpeg: names, streams, sizes, tags,
 * durations and burnt-in subtitle pixels.
 */
#include "ConvertControllerTestSupport.h"
#include "FolderFiles.h"
#include "MediaProbe.h"
#include "MessageCapture.h"
#include "TestFixtures.h"
#include "TestProcess.h"
#include "VPConvertController.h"
#include "VPFormatCatalogue.h"
#include "VPFormatsJson.h"
#include "VPMediaInfo.h"
#include "VPPlaylistModle.h"
#include "VPSettings.h"
#include "ZTFormatDescription.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTRef.h"
#include "ZTResolutionDescription.h"
#include "ZTStorage.h"
#include "ZTStorageFileIO.h"
#include "ZTVideoDescription.h"
#include "ZTFormatDecriptionCategory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using converttest::ConvertWindow;

namespace {
// Each test gets a fresh temporary folder whose "out" sub-folder is set as the output folder but
// not created beforehand, so the controller must make it itself.
class VPConvertControllerTest : public testing::Test {
protected:
    // The output folder is set before any conversion runs, so every test writes only inside its
    // own temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_output = m_folder.filePath("out");
        m_controller.setOutputFolder(m_output);
    }

    // Records made here are kept in m_records and released in TearDown, so a test never releases
    // them itself.
    VPMediaInfo *record(const QString &fixture)
    {
        m_records.append(new VPMediaInfo(QUrl::fromLocalFile(fixturePath(fixture))));
        return m_records.last();
    }

    // A copy of a fixture clip in the test's folder.
    QString copyOf(const QString &fixture, const QString &name)
    {
        // mkpath lets a name such as "out/tiny.mp4" place the copy in the output folder before the
        // controller has made it.
        const QString path = m_folder.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(QFile::copy(fixturePath(fixture), path));
        return path;
    }

    // Hidden ones too: no unfinished output may stay.
    QStringList outputFiles() const { return folderFiles(m_output); }

    // Each record was created with new and holds one reference; releasing it here ends it. Members
    // are destroyed in reverse order after this, so the window goes before the controller and the
    // controller before the temporary folder is removed.
    void TearDown() override
    {
        for (VPMediaInfo *info : m_records)
            info->release();
    }

    QTemporaryDir m_folder;
    QString m_output;
    // Declared before m_window, so the window is built around an already constructed controller
    // and destroyed first.
    VPConvertController m_controller;
    ConvertWindow m_window{&m_controller};
    QList<VPMediaInfo *> m_records;
};

// Hashes the whole content so a test can show a file was left untouched by a conversion.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// Starting at methodOffset skips the methods inherited from QObject, so the list holds only those
// the controller declares, in declaration order; any reordering, renaming or added overload fails
// the comparison.
TEST(VPConvertControllerMeta, SignalsAndInvokablesInTheirOrder)
{
    VPConvertController controller;
    const QMetaObject *meta = controller.metaObject();
    const QStringList expected{
        "convertStarted()",
        "convertPaused()",
        "convertProgressChanged(double)",
        "convertEnded(int)",
        "convertMedia(VPMediaInfo*,int,int,QString)",
        "convertMedia(VPMediaInfo*,int,int)",
        "convertMediaFromPlayList(int)",
        "convertMedia(QUrl,QString)",
        "convertMedia(QUrl)",
        "stop()",
        "setSaveFileName(QString)",
        "saveFileName()",
        "outputFileName()",
        "isConvertting()",
        "formats()",
        "formatsByteArray()",
        "setCategoryIndex(int)",
        "setFormatIndex(int)",
        "setResolutionIndex(int)",
        "resolutions()",
        "setOutputTags(QVariantMap)",
        "sourceTags(int)",
        "failureReason()",
    };
    QStringList actual;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        actual << QString::fromLatin1(meta->method(i).methodSignature());
    EXPECT_EQ(actual, expected);
    // The first declared method must be a signal, so the signals come before the invokables.
    EXPECT_EQ(meta->method(meta->methodOffset()).methodType(), QMetaMethod::Signal);
    // Under multiple inheritance the delegate base may sit at a different address than the
    // controller; moc's cast for that class name must return exactly the adjusted base pointer.
    EXPECT_EQ(controller.qt_metacast("ZTTranscodingTaskDelegate"),
              static_cast<void *>(static_cast<ZTTranscodingTaskDelegate *>(&controller)));
}

// A second call to formats() returns the same object, so the JSON is built once and kept.
TEST(VPConvertControllerCatalogue, FormatsListTheCatalogueOnceAndResolutionsTheChosenPreset)
{
    VPConvertController controller;
    QJsonObject *formats = controller.formats();
    EXPECT_EQ(controller.formats(), formats);
    // The catalogue is loaded independently from the executable's folder and turned into JSON the
    // same way, so the controller must offer the shipped catalogue unchanged.
    ZTRef<ZTFormatDescriptionMgr> catalogue =
        ZTRef<ZTFormatDescriptionMgr>::adopt(VPFormatCatalogue::load(VPSettings::exePath()));
    EXPECT_EQ(*formats, VPFormatsJson::build(catalogue.get()));
    EXPECT_EQ(QJsonDocument::fromJson(controller.formatsByteArray()).object(), *formats);
    // Each top-level category is one entry of the "value" array.
    EXPECT_EQ(formats->value("value").toArray().size(), catalogue->rootCategory()->subcategoryCount());

    // The MP4 preset offers every H.264 size, "Auto" first.
    const ZTVideoDescription *mp4 = catalogue->formatDescription(0, 0)->videoDescription();
    QStringList sizes;
    for (int i = 0; i < mp4->resolutionOptionCount(); ++i)
        sizes << mp4->resolutionOptionAt(i)->description();
    EXPECT_EQ(controller.resolutions(), sizes);
    EXPECT_EQ(sizes.value(0), "Auto");
    // Audio-only presets and positions outside the catalogue have none.
    controller.setFormatIndex(7);
    EXPECT_TRUE(controller.resolutions().isEmpty());
    // Category 99 is outside the catalogue, so even format 0 has no resolutions.
    controller.setCategoryIndex(99);
    controller.setFormatIndex(0);
    EXPECT_TRUE(controller.resolutions().isEmpty());
}

// The catalogue is written inside an inner scope so the storage is finished and every reference
// released before the controller reads the file.
TEST(VPConvertControllerCatalogue, EmptyOptionTextsShowTheDefaultText)
{
    // A catalogue in the working directory wins over the shipped one.
    QTemporaryDir folder;
    {
        ZTRef<ZTFormatDescriptionMgr> catalogue =
            ZTRef<ZTFormatDescriptionMgr>::adopt(new ZTFormatDescriptionMgr(nullptr));
        auto *category = new ZTFormatDecriptionCategory;
        category->setName("Only");
        auto *format = new ZTFormatDescription;
        format->setName("Plain");
        auto *video = new ZTVideoDescription;
        // Both options have empty description texts; the expected list shows each of them coming
        // out as the same default text regardless of its size.
        video->appendResolutionOption(new ZTResolutionDescription(0, 0, ""));
        video->appendResolutionOption(new ZTResolutionDescription(640, 480, ""));
        format->appendVideoDescription(video);
        category->appendFormat(format);
        catalogue->rootCategory()->appendSubcategory(category);
        ZTRef<ZTStorageFileIO> file = ZTRef<ZTStorageFileIO>::adopt(
            new ZTStorageFileIO(folder.filePath(VPFormatCatalogue::fileName()).toUtf8().constData(), true));
        ZTRef<ZTStorage> storage = ZTRef<ZTStorage>::adopt(new ZTStorage(file.get()));
        catalogue->writeToStorage(storage.get(), 0);
        storage->finish();
    }
    const QString previous = QDir::currentPath();
    // The working directory is changed only around construction, so the catalogue is read when the
    // controller is built; restoring it at once keeps later tests on the shipped catalogue.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    VPConvertController controller;
    QDir::setCurrent(previous);
    EXPECT_EQ(controller.resolutions(), (QStringList{"aaa x bbbb", "aaa x bbbb"}));
    EXPECT_EQ(controller.formats()->value("value").toArray().at(0).toObject().value("name").toString(), "Only");
}

// Category 0 with format 0 yields an MP4 with two streams; format 7 yields an MP3.
TEST_F(VPConvertControllerTest, ConversionReportsStartProgressOneThenEndAndWritesTheFile)
{
    m_controller.convertMedia(record("conv_30fps.mp4"), 0, 0, "clip");
    EXPECT_TRUE(m_controller.isConvertting());
    // A second request while converting is ignored: no signal, no second file.
    m_controller.convertMedia(record("conv_tiny.mp4"), 0, 4, "other");
    EXPECT_EQ(m_window.waitForEnd(), 0);
    EXPECT_FALSE(m_controller.isConvertting());

    // At least four events: start, at least two progress reports and the end, with the last report
    // just before the end.
    ASSERT_GE(m_window.events.size(), 4);
    EXPECT_EQ(m_window.events.first(), "started");
    EXPECT_EQ(m_window.events.last(), "ended");
    EXPECT_EQ(m_window.events.count("started"), 1);
    EXPECT_EQ(m_window.events.count("ended"), 1);
    EXPECT_EQ(m_window.events.at(m_window.events.size() - 2), "progress");
    EXPECT_DOUBLE_EQ(m_window.progress.last(), 1.0);
    // Rising; the final 1.0 may repeat a report of the very end.
    for (int i = 1; i + 1 < m_window.progress.size(); ++i)
        EXPECT_GT(m_window.progress[i], m_window.progress[i - 1]) << "at " << i;
    EXPECT_LE(m_window.progress.at(m_window.progress.size() - 2), 1.0);

    EXPECT_EQ(outputFiles(), QStringList{"clip.mp4"});
    EXPECT_EQ(m_controller.outputPath(), QDir(m_output).filePath("clip.mp4"));
    const QJsonArray streams = probeStreams(m_controller.outputPath());
    EXPECT_EQ(streams.size(), 2);
    // Idle again: the next conversion starts.
    m_controller.convertMedia(record("conv_tiny.mp4"), 0, 7, "sound");
    EXPECT_EQ(m_window.waitForEnd(), 0);
    EXPECT_EQ(outputFiles(), (QStringList{"clip.mp4", "sound.mp3"}));
}

TEST_F(VPConvertControllerTest, StopEndsWithCancelLeavesNoFileAndIsLoggedAsCancelled)
{
    // Nothing to stop: nothing happens.
    m_controller.stop();
    // Stopped from the progress report itself, so surely mid-way.
    QObject::connect(
        &m_controller, &VPConvertController::convertProgressChanged, &m_controller,
        [this](double percent) {
            // The direct connection calls stop in whatever thread emits the report, so the stop
            // lands between two reports; the bounds keep it past a fifth of the clip and before
            // completion.
            if (percent > 0.2 && percent < 1.0)
                m_controller.stop();
        },
        Qt::DirectConnection);
    MessageCapture log;
    m_controller.convertMedia(record("conv_30fps.mp4"), 0, 4, "stopped");
    // Code 1 is the cancel outcome; a cancel leaves no output path and no failure reason.
    EXPECT_EQ(m_window.waitForEnd(), 1);
    EXPECT_LT(m_window.progress.last(), 1.0);
    EXPECT_EQ(m_controller.outputPath(), QString());
    EXPECT_EQ(m_controller.failureReason(), QString());
    // outputFiles includes hidden files, so a partly written or temporary file left behind would
    // show up here.
    EXPECT_TRUE(outputFiles().isEmpty());
    const QString messages = log.messages(QtDebugMsg).join('\n');
    EXPECT_TRUE(messages.contains("***   converting cancelled   ***")) << messages.toStdString();
    EXPECT_FALSE(messages.contains("completed")) << messages.toStdString();
}

// A controller of its own in an inner scope lets the test check the output folder after that
// controller is destroyed.
TEST_F(VPConvertControllerTest, ACancelEndsTheConversionAtOnceAndTheNextOneRunsUndisturbed)
{
    QTemporaryDir folder;
    {
        VPConvertController controller;
        ConvertWindow window(&controller);
        controller.setOutputFolder(folder.path());
        // Resolution 9 on a five-second clip makes the job long enough to still be running when
        // stop is called.
        controller.setResolutionIndex(9);
        controller.convertMedia(record("av_5s.mp4"), 0, 1, "stopped");
        ASSERT_TRUE(controller.isConvertting());
        controller.stop();
        // Within the call: the window learns of it without waiting for the worker.
        EXPECT_EQ(window.codes, QList<int>{1});
        EXPECT_FALSE(controller.isConvertting());
        EXPECT_EQ(controller.outputPath(), QString());
        controller.setResolutionIndex(0);
        controller.convertMedia(record("conv_tiny.mp4"), 0, 7, "next");
        EXPECT_EQ(window.waitForEnd(), 0);
        // The stopped worker's late report changed nothing.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(window.codes, (QList<int>{1, 0}));
        EXPECT_EQ(window.events.count("ended"), 2);
        EXPECT_EQ(controller.outputPath(), QDir(folder.path()).filePath("next.mp3"));
    }
    // Once the controller is gone, so is every worker: only the second output is there.
    EXPECT_EQ(folderFiles(folder.path()), QStringList{"next.mp3"});
}

TEST_F(VPConvertControllerTest, OutcomesAreLoggedByName)
{
    MessageCapture log;
    m_controller.convertMedia(record("conv_tiny.mp4"), 0, 7, "done");
    ASSERT_EQ(m_window.waitForEnd(), 0);
    // Added to m_records directly, so TearDown releases it like the others.
    m_records.append(new VPMediaInfo(QUrl::fromLocalFile(m_folder.filePath("missing.mp4"))));
    m_controller.convertMedia(m_records.last(), 0, 7, "missing");
    // Read without waiting: a source that cannot be opened ends with code 2 within the
    // convertMedia call.
    ASSERT_EQ(m_window.codes.last(), 2);
    const QStringList messages = log.messages(QtDebugMsg);
    EXPECT_EQ(messages.filter("***   converting completed   ***").size(), 1);
    EXPECT_EQ(messages.filter("***   converting failed: The file could not be opened   ***").size(), 1);
    EXPECT_EQ(m_controller.failureReason(), "The file could not be opened");
}

TEST_F(VPConvertControllerTest, EditedTagsGoIntoTheNextConversionOnly)
{
    // The tags apply to the next conversion only; the second conversion below gets none of them.
    m_controller.setOutputTags({{"title", "Holiday 2026"}, {"comment", "By the sea"}});
    m_controller.convertMedia(record("conv_tiny.mp4"), 0, 7, "edited");
    ASSERT_EQ(m_window.waitForEnd(), 0);
    const QJsonObject edited = probeMedia(m_controller.outputPath(), {"-show_format"}).value("format").toObject();
    EXPECT_EQ(edited.value("tags").toObject().value("title").toString(), "Holiday 2026");
    EXPECT_EQ(edited.value("tags").toObject().value("comment").toString(), "By the sea");
    m_controller.convertMedia(record("conv_tiny.mp4"), 0, 7, "plain");
    ASSERT_EQ(m_window.waitForEnd(), 0);
    const QJsonObject plain = probeMedia(m_controller.outputPath(), {"-show_format"}).value("format").toObject();
    EXPECT_FALSE(plain.value("tags").toObject().contains("title"));
}

// The real length is the sum of every packet's duration; the stated length is what the container
// reports.
TEST_F(VPConvertControllerTest, AFileThatUnderstatesItsLengthIsConvertedToItsRealEnd)
{
    // A VBR MP3 without a header: its container reads a length far short
    // of the sound it holds.
    const QString source = fixturePath("conv_vbr_no_header.mp3");
    qint64 real = 0;
    for (const QJsonValue &packet : probePackets(source, 0, "duration_time"))
        real += probeMicroseconds(packet.toObject().value("duration_time"));
    const qint64 stated =
        probeMicroseconds(probeMedia(source, {"-show_format"}).value("format").toObject().value("duration"));
    // The stated length must fall more than one second (1000000 µs) short, or the fixture would
    // not test anything.
    ASSERT_LT(stated, real - 1000000);
    m_controller.convertMedia(record("conv_vbr_no_header.mp3"), 0, 7, "whole");
    ASSERT_EQ(m_window.waitForEnd(), 0);
    const qint64 converted = probeMicroseconds(
        probeMedia(m_controller.outputPath(), {"-show_format"}).value("format").toObject().value("duration"));
    // The converted file must reach within 80 ms of the real length, not stop at the stated one.
    EXPECT_NEAR(converted, real, 80000);
    // Progress never passes 1.0 on the way, and ends at it.
    for (double fraction : m_window.progress)
        EXPECT_LE(fraction, 1.0);
    EXPECT_DOUBLE_EQ(m_window.progress.last(), 1.0);
}

TEST_F(VPConvertControllerTest, SourceTagsAreWhatTheMetadataFormShows)
{
    // Source tags are read through the playlist model by row, so the model must be set before
    // sourceTags is asked.
    VPPlaylistModle playlist;
    m_controller.setPlaylistModel(&playlist);
    ASSERT_TRUE(playlist.addMedia(QUrl::fromLocalFile(fixturePath("conv_tagged.mp4"))));
    ASSERT_TRUE(playlist.addMedia(QUrl::fromLocalFile(fixturePath("conv_tiny.mp4"))));
    const QJsonObject format = probeMedia(fixturePath("conv_tagged.mp4"), {"-show_format"}).value("format").toObject();
    const QJsonObject tags = format.value("tags").toObject();
    const QVariantMap tagged = m_controller.sourceTags(0);
    EXPECT_EQ(tagged.value("title").toString(), tags.value("title").toString());
    EXPECT_EQ(tagged.value("artist").toString(), tags.value("artist").toString());
    // QVariantMap keys come out sorted; the map holds these eight keys, filled from the file's own
    // tags where present.
    EXPECT_EQ(tagged.keys(),
              (QStringList{"album_artist", "artist", "comment", "composer", "date", "description", "genre", "title"}));
    // A file without tags still answers, with an empty title.
    EXPECT_EQ(m_controller.sourceTags(1).value("title").toString(), QString());
    // A row outside the playlist gives an empty map.
    EXPECT_TRUE(m_controller.sourceTags(7).isEmpty());
}

TEST_F(VPConvertControllerTest, OutputNeverOverwritesAFileAndStaysInTheChosenFolder)
{
    // The source itself lies in the output folder under the name the
    // conversion would take.
    const QString source = copyOf("conv_tiny.mp4", "out/tiny.mp4");
    const QByteArray sourceHash = fileHash(source);
    auto *info = new VPMediaInfo(QUrl::fromLocalFile(source));
    m_records.append(info);
    struct Case {
        QString name;
        QString expected;
    } cases[] = {
        {"", "tiny (1).mp4"},                                     // the source's own name is taken by the source
        {"tiny", "tiny (2).mp4"}, {"../../escape", "escape.mp4"}, // folder parts are dropped
        {"a/b\\c", "c.mp4"},      {"..", "tiny (3).mp4"},         // nothing left of the name: the source's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        m_controller.convertMedia(info, 0, 0, c.name);
        EXPECT_EQ(m_window.waitForEnd(), 0);
        EXPECT_EQ(m_controller.outputPath(), QDir(m_output).filePath(c.expected));
        EXPECT_TRUE(QFileInfo::exists(m_controller.outputPath()));
    }
    // The source keeps its content, and nothing escaped into the parent folder.
    EXPECT_EQ(fileHash(source), sourceHash);
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath("escape.mp4")));
    // Six files: the source and five outputs.
    EXPECT_EQ(outputFiles().size(), 6);
}

TEST_F(VPConvertControllerTest, FailedStartsEndWithFailureAndTheNextConversionStarts)
{
    // A file that does not open, and an output folder that cannot be made.
    m_records.append(new VPMediaInfo(QUrl::fromLocalFile(m_folder.filePath("missing.mp4"))));
    // A missing source fails with code 2 within the call.
    m_controller.convertMedia(m_records.last(), 0, 0, "x");
    EXPECT_EQ(m_window.codes, QList<int>{2});
    // A plain file where a folder must go makes the output folder impossible to create.
    QFile blocker(m_folder.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_controller.setOutputFolder(m_folder.filePath("file/inside"));
    m_controller.convertMedia(record("conv_tiny.mp4"), 0, 0, "y");
    EXPECT_EQ(m_window.codes, (QList<int>{2, 2}));
    // The reason carries the system's error text.
    EXPECT_TRUE(m_controller.failureReason().contains("Not a directory")) << m_controller.failureReason().toStdString();
    EXPECT_EQ(m_controller.outputPath(), QString());
    EXPECT_FALSE(m_controller.isConvertting());
    // Neither failure sends a start signal.
    EXPECT_EQ(m_window.events.count("started"), 0);

    // With a valid folder again, the controller is not stuck in a failed state.
    m_controller.setOutputFolder(m_output);
    m_controller.convertMedia(record("conv_tiny.mp4"), 0, 0, "z");
    EXPECT_EQ(m_window.waitForEnd(), 0);
    EXPECT_EQ(outputFiles(), QStringList{"z.mp4"});
}

// This overload takes a URL and a name; without a name the saved name is the file name up to its
// last dot, so "clip.final.mov" gives "clip.final", a leading-dot name or a name without a dot
// stays whole, and a given name wins.
TEST_F(VPConvertControllerTest, NamesComeFromTheUrlUpToItsLastDot)
{
    struct Case {
        const char *file;
        const char *name;
        const char *saved;
    } cases[] = {
        {"clip.final.mov", "", "clip.final"},
        {".hidden", "", ".hidden"},
        {"plain", "", "plain"},
        {"clip.mov", "chosen", "chosen"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // The files do not exist: each conversion ends at once.
        m_controller.convertMedia(QUrl::fromLocalFile(m_folder.filePath(c.file)), QString(c.name));
        EXPECT_EQ(m_controller.saveFileName(), c.saved);
    }
    EXPECT_EQ(m_window.codes, (QList<int>{2, 2, 2, 2}));
}

TEST_F(VPConvertControllerTest, PlaylistEntriesConvertWithTheChosenPresetAndName)
{
    // No playlist model, then an empty one, then a row past the end: none of these starts anything
    // or sends a signal.
    m_controller.convertMediaFromPlayList(0);
    VPPlaylistModle playlist;
    m_controller.setPlaylistModel(&playlist);
    m_controller.convertMediaFromPlayList(0);
    ASSERT_TRUE(playlist.addMedia(QUrl::fromLocalFile(fixturePath("conv_tiny.mp4"))));
    m_controller.convertMediaFromPlayList(3);
    EXPECT_TRUE(m_window.events.isEmpty());
    m_controller.setCategoryIndex(0);
    // Format 8 of category 0 yields an .m4a file.
    m_controller.setFormatIndex(8);
    // A space in the chosen name is kept in the output file name.
    m_controller.setSaveFileName("from list");
    m_controller.convertMediaFromPlayList(0);
    EXPECT_EQ(m_window.waitForEnd(), 0);
    EXPECT_EQ(outputFiles(), QStringList{"from list.m4a"});
}

TEST_F(VPConvertControllerTest, ChosenResolutionSetsTheOutputSize)
{
    m_controller.setResolutionIndex(2);
    m_controller.convertMedia(record("conv_tiny.mp4"), 0, 4, "sized");
    EXPECT_EQ(m_window.waitForEnd(), 0);
    // The first stream of the output is the video stream.
    const QJsonObject video = probeStreams(m_controller.outputPath()).at(0).toObject();
    // Entry 2 of the H.264 sizes.
    EXPECT_EQ(video.value("width").toInt(), 360);
    EXPECT_EQ(video.value("height").toInt(), 270);
}
}

namespace {
// The luma plane of the output picture shown at seconds.
QByteArray lumaAt(const QString &path, const char *seconds)
{
    // ffmpeg seeks to the given time, decodes one frame and writes it as raw 8-bit gray, one byte
    // per pixel, so a 320 by 240 picture gives 76800 bytes; -nostdin keeps it from reading the
    // terminal.
    const TestProcessResult result =
        runTestProcess("ffmpeg", {"-nostdin", "-v", "error", "-ss", seconds, "-i", path, "-frames:v", "1", "-f",
                                  "rawvideo", "-pix_fmt", "gray", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    return result.standardOutput;
}

// Counts the positions, over the shorter of the two buffers, whose samples differ by more than 40.
// The bytes are read as unsigned, so 200 against 150 is a difference of 50 and counts, while 120
// against 100 is 20 and does not.
int clearlyChanged(const QByteArray &a, const QByteArray &b)
{
    int changed = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        changed += std::abs(static_cast<int>(static_cast<unsigned char>(a[i]))
                            - static_cast<int>(static_cast<unsigned char>(b[i])))
                   > 40;
    return changed;
}

TEST_F(VPConvertControllerTest, TheRecordsSubtitleIsBurntIntoThePicture)
{
    // The subtitle is attached to the record, not passed to the controller: the conversion takes
    // it from the record's chosen subtitle.
    VPMediaInfo *subtitled = record("conv_30fps.mp4");
    // "Hello" from 0.5 s to 1.5 s.
    subtitled->setSubtitleFiles({fixturePath("in_subtitle_only.srt")});
    subtitled->setSubtitleIndex(0);
    m_controller.convertMedia(subtitled, 0, 4, "with");
    ASSERT_EQ(m_window.waitForEnd(), 0);
    const QString with = m_controller.outputPath();
    m_controller.convertMedia(record("conv_30fps.mp4"), 0, 4, "without");
    ASSERT_EQ(m_window.waitForEnd(), 0);
    const QString without = m_controller.outputPath();

    // 1.0 s falls inside the subtitle's time span and 0.2 s before it.
    const QByteArray shown = lumaAt(with, "1.0");
    ASSERT_EQ(shown.size(), 320 * 240);
    // The letters are a hundred and more clearly brighter samples; before the
    // subtitle starts the two pictures differ by coding noise at most.
    EXPECT_GT(clearlyChanged(shown, lumaAt(without, "1.0")), 100);
    EXPECT_LT(clearlyChanged(lumaAt(with, "0.2"), lumaAt(without, "0.2")), 20);
}
}
