/*
 * Tests for the format catalogue. A manager owns a root category; categories nest and hold format
 * presets; each preset holds video and audio descriptions; and the manager also carries a list of
 * image resources. The helpers build catalogues in memory, write them to a storage container file
 * in a temporary folder and load them back. The tests then check the loaded tree, which presets
 * the (category, format) lookups reach, the shape of the stored entries, byte-for-byte rewrites,
 * the defaults for missing members and bad files, the extension table, and the zero padding of
 * fixed-size text fields.
 */
#include "StorageTestSupport.h"
#include "ZTAudioDescription.h"
#include "ZTBitRateDescription.h"
#include "ZTFormatDecriptionCategory.h"
#include "ZTFormatDescription.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTImageInfo.h"
#include "ZTImageResourceItem.h"
#include "ZTImageResourceMgr.h"
#include "ZTImageResourceStorage.h"
#include "ZTResolutionDescription.h"
#include "ZTVideoDescription.h"

#include <QTemporaryDir>

namespace {
// Builds one preset whose faceID is formatID + 1000, which the load test relies on when checking
// it. A codec of 0 adds no description of that kind. A video description gets an Auto row and a
// 1280x720 row, so with index 0 its width reads 0.
ZTFormatDescription *makeFormat(const char *name, int formatID, int videoCodec, int audioCodec)
{
    auto *format = new ZTFormatDescription;
    format->setName(name);
    format->setFormatID(formatID);
    format->setFaceID(formatID + 1000);
    if (videoCodec) {
        auto *video = new ZTVideoDescription;
        video->setCodec(videoCodec);
        video->appendResolutionOption(new ZTResolutionDescription(0, 0, "Auto"));
        video->appendResolutionOption(new ZTResolutionDescription(1280, 720, "1280x720(16:9 720p)"));
        format->appendVideoDescription(video);
    }
    if (audioCodec) {
        auto *audio = new ZTAudioDescription;
        audio->setCodec(audioCodec);
        format->appendAudioDescription(audio);
    }
    return format;
}

// Every category gets the same description text and faceID 7, so the load test can check these
// members on any category it picks.
ZTFormatDecriptionCategory *makeCategory(const char *name)
{
    auto *category = new ZTFormatDecriptionCategory;
    category->setName(name);
    category->setDescription("not shown");
    category->setFaceID(7);
    return category;
}

// A catalogue with everything the reader must cope with: image resources, a
// preset directly under the root, two offered categories (one with a
// category nested below it), presets with both streams, audio only, video
// only, two video descriptions and an unknown container id.
ZTFormatDescriptionMgr *makeCatalogue()
{
    // One image item with resID 42 and data format 3 holds two images whose numbers come from
    // their size: 16 gives length 64 and offset 1600, and 32 gives length 128 and offset 3200.
    ZTRef<ZTImageResourceStorage> imageStorage = ZTRef<ZTImageResourceStorage>::adopt(new ZTImageResourceStorage);
    ZTRef<ZTImageResourceMgr> images = ZTRef<ZTImageResourceMgr>::adopt(new ZTImageResourceMgr(imageStorage.get()));
    auto *item = new ZTImageResourceItem;
    item->setResID(42);
    item->setDataFormat(3);
    for (int size : {16, 32}) {
        auto *image = new ZTImageInfo;
        image->setState(1);
        image->setWidth(size);
        image->setHeight(size);
        image->setLengthOfStorage(size * 4);
        image->setOffsetInStorage(size * 100);
        item->appendImage(image);
    }
    images->appendItem(item);

    // The manager is built on the image manager, and its root already exists. The root gets one
    // preset of its own, which lookups by (category, format) do not reach.
    auto *catalogue = new ZTFormatDescriptionMgr(images.get());
    ZTFormatDecriptionCategory *root = catalogue->rootCategory();
    root->setName("root");
    root->appendFormat(makeFormat("Loose", 0, 101, 1));

    ZTFormatDecriptionCategory *general = makeCategory("General");
    general->appendFormat(makeFormat("MP4", 0, 101, 1));
    general->appendFormat(makeFormat("MP3", 1, 0, 2));
    general->appendFormat(makeFormat("Silent WEBM", 3, 103, 0));
    // This preset has container id 77, which lies outside the extension table, and a second video
    // description appended after the first. So videoDescription() must give the first and
    // videoDescriptionAt(1) the second.
    ZTFormatDescription *twoVideos = makeFormat("Two videos", 77, 102, 1);
    auto *second = new ZTVideoDescription;
    second->setCodec(105);
    twoVideos->appendVideoDescription(second);
    general->appendFormat(twoVideos);
    root->appendSubcategory(general);

    ZTFormatDecriptionCategory *devices = makeCategory("Devices");
    devices->appendFormat(makeFormat("Phone", 0, 101, 1));
    // Deep sits one level below Devices, deeper than the lookups reach, so its preset Hidden is
    // found only by walking the tree.
    ZTFormatDecriptionCategory *deep = makeCategory("Deep");
    deep->appendFormat(makeFormat("Hidden", 4, 101, 1));
    devices->appendSubcategory(deep);
    root->appendSubcategory(devices);
    return catalogue;
}

void writeCatalogue(ZTFormatDescriptionMgr *catalogue, const QString &path)
{
    // The manager writes itself at index 0, which names its entry ZTFormatDescriptionMgr_0 as seen
    // in the shape test.
    writeContainerFile(path, [catalogue](ZTStorage *storage) { catalogue->writeToStorage(storage, 0); });
}

ZTRef<ZTFormatDescriptionMgr> load(const QString &path)
{
    // The path is passed as UTF-8, and adopt takes over the reference that the loader returns. The
    // empty-tree test shows that a manager comes back even for missing or unreadable files.
    return ZTRef<ZTFormatDescriptionMgr>::adopt(ZTFormatDescriptionMgr::loadFromFile(path.toUtf8().constData()));
}

class ZTFormatCatalogue : public testing::Test {
protected:
    // Each test gets its own temporary folder; if the folder cannot be created, the test stops
    // before any file is written.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString path(const char *name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
};
}

TEST_F(ZTFormatCatalogue, WrittenTreeLoadsBackWithItsPresets)
{
    ZTRef<ZTFormatDescriptionMgr> original = ZTRef<ZTFormatDescriptionMgr>::adopt(makeCatalogue());
    writeCatalogue(original.get(), path("catalogue.fcfg"));
    ZTRef<ZTFormatDescriptionMgr> loaded = load(path("catalogue.fcfg"));

    // Category 0 is the root's first subcategory, not the root itself, and its parent pointer is
    // set again to the loaded root.
    const ZTFormatDecriptionCategory *general = loaded->category(0);
    ASSERT_NE(general, nullptr);
    EXPECT_STREQ(general->name(), "General");
    EXPECT_STREQ(general->description(), "not shown");
    EXPECT_EQ(general->faceID(), 7);
    EXPECT_EQ(general->parent(), loaded->rootCategory());
    ASSERT_EQ(general->formatCount(), 4);

    struct Expected {
        int format;
        const char *name;
        int formatID;
        const char *extension;
        int videoCodec; // 0: no video description
        int audioCodec; // 0: no audio description
    };
    // ids 0, 1 and 3 give mp4, mp3 and webm, and 77 lies outside the table, so it falls back to
    // mp4.
    const Expected presets[] = {
        {0, "MP4", 0, "mp4", 101, 1},
        {1, "MP3", 1, "mp3", 0, 2},
        {2, "Silent WEBM", 3, "webm", 103, 0},
        {3, "Two videos", 77, "mp4", 102, 1},
    };
    for (const Expected &expected : presets) {
        SCOPED_TRACE(expected.name);
        const ZTFormatDescription *format = loaded->formatDescription(0, expected.format);
        ASSERT_NE(format, nullptr);
        EXPECT_STREQ(format->name(), expected.name);
        EXPECT_EQ(format->formatID(), expected.formatID);
        EXPECT_EQ(format->faceID(), expected.formatID + 1000);
        EXPECT_STREQ(format->extension(), expected.extension);
        // A preset without a description of one kind reads as codec 0 here, matching the 0 entries
        // in the table above.
        EXPECT_EQ(format->videoDescription() ? format->videoDescription()->codec() : 0, expected.videoCodec);
        EXPECT_EQ(format->audioDescription() ? format->audioDescription()->codec() : 0, expected.audioCodec);
    }
    const ZTFormatDescription *twoVideos = loaded->formatDescription(0, 3);
    ASSERT_EQ(twoVideos->videoDescriptionCount(), 2);
    EXPECT_EQ(twoVideos->videoDescriptionAt(1)->codec(), 105);
    const ZTVideoDescription *video = twoVideos->videoDescription();
    ASSERT_EQ(video->resolutionOptionCount(), 2);
    EXPECT_STREQ(video->resolutionOptionAt(1)->description(), "1280x720(16:9 720p)");
    EXPECT_EQ(video->width(), 0) << "entry 0 (Auto) is the selected size";

    ASSERT_EQ(loaded->imageResources()->itemCount(), 1);
    const ZTImageResourceItem *item = loaded->imageResources()->itemAt(0);
    EXPECT_EQ(item->resID(), 42);
    EXPECT_EQ(item->dataFormat(), 3);
    ASSERT_EQ(item->imageCount(), 2);
    // The second image, size 32, is checked against the numbers makeCatalogue derived: 32*4 = 128
    // and 32*100 = 3200.
    const ZTImageInfo *image = item->imageAt(1);
    EXPECT_EQ(image->state(), 1);
    EXPECT_EQ(image->width(), 32);
    EXPECT_EQ(image->height(), 32);
    EXPECT_EQ(image->lengthOfStorage(), 128);
    EXPECT_EQ(image->offsetInStorage(), 3200);
}

TEST_F(ZTFormatCatalogue, LookupsReachOnlyTheRootsCategoriesAndTheirOwnPresets)
{
    ZTRef<ZTFormatDescriptionMgr> original = ZTRef<ZTFormatDescriptionMgr>::adopt(makeCatalogue());
    writeCatalogue(original.get(), path("catalogue.fcfg"));
    ZTRef<ZTFormatDescriptionMgr> loaded = load(path("catalogue.fcfg"));

    struct Lookup {
        int category;
        int format;
        const char *name; // nullptr: no preset there
    };
    // The first index counts the root's subcategories, General and Devices, and the second counts
    // the presets of that category only. So (0, 4) is past General's four presets, (1, 1) is past
    // Devices' single preset, (2, 0) is past the two categories, and any negative or very large
    // index finds nothing.
    const Lookup lookups[] = {
        {0, 0, "MP4"},   {0, 3, "Two videos"}, {1, 0, "Phone"},  {0, 4, nullptr},   {0, -1, nullptr},
        {1, 1, nullptr}, {2, 0, nullptr},      {-1, 0, nullptr}, {-1, -1, nullptr}, {1000000, 0, nullptr},
    };
    for (const Lookup &lookup : lookups) {
        SCOPED_TRACE(testing::Message() << "(" << lookup.category << ", " << lookup.format << ")");
        const ZTFormatDescription *format = loaded->formatDescription(lookup.category, lookup.format);
        if (lookup.name) {
            ASSERT_NE(format, nullptr);
            EXPECT_STREQ(format->name(), lookup.name);
        } else {
            EXPECT_EQ(format, nullptr);
        }
    }
    EXPECT_EQ(loaded->category(2), nullptr);
    EXPECT_EQ(loaded->category(-1), nullptr);

    // Loaded, but out of reach of (category, format) lookups.
    const ZTFormatDecriptionCategory *root = loaded->rootCategory();
    // The root's own preset and the nested Deep category are loaded with the rest and can be
    // reached through formatAt and subcategoryAt, which also return null for indices outside their
    // lists.
    ASSERT_EQ(root->formatCount(), 1);
    EXPECT_STREQ(root->formatAt(0)->name(), "Loose");
    const ZTFormatDecriptionCategory *deep = loaded->category(1)->subcategoryAt(0);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->parent(), loaded->category(1));
    ASSERT_NE(deep->formatAt(0), nullptr);
    EXPECT_STREQ(deep->formatAt(0)->name(), "Hidden");
    EXPECT_EQ(loaded->category(1)->subcategoryAt(-1), nullptr);
    EXPECT_EQ(deep->formatAt(1), nullptr);
}

TEST_F(ZTFormatCatalogue, MembersAreStoredInTheirFixedOrder)
{
    // A manager built with no image manager, to show which entries a minimal tree writes.
    ZTRef<ZTFormatDescriptionMgr> catalogue = ZTRef<ZTFormatDescriptionMgr>::adopt(new ZTFormatDescriptionMgr(nullptr));
    ZTFormatDecriptionCategory *category = makeCategory("C");
    category->appendSubcategory(makeCategory("Sub"));
    ZTFormatDescription *format = new ZTFormatDescription;
    format->appendAudioDescription(new ZTAudioDescription);
    format->appendVideoDescription(new ZTVideoDescription);
    category->appendFormat(format);
    catalogue->rootCategory()->appendSubcategory(category);

    ZTRef<ZTStorage> storage = openStorage(new ZTStorageMemoryIO);
    catalogue->writeToStorage(storage.get(), 0);
    // Every category stores the same three members, and each preset stores four members and then
    // its audio and video descriptions; descriptions with no option rows store only the members
    // listed. Each child is named by its kind with an index suffix, and the root category is
    // written as the manager's first child.
    const std::string members = "m_faceID,m_name,m_description";
    EXPECT_EQ(treeShape(storage->rootEntry()),
              "root[ZTFormatDescriptionMgr_0[ZTFormatDecriptionCategory_0[" + members + ",ZTFormatDecriptionCategory_0["
                  + members + ",ZTFormatDecriptionCategory_0[" + members
                  + "],ZTFormatDescription_0[m_faceID,m_formatID,m_name,m_description,"
                    "ZTAudioDescription_0[m_codecID],"
                    "ZTVideoDescription_0[m_codecID,m_sampleAspectRatioNum,m_sampleAspectRatioDen]]]]]]")
        << "no image resources: the optional entry is left out";

    // The image manager writes its own tree: an item stores resID and data format before its
    // images, and each image stores five members.
    ZTRef<ZTImageResourceMgr> images = ZTRef<ZTImageResourceMgr>::adopt(new ZTImageResourceMgr(nullptr));
    auto *item = new ZTImageResourceItem;
    item->appendImage(new ZTImageInfo);
    images->appendItem(item);
    ZTRef<ZTStorage> imageStorage = openStorage(new ZTStorageMemoryIO);
    images->writeToStorage(imageStorage.get(), 0);
    EXPECT_EQ(treeShape(imageStorage->rootEntry()),
              "root[ZTImageResourceMgr_0[ZTImageResourceItem_0[m_resID,m_dataFormat,"
              "ZTImageInfo_0[m_state,m_width,m_height,m_lengthOfStorage,m_offsetInStorage]]]]");
}

TEST_F(ZTFormatCatalogue, RewritingALoadedCatalogueGivesTheSameBytes)
{
    ZTRef<ZTFormatDescriptionMgr> original = ZTRef<ZTFormatDescriptionMgr>::adopt(makeCatalogue());
    writeCatalogue(original.get(), path("first.fcfg"));
    ZTRef<ZTFormatDescriptionMgr> loaded = load(path("first.fcfg"));
    // Writing the loaded catalogue again must give the same bytes, so reading keeps every stored
    // member and writing adds nothing that varies.
    writeCatalogue(loaded.get(), path("second.fcfg"));

    const std::string first = readFileBytes(path("first.fcfg"));
    // The size check stops two empty files from passing as equal.
    EXPECT_GT(first.size(), 20u);
    EXPECT_TRUE(first == readFileBytes(path("second.fcfg")));
}

TEST_F(ZTFormatCatalogue, MissingOrUnreadableFilesGiveAnEmptyTree)
{
    // Four bad inputs are tried: a file that does not exist, an empty file, text that is not a
    // container, and a valid container whose only entry is not the manager's.
    writeFileBytes(path("empty.fcfg"), "");
    writeFileBytes(path("garbage.fcfg"), "this is not a storage container at all");
    // A valid container without the manager's entry.
    writeContainerFile(path("other.fcfg"), [](ZTStorage *storage) {
        storage->beginEntry("SomethingElse_0");
        storage->writeInt("x", 1);
        storage->leaveEntry();
    });
    for (const char *name : {"missing.fcfg", "empty.fcfg", "garbage.fcfg", "other.fcfg"}) {
        SCOPED_TRACE(name);
        ZTRef<ZTFormatDescriptionMgr> loaded = load(path(name));
        // In each case load still returns a manager, with an empty root, no reachable category or
        // preset, and an image manager with no items.
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->rootCategory()->subcategoryCount(), 0);
        EXPECT_EQ(loaded->rootCategory()->formatCount(), 0);
        EXPECT_EQ(loaded->category(0), nullptr);
        EXPECT_EQ(loaded->formatDescription(0, 0), nullptr);
        EXPECT_EQ(loaded->imageResources()->itemCount(), 0);
    }
}

TEST_F(ZTFormatCatalogue, MissingMembersReadAsMinusOneAndEmptyText)
{
    // Entries without their members, as an older or hand-made file may have.
    writeContainerFile(path("bare.fcfg"), [](ZTStorage *storage) {
        storage->beginEntry("ZTFormatDescriptionMgr_0");
        storage->beginEntry("ZTFormatDecriptionCategory_0");
        storage->beginEntry("ZTFormatDecriptionCategory_0");
        storage->beginEntry("ZTFormatDescription_0");
        storage->beginEntry("ZTVideoDescription_0");
        storage->leaveEntry();
        storage->leaveEntry();
        storage->leaveEntry();
        storage->leaveEntry();
        storage->leaveEntry();
    });
    ZTRef<ZTFormatDescriptionMgr> loaded = load(path("bare.fcfg"));
    // The outer category entry is read as the root and the inner one as category 0, even though
    // neither has any members.
    const ZTFormatDecriptionCategory *category = loaded->category(0);
    ASSERT_NE(category, nullptr);
    // Integer members missing from an entry read as -1, and missing text members read as empty.
    EXPECT_EQ(category->faceID(), -1);
    EXPECT_STREQ(category->name(), "");
    EXPECT_STREQ(category->description(), "");
    const ZTFormatDescription *format = loaded->formatDescription(0, 0);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->faceID(), -1);
    EXPECT_EQ(format->formatID(), -1);
    // formatID -1 lies outside the container table, so the extension falls back to mp4.
    EXPECT_STREQ(format->extension(), "mp4");
    EXPECT_STREQ(format->name(), "");
    // There is no audio entry, so there is no audio description, while the video entry with no
    // members still gives a description.
    EXPECT_EQ(format->audioDescription(), nullptr);
    ASSERT_NE(format->videoDescription(), nullptr);
    EXPECT_EQ(format->videoDescription()->codec(), -1);
    EXPECT_EQ(format->videoDescription()->width(), ZTVideoDescription::WidthFromOptions)
        << "a description without size options keeps the default marker";
}

TEST(ZTFormatDescriptionExtension, FollowsTheContainerTable)
{
    // Known ids run from 0 to 12 and from 101 to 113, and 8 and 12 share mpg. Every id outside
    // those ranges, negatives included, gives mp4.
    const std::pair<int, const char *> table[] = {
        {0, "mp4"},
        {1, "mp3"},
        {2, "mov"},
        {3, "webm"},
        {4, "mkv"},
        {5, "avi"},
        {6, "ts"},
        {7, "wmv"},
        {8, "mpg"},
        {9, "3gp"},
        {10, "dpg"},
        {11, "flv"},
        {12, "mpg"},
        {101, "aac"},
        {102, "wma"},
        {103, "ogg"},
        {104, "aiff"},
        {105, "wav"},
        {106, "ac3"},
        {107, "dv"},
        {108, "m4v"},
        {109, "m4a"},
        {110, "flac"},
        {111, "amr"},
        {112, "mka"},
        {113, "au"},
        // Outside the table.
        {-1, "mp4"},
        {13, "mp4"},
        {100, "mp4"},
        {114, "mp4"},
        {1000, "mp4"},
    };
    ZTRef<ZTFormatDescription> format = ZTRef<ZTFormatDescription>::adopt(new ZTFormatDescription);
    // One preset is reused for all ids, so each setFormatID must replace the extension that the
    // previous id gave.
    for (const auto &[id, extension] : table) {
        SCOPED_TRACE(id);
        format->setFormatID(id);
        EXPECT_STREQ(format->extension(), extension);
    }
    // isKnownFormatID matches the table's edges: 113 is the last id, and 13 is the first id past
    // the lower range.
    EXPECT_TRUE(ZTFormatDescription::isKnownFormatID(113));
    EXPECT_FALSE(ZTFormatDescription::isKnownFormatID(13));
}

namespace {
// One case: how to write a single object at index 0, which entry and member to read back, the
// member's fixed size in bytes, and the text it should hold.
struct StoredText {
    const char *what;
    std::function<void(ZTStorage *)> write; // writes one object, index 0
    const char *entry;
    const char *member;
    int size;
    const char *text;
};

// A text set after a longer one, and set from the field itself, is stored
// as the text followed by zeros only: built catalogues are byte-for-byte
// reproducible and carry no stale memory.
std::vector<StoredText> storedTexts()
{
    const std::string longer(300, 'x');
    return {
        {"option text",
         [longer](ZTStorage *storage) {
             // 300 characters fill the field first, so any byte the shorter text leaves behind
             // would show up; the last call then hands the object its own buffer.
             ZTRef<ZTBitRateDescription> option =
                 ZTRef<ZTBitRateDescription>::adopt(new ZTBitRateDescription(1, longer.c_str()));
             option->setDescription("2 mbps");
             option->setDescription(option->description());
             option->writeToStorage(storage, 0);
         },
         "ZTBitRateDescription_0", "m_strDescription", 512, "2 mbps"},
        {"preset name",
         [longer](ZTStorage *storage) {
             ZTRef<ZTFormatDescription> format = ZTRef<ZTFormatDescription>::adopt(new ZTFormatDescription);
             // The same steps for a preset name, whose stored field is 128 bytes.
             format->setName(longer.c_str());
             format->setName("MP4");
             format->setName(format->name());
             format->writeToStorage(storage, 0);
         },
         "ZTFormatDescription_0", "m_name", 128, "MP4"},
        {"category description",
         [longer](ZTStorage *storage) {
             ZTRef<ZTFormatDecriptionCategory> category =
                 ZTRef<ZTFormatDecriptionCategory>::adopt(new ZTFormatDecriptionCategory);
             // The same steps for a category description, stored in a 512-byte field.
             category->setDescription(longer.c_str());
             category->setDescription("phones");
             category->setDescription(category->description());
             category->writeToStorage(storage, 0);
         },
         "ZTFormatDecriptionCategory_0", "m_description", 512, "phones"},
    };
}
}

TEST(ZTStoredText, IsTheTextFollowedByZerosOnly)
{
    for (const StoredText &stored : storedTexts()) {
        SCOPED_TRACE(stored.what);
        ZTRef<ZTStorage> storage = readMemory(writtenInMemory(stored.write));
        ASSERT_TRUE(storage->enterEntry(stored.entry));
        // The buffer starts filled with '?', so bytes that the read leaves untouched cannot pass
        // as zeros.
        std::string field(static_cast<size_t>(stored.size), '?');
        storage->readBytes(stored.member, field.data(), stored.size);
        std::string expected(stored.text);
        // The expected bytes are the text padded with NULs to the full field size, and the first
        // 40 bytes read are printed on failure.
        expected.resize(static_cast<size_t>(stored.size), '\0');
        EXPECT_TRUE(field == expected) << field.substr(0, 40);
    }
}
