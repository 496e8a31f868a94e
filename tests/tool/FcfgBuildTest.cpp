/*
 * Builds media/convert/presets/format.json with "tavrel-tool fcfg build" into a temporary
 * format.fcfg, loads it through ZTFormatDescriptionMgr::loadFromFile and checks the resulting
 * tree. The checks cover the tree's shape against convertMenu(), each General preset's container
 * and codecs, each device preset's sizes, the stored rates, byte equality with the format.fcfg
 * placed beside the executables, and the counts shown by "fcfg dump". A second group starts from
 * the small ValidSource and changes exactly one place per case in sourceFaults. Each such case
 * expects exit status 1, a message naming the place, and no output file.
 */
#include "ConvertMenuPresets.h"
#include "TestFixtures.h"
#include "TestProcess.h"
#include "ZTAudioDescription.h"
#include "ZTBitRateDescription.h"
#include "ZTCodecCatalog.h"
#include "ZTCodecMeta.h"
#include "ZTFormatDecriptionCategory.h"
#include "ZTFormatDescription.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTFrameRateDescription.h"
#include "ZTRef.h"
#include "ZTResolutionDescription.h"
#include "ZTSampleRateDescription.h"
#include "ZTVideoDescription.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Relative to the source tree; sourcePath resolves it.
const char ShippedSource[] = "media/convert/presets/format.json";

TestProcessResult runTool(const QStringList &arguments)
{
    // Uses EXPECT rather than ASSERT, so callers still get the result and can report the exit
    // status and stderr themselves.
    TestProcessResult result = runTestProcess(builtBinaryPath("tavrel-tool"), arguments);
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(result.crashed);
    return result;
}

ZTRef<ZTFormatDescriptionMgr> load(const QString &path)
{
    // The path is passed as UTF-8. The manager is held in a ZTRef created with adopt, and each
    // test reaches it only through that ZTRef.
    return ZTRef<ZTFormatDescriptionMgr>::adopt(ZTFormatDescriptionMgr::loadFromFile(path.toUtf8().constData()));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // Gives an empty array when the file cannot be opened, so a missing file reads the same as an
    // empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // An ASSERT failure here returns only from this helper; the calling test continues, and its
    // own checks then fail.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The shipped presets, built by the test itself.
class ShippedCatalogue : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_path = m_folder.filePath("format.fcfg");
        // Every test gets a fresh build. A successful build must also print nothing on stderr.
        const TestProcessResult result = runTool({"fcfg", "build", sourcePath(ShippedSource), m_path});
        ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
        EXPECT_TRUE(result.standardError.isEmpty()) << result.standardError.toStdString();
        m_catalogue = load(m_path);
    }

    // Declared first, so it is created before the others and destroyed after m_catalogue has been
    // released.
    QTemporaryDir m_folder;
    QString m_path;
    ZTRef<ZTFormatDescriptionMgr> m_catalogue;
};

// Every size of a preset's first video description.
std::vector<std::pair<int64_t, int64_t>> sizesOf(const ZTVideoDescription *video)
{
    std::vector<std::pair<int64_t, int64_t>> sizes;
    for (int i = 0; i < video->resolutionOptionCount(); ++i)
        sizes.push_back({video->resolutionOptionAt(i)->valueAt(0), video->resolutionOptionAt(i)->valueAt(1)});
    return sizes;
}

int countEntries(const QJsonObject &entry, const QString &prefix)
{
    // Counts the node itself and then every descendant. The prefix "ZTFormatDescription_" does not
    // match "ZTFormatDescriptionMgr_0", because "Mgr" comes where the underscore is expected.
    int count = entry.value("name").toString().startsWith(prefix) ? 1 : 0;
    for (const QJsonValue &child : entry.value("children").toArray())
        count += countEntries(child.toObject(), prefix);
    return count;
}
}

TEST_F(ShippedCatalogue, HoldsTheConvertMenuInItsOrder)
{
    const std::vector<ConvertMenuCategory> &menu = convertMenu();
    const ZTFormatDecriptionCategory *root = m_catalogue->rootCategory();
    // Formats sit only in the root's six subcategories, and the total must equal the 79 menu
    // items.
    ASSERT_EQ(root->subcategoryCount(), static_cast<int>(menu.size()));
    EXPECT_EQ(root->formatCount(), 0) << "presets under the root are out of the menu's reach";
    int total = 0;
    for (size_t c = 0; c < menu.size(); ++c) {
        // category(c) is compared here with the c-th menu category, so it is taken as the root's
        // subcategory at position c.
        const ZTFormatDecriptionCategory *category = m_catalogue->category(static_cast<int>(c));
        SCOPED_TRACE(menu[c].title);
        EXPECT_STREQ(category->name(), menu[c].title);
        EXPECT_EQ(category->subcategoryCount(), 0);
        ASSERT_EQ(category->formatCount(), static_cast<int>(menu[c].items.size()));
        for (size_t f = 0; f < menu[c].items.size(); ++f)
            EXPECT_STREQ(category->formatAt(static_cast<int>(f))->name(), menu[c].items[f]);
        total += category->formatCount();
    }
    EXPECT_EQ(total, 79);
}

TEST_F(ShippedCatalogue, GeneralPresetsUseTheContainersAndCodecsTheirNamesSay)
{
    struct General {
        const char *name;
        int formatID;
        const char *extension;
        int videoCodec; // 0: audio only
        int audioCodec;
    };
    // Rows follow the order of the General menu, because row f is looked up with
    // formatDescription(0, f).
    const General expected[] = {
        {"MP4", 0, "mp4", 101, 1},   {"MP4-HEVC", 0, "mp4", 102, 1}, {"WEBM", 3, "webm", 103, 15},
        {"M4V", 108, "m4v", 101, 1}, {"MKV", 4, "mkv", 101, 1},      {"MOV", 2, "mov", 101, 1},
        {"AVI", 5, "avi", 105, 2},   {"MP3", 1, "mp3", 0, 2},        {"M4A", 109, "m4a", 0, 1},
    };
    for (int f = 0; f < static_cast<int>(std::size(expected)); ++f) {
        const General &preset = expected[f];
        SCOPED_TRACE(preset.name);
        const ZTFormatDescription *format = m_catalogue->formatDescription(0, f);
        ASSERT_NE(format, nullptr);
        EXPECT_STREQ(format->name(), preset.name);
        EXPECT_EQ(format->formatID(), preset.formatID);
        EXPECT_STREQ(format->extension(), preset.extension);
        ASSERT_NE(format->audioDescription(), nullptr);
        EXPECT_EQ(format->audioDescription()->codec(), preset.audioCodec);
        const ZTVideoDescription *video = format->videoDescription();
        // Every preset has an audio description; the rows with videoCodec 0 must have no video
        // description at all.
        if (preset.videoCodec == 0) {
            EXPECT_EQ(video, nullptr);
            continue;
        }
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->codec(), preset.videoCodec);
        // General presets offer every size the codec knows, "Auto" selected.
        ZTRef<ZTCodecMeta> meta = ZTRef<ZTCodecMeta>::adopt(createCodecMeta(preset.videoCodec));
        // The offered sizes must match the codec's own list in count and order, compared by
        // description text.
        ASSERT_EQ(video->resolutionOptionCount(), meta->resolutionCount());
        for (int i = 0; i < meta->resolutionCount(); ++i)
            EXPECT_STREQ(video->resolutionOptionAt(i)->description(), meta->resolutionAt(i)->description());
        EXPECT_EQ(video->width(), 0);
        EXPECT_EQ(video->height(), 0);
    }
}

TEST_F(ShippedCatalogue, DevicePresetsAreH264AacMp4WithEvenSizesAutoFirst)
{
    // Starts at 1 because category 0 holds the General presets checked above; the remaining
    // categories are the device presets.
    for (int c = 1; c < m_catalogue->rootCategory()->subcategoryCount(); ++c) {
        const ZTFormatDecriptionCategory *category = m_catalogue->category(c);
        for (int f = 0; f < category->formatCount(); ++f) {
            const ZTFormatDescription *format = category->formatAt(f);
            SCOPED_TRACE(format->name());
            EXPECT_STREQ(format->extension(), "mp4");
            const ZTVideoDescription *video = format->videoDescription();
            const ZTAudioDescription *audio = format->audioDescription();
            ASSERT_NE(video, nullptr);
            ASSERT_NE(audio, nullptr);
            EXPECT_EQ(video->codec(), 101);
            EXPECT_EQ(audio->codec(), 1);

            const auto sizes = sizesOf(video);
            ASSERT_GE(sizes.size(), 3u) << "Auto and at least two sizes suited to the device";
            EXPECT_EQ(sizes[0], std::make_pair(int64_t(0), int64_t(0)));
            EXPECT_STREQ(video->resolutionOptionAt(0)->description(), "Auto");
            bool tallerThan1080 = false;
            bool offers2160 = false;
            for (size_t i = 1; i < sizes.size(); ++i) {
                const auto [width, height] = sizes[i];
                const QString text = QString::fromUtf8(video->resolutionOptionAt(static_cast<int>(i))->description());
                // Sizes must be positive and even, and each description must begin with its
                // numbers, e.g. 1280x720 as "1280x720(16:9 720p)".
                EXPECT_TRUE(width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0) << text.toStdString();
                EXPECT_TRUE(text.startsWith(QStringLiteral("%1x%2").arg(width).arg(height))) << text.toStdString();
                // 3840x2160 is kept out of tallerThan1080. With Auto, 1280x720 and 1920x1080 both
                // flags stay false and the check passes; adding only 3840x2160 sets offers2160
                // alone and the check fails.
                if (width == 3840 && height == 2160)
                    offers2160 = true;
                else if (height > 1080)
                    tallerThan1080 = true;
            }
            EXPECT_EQ(offers2160, tallerThan1080) << "2160p exactly for screens above 1080 lines";
        }
    }
}

TEST_F(ShippedCatalogue, EveryPresetLeavesRatesToTheSourceExceptTheAudioBitRate)
{
    for (int c = 0; c < m_catalogue->rootCategory()->subcategoryCount(); ++c) {
        const ZTFormatDecriptionCategory *category = m_catalogue->category(c);
        for (int f = 0; f < category->formatCount(); ++f) {
            const ZTFormatDescription *format = category->formatAt(f);
            SCOPED_TRACE(format->name());
            if (const ZTVideoDescription *video = format->videoDescription()) {
                ASSERT_GE(video->bitRateOptionCount(), 1);
                ASSERT_GE(video->frameRateOptionCount(), 1);
                // A zero rate or time base leaves the value to the source; at least one option
                // must still be offered.
                EXPECT_EQ(video->bitRate(), 0);
                EXPECT_EQ(video->timeBaseNum(), 0);
                EXPECT_EQ(video->timeBaseDen(), 0);
            }
            const ZTAudioDescription *audio = format->audioDescription();
            ASSERT_GE(audio->sampleRateOptionCount(), 1);
            ASSERT_GE(audio->bitRateOptionCount(), 1);
            EXPECT_EQ(audio->sampleRate(), 0);
            // Vorbis in webm is encoded at the encoder's own rate whatever is stored.
            const int64_t expected = audio->codec() == 1 ? 128000 : audio->codec() == 2 ? 192000 : 0;
            EXPECT_EQ(audio->bitRate(), expected);
        }
    }
}

TEST_F(ShippedCatalogue, TheBuildShipsTheSameFileBesideThePlayer)
{
    const QByteArray shipped = fileBytes(builtBinaryPath("format.fcfg"));
    ASSERT_FALSE(shipped.isEmpty()) << "format.fcfg missing beside the executables";
    // The file beside the executables must be byte-identical to a fresh build of the source, so an
    // out-of-date copy fails.
    EXPECT_TRUE(shipped == fileBytes(m_path)) << "the shipped catalogue is not the one built from " << ShippedSource;
}

TEST_F(ShippedCatalogue, DumpShowsTheWholeTree)
{
    const TestProcessResult result = runTool({"fcfg", "dump", m_path});
    ASSERT_EQ(result.exitCode, 0);
    const QJsonObject root = QJsonDocument::fromJson(result.standardOutput).object();
    ASSERT_EQ(root.value("children").toArray().size(), 1);
    // The dump's root has a single child, the manager, under the name shown here.
    EXPECT_EQ(root.value("children").toArray().at(0).toObject().value("name").toString(), "ZTFormatDescriptionMgr_0");

    int videos = 0;
    int resolutions = 0;
    // Video descriptions and their size options are counted from the loaded catalogue, so the
    // dump's counts are checked against it.
    for (int c = 0; c < m_catalogue->rootCategory()->subcategoryCount(); ++c) {
        const ZTFormatDecriptionCategory *category = m_catalogue->category(c);
        for (int f = 0; f < category->formatCount(); ++f) {
            if (const ZTVideoDescription *video = category->formatAt(f)->videoDescription()) {
                ++videos;
                resolutions += video->resolutionOptionCount();
            }
        }
    }
    // Seven categories: the root plus the six menu categories. There are 79 formats and 79 audio
    // descriptions, one of each per preset.
    EXPECT_EQ(countEntries(root, "ZTFormatDecriptionCategory_"), 7);
    EXPECT_EQ(countEntries(root, "ZTFormatDescription_"), 79);
    EXPECT_EQ(countEntries(root, "ZTAudioDescription_"), 79);
    EXPECT_EQ(countEntries(root, "ZTVideoDescription_"), videos);
    EXPECT_EQ(countEntries(root, "ZTResolutionDescription_"), resolutions);
    EXPECT_EQ(countEntries(root, "ZTImageResourceMgr_"), 0);
}

namespace {
// A small valid source; each error case changes one piece of it.
const char ValidSource[] = R"json({
  "video": {"h264": {"codec": 101, "bitRates": [[0, "Auto"]], "frameRates": [[0, 0, "Auto"]]}},
  "audio": {"aac": {"codec": 1, "sampleRates": [[0, "Auto"]], "bitRates": [[128000, "128 kbps"]],
                    "channels": [[0, "Auto"]]}},
  "categories": [{"name": "General", "formats": [
    {"name": "MP4", "formatID": 0, "video": "h264", "audio": "aac",
     "resolutions": ["Auto", "1280x720(16:9 720p)"]},
    {"name": "MP3", "formatID": 1, "audio": "aac"}]}]
}
)json";

// One edit to ValidSource (replace becomes with) and the text expected in the error message.
struct SourceFault {
    const char *what;
    const char *replace;
    const char *with;
    const char *message; // expected right after "tavrel-tool fcfg build: <source>"
};

// The messages name the place as a path into the JSON. The syntax error points to ":5:" because
// "categories" begins on the fifth line of ValidSource. The comma in "\"codec\": 1," keeps the
// match away from "\"codec\": 101" in the video entry.
const SourceFault sourceFaults[] = {
    {"syntax error", "\"categories\": [", "\"categories\" [", ":5:"},
    {"missing categories", "\"categories\"", "\"groups\"", ": top level: missing key \"categories\""},
    {"missing formatID", "\"formatID\": 0, ", "", ": categories[0].formats[0]: missing key \"formatID\""},
    {"misspelt key", "\"formatID\": 1,", "\"formatID\": 1, \"extension\": \"mp3\",",
     ": categories[0].formats[1].extension: unknown key"},
    {"text for a number", "\"formatID\": 0", "\"formatID\": \"0\"",
     ": categories[0].formats[0].formatID: expected a whole number"},
    {"unknown container", "\"formatID\": 0", "\"formatID\": 77",
     ": categories[0].formats[0].formatID: unknown container id 77"},
    {"unknown video codec", "\"codec\": 101", "\"codec\": 150", ": video.h264.codec: unknown codec number 150"},
    {"video codec as audio", "\"codec\": 1,", "\"codec\": 101,", ": audio.aac.codec: unknown codec number 101"},
    {"unknown encoding", "\"video\": \"h264\"", "\"video\": \"h246\"",
     ": categories[0].formats[0].video: unknown encoding \"h246\""},
    {"odd size", "\"1280x720(16:9 720p)\"", "\"1281x720\"",
     ": categories[0].formats[0].resolutions[1]: odd size 1281x720"},
    {"size without numbers", "\"1280x720(16:9 720p)\"", "\"HD\"",
     ": categories[0].formats[0].resolutions[1]: expected \"Auto\""},
    {"negative bit rate", "[[128000,", "[[-128000,", ": audio.aac.bitRates[0][0]: expected a whole number"},
    {"short option row", "\"bitRates\": [[0, \"Auto\"]]", "\"bitRates\": [[0]]",
     ": video.h264.bitRates[0]: expected [number, \"text\"]"},
    {"half a frame rate", "[[0, 0, \"Auto\"]]", "[[0, 25, \"25\"]]",
     ": video.h264.frameRates[0]: both numbers must be 0 or neither"},
    {"sizes without video", "\"video\": \"h264\", ", "",
     ": categories[0].formats[0]: \"video\" and \"resolutions\" go together"},
    {"empty option list", "\"channels\": [[0, \"Auto\"]]", "\"channels\": []",
     ": audio.aac.channels: expected a non-empty array"},
    {"name too long", "\"MP3\"",
     "\"MP3 ____________________________________________________________________________________________________________________________\"",
     ": categories[0].formats[1].name: text longer than 127 bytes"},
};
}

TEST(FcfgBuild, SourceFaultsAreReportedByPlaceAndWriteNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString source = folder.filePath("source.json");
    const QString out = folder.filePath("out.fcfg");

    // The unchanged source must build and load, with its second General format present; the output
    // is then removed so that each fault case can check that none is created.
    writeFile(source, ValidSource);
    const TestProcessResult valid = runTool({"fcfg", "build", source, out});
    ASSERT_EQ(valid.exitCode, 0) << valid.standardError.toStdString();
    ASSERT_NE(load(out)->formatDescription(0, 1), nullptr);
    QFile::remove(out);

    for (const SourceFault &fault : sourceFaults) {
        SCOPED_TRACE(fault.what);
        QByteArray text(ValidSource);
        // The replace text must occur exactly once, so each case changes one known place and no
        // other.
        ASSERT_EQ(text.count(fault.replace), 1) << "the case must change exactly one place";
        text.replace(fault.replace, fault.with);
        writeFile(source, text);
        const TestProcessResult result = runTool({"fcfg", "build", source, out});
        EXPECT_EQ(result.exitCode, 1);
        // The message starts with the tool prefix and the source path, followed directly by the
        // expected place and reason.
        EXPECT_TRUE(result.standardError.startsWith("tavrel-tool fcfg build: " + source.toUtf8() + fault.message))
            << result.standardError.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST(FcfgBuild, AFailedBuildKeepsThePreviousOutputAndAMissingSourceIsReported)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString out = folder.filePath("out.fcfg");
    writeFile(out, "previous");

    // An empty categories array is rejected, and the output file written just before must keep its
    // bytes.
    writeFile(folder.filePath("broken.json"), "{\"categories\": []}");
    TestProcessResult result = runTool({"fcfg", "build", folder.filePath("broken.json"), out});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.contains("categories: expected a non-empty array"))
        << result.standardError.toStdString();
    EXPECT_EQ(fileBytes(out), QByteArray("previous"));

    result = runTool({"fcfg", "build", folder.filePath("absent.json"), out});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.contains(folder.filePath("absent.json").toUtf8()))
        << result.standardError.toStdString();
    EXPECT_EQ(fileBytes(out), QByteArray("previous"));

    // Without OUT the command is a usage error, with status 2 rather than the 1 given for a bad
    // source.
    result = runTool({"fcfg", "build", folder.filePath("broken.json")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.standardError.contains("usage: tavrel-tool fcfg build SOURCE OUT"));
}
