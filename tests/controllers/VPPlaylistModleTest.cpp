/*
 * Checks that the playlist and recent-list models write their entries to VPSettings on serialize
 * and rebuild them when constructed. Most tests build models inside a scope, serialize them, then
 * inspect the raw QSettings keys and construct a fresh pair that reads them back. Other tests put
 * hand-made values straight into the settings to see how malformed entries, stale indexes and
 * unknown play orders are taken, and how an older per-list store becomes one shared record per
 * file. The last tests drive nextPlayMediaIndex over files deleted from disk, and check the
 * play-order cycle and its meta-enum names.
 */
#include "ModelTestSupport.h"
#include "VPPlaylistModle.h"
#include "VPRecentlyModle.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaEnum>
#include <QSettings>

namespace {

using Names = std::vector<std::string>;

// storedEntry gives the smallest stored form: only the url key, holding a plain local path rather
// than a file URL, so every other member falls back to its default when read.
class VPPlaylistModleTest : public ModelTest {
protected:
    // A stored entry as an earlier run wrote it.
    QJsonObject storedEntry(const QString &name) const { return QJsonObject{{"VideoPlayerKey-url", pathOf(name)}}; }
};

} // namespace

// The writing models live in an inner scope, so they are destroyed before the raw store is read
// and before the second pair of models loads it.
TEST_F(VPPlaylistModleTest, BothListsComeBackFromTheStore)
{
    {
        VPPlaylistModle playlist;
        VPRecentlyModle recent;
        VPMediaInfo *first = listed(playlist, clip("sine440_3s.wav", "first.wav"));
        first->setPosition(1234567);
        first->setEnded(1);
        first->setAudioIndex(1);
        first->setSubtitleIndex(1);
        // The second subtitle path is relative and contains a space; the read-back below expects
        // both strings unchanged.
        first->setSubtitleFiles({pathOf("first.srt"), "./subtitles/other one.ass"});
        first->setDisplayTexts("320 x 240", "25.00", "0.10 Mbit/s", "0.05 MB", "h264\n");
        VPMediaInfo *second = listed(playlist, clip("av_5s.mp4", "second.mp4"));
        // Here -1 must survive in both lists, because the next step adds this same record to the
        // recent list.
        second->setSubtitleIndex(-1);
        playlist.setPlayType(VPPlaylistModle::Random);
        playlist.setCurrentIndex(1);
        recent.addMediaInfo(second);
        // gone.mkv does not exist on disk but is still written and read back. Moving entry 1 to
        // the front gives the order gone.mkv, second.mp4 that is checked after the reload.
        listed(recent, QUrl::fromLocalFile(pathOf("gone.mkv")));
        recent.mediaToFront(1);
        EXPECT_TRUE(playlist.serialize());
        EXPECT_TRUE(recent.serialize());
    }

    // On disk, in the form earlier versions read and write.
    QSettings disk(VPSettings::settings().fileName(), QSettings::IniFormat);
    const QVariantList stored = disk.value("VideoPlayerKey-playlist").toList();
    ASSERT_EQ(stored.size(), 2);
    const QJsonObject entry = stored.at(0).toJsonObject();
    // The expected keys are in QJsonObject's sorted order. No key holds the ended flag or the
    // display texts.
    EXPECT_EQ(entry.keys(), (QStringList{"VideoPlayerKey-aud", "VideoPlayerKey-pos", "VideoPlayerKey-sub",
                                         "VideoPlayerKey-subarr", "VideoPlayerKey-subchoice", "VideoPlayerKey-url"}));
    EXPECT_EQ(entry.value("VideoPlayerKey-url").toString(), pathOf("first.wav"));
    // The position is stored as a JSON double. It reads back as the float 1234567.0 exactly,
    // because it is below 2^24.
    EXPECT_EQ(entry.value("VideoPlayerKey-pos").toDouble(), 1234567.0);
    EXPECT_EQ(entry.value("VideoPlayerKey-aud").toInt(), 1);
    EXPECT_EQ(entry.value("VideoPlayerKey-sub").toInt(), 1);
    EXPECT_EQ(entry.value("VideoPlayerKey-subarr").toArray().size(), 2);
    // Random is written as its enum value 3, the value the meta-enum test below pins.
    EXPECT_EQ(disk.value("VideoPlayerKey-playlist-type").toInt(), 3);
    EXPECT_EQ(disk.value("VideoPlayerKey-playlist-index").toInt(), 1);
    EXPECT_EQ(disk.value("VideoPlayerKey-recentlist").toList().size(), 2);

    VPPlaylistModle playlist;
    VPRecentlyModle recent;
    // Both models read the store in their constructors; nothing is loaded explicitly.
    EXPECT_EQ(fileNames(playlist), (Names{"first.wav", "second.mp4"}));
    EXPECT_EQ(fileNames(recent), (Names{"gone.mkv", "second.mp4"}));
    EXPECT_EQ(playlist.playType(), VPPlaylistModle::Random);
    EXPECT_EQ(playlist.currentIndex(), 1);
    const VPMediaInfo *first = playlist.mediaAtIndex(0);
    EXPECT_EQ(first->url(), QUrl::fromLocalFile(pathOf("first.wav")));
    EXPECT_EQ(first->position(), 1234567.0f);
    EXPECT_EQ(first->audioIndex(), 1);
    EXPECT_EQ(first->subtitleIndex(), 1);
    EXPECT_EQ(first->subtitleFiles(), (QStringList{pathOf("first.srt"), "./subtitles/other one.ass"}));
    // Neither the ended flag nor the display texts are kept.
    EXPECT_EQ(first->ended(), 0);
    EXPECT_TRUE(first->resolution().isEmpty());
    // Loaded records are parented to the model that read them.
    EXPECT_EQ(first->parent(), &playlist);
    EXPECT_EQ(playlist.mediaAtIndex(1)->subtitleIndex(), -1);
    // Recent entry 1 is second.mp4, so the -1 subtitle index is also kept through the recent list.
    EXPECT_EQ(recent.mediaAtIndex(1)->subtitleIndex(), -1);
}

// The entries are written straight into the settings, bypassing serialize, to show what the
// loaders accept.
TEST_F(VPPlaylistModleTest, StoredEntriesAreTakenAsTheyAre)
{
    QJsonObject described = storedEntry("missing.mp4");
    described.insert("VideoPlayerKey-pos", 5e6);
    described.insert("VideoPlayerKey-aud", 2);
    described.insert("VideoPlayerKey-sub", -1);
    described.insert("VideoPlayerKey-subarr", QJsonArray{"/subs/a.srt"});
    // Missing files and missing members are loaded unchecked; a second
    // entry of the same file and elements that are not entries at all are
    // skipped.
    const QVariantList stored = {described, storedEntry("missing.mp4"), storedEntry("bare.mp4"),
                                 QString("not an entry"), 42};
    QVariantList many;
    for (int i = 0; i < 20; ++i)
        many.append(storedEntry(QString("clip%1.mp4").arg(i)));
    // A format value of 2 is what a migrated store writes (see the next test), so these lists are
    // read as written, without the old-form merge.
    VPSettings::settings().setValue("VideoPlayerKey-format", 2);
    VPSettings::settings().setValue("VideoPlayerKey-playlist", stored);
    VPSettings::settings().setValue("VideoPlayerKey-recentlist", many);

    VPPlaylistModle playlist;
    VPRecentlyModle recent;
    // Five stored elements give two entries: the repeated missing.mp4, the string and the number
    // are dropped.
    ASSERT_EQ(fileNames(playlist), (Names{"missing.mp4", "bare.mp4"}));
    const VPMediaInfo *first = playlist.mediaAtIndex(0);
    EXPECT_EQ(first->position(), 5e6f);
    EXPECT_EQ(first->audioIndex(), 2);
    EXPECT_EQ(first->subtitleIndex(), -1);
    EXPECT_EQ(first->subtitleFiles(), QStringList{"/subs/a.srt"});
    const VPMediaInfo *bare = playlist.mediaAtIndex(1);
    EXPECT_EQ(bare->position(), 0.0f);
    // Defaults for absent members: audio -1, subtitle 0, position 0.
    EXPECT_EQ(bare->audioIndex(), -1) << "the file's own track";
    EXPECT_EQ(bare->subtitleIndex(), 0);
    EXPECT_TRUE(bare->subtitleFiles().isEmpty());
    // All 20 recent entries are kept, and the recent list starts at index 0.
    EXPECT_EQ(recent.mediasCount(), 20);
    EXPECT_EQ(recent.currentIndex(), 0);

    // A value that is not a list leaves the list empty.
    VPSettings::settings().setValue("VideoPlayerKey-playlist", 17);
    // A temporary model is enough here, since loading happens in the constructor.
    EXPECT_EQ(VPPlaylistModle().mediasCount(), 0);
}

// Earlier versions kept one record per list, and only the record that
// played moved on. Their store is read once into one record per file,
// which both lists then write.
TEST_F(VPPlaylistModleTest, TheEarlierStoreBecomesOneRecordPerFile)
{
    // The shared file exists on disk. Both lists below name it, each with its own position and
    // subtitles.
    const QString shared = clip("av_5s.mp4", "shared.mp4").toLocalFile();
    auto entry = [](const QString &path, double position, int subtitle, const QStringList &files) {
        return QJsonObject{{"VideoPlayerKey-url", path},
                           {"VideoPlayerKey-pos", position},
                           {"VideoPlayerKey-aud", 0},
                           {"VideoPlayerKey-sub", subtitle},
                           {"VideoPlayerKey-subarr", QJsonArray::fromStringList(files)}};
    };
    // In each case the expected position is the larger of the two stored ones. A tie keeps the
    // playlist's subtitles: 0 vs 42e6 takes the recent record, 90e6 vs 10e6 and 5e6 vs 5e6 take
    // the playlist's.
    const struct {
        const char *what;
        double playlistPosition;
        double recentPosition;
        double expected;
        QStringList expectedSubtitles;
    } cases[] = {
        // Opened by File > Open: the recent record played, the playlist's
        // stayed at 0.
        {"the recent record played", 0, 42e6, 42e6, {"/subs/recent.srt"}},
        // Played from the playlist: the recent record is a copy made when
        // the file was opened.
        {"the playlist record played", 90e6, 10e6, 90e6, {"/subs/playlist.srt"}},
        {"the same place", 5e6, 5e6, 5e6, {"/subs/playlist.srt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QSettings &settings = VPSettings::settings();
        // Clearing also removes the format key, so each case starts from a store in the earlier
        // form.
        settings.clear();
        settings.setValue("VideoPlayerKey-playlist",
                          QVariantList{entry(shared, c.playlistPosition, 0, {"/subs/playlist.srt"}),
                                       entry(pathOf("only in the playlist.mp4"), 3e6, -1, {})});
        // Index 0 points at the shared file, so the playlist's current media must be the merged
        // record.
        settings.setValue("VideoPlayerKey-playlist-index", 0);
        settings.setValue("VideoPlayerKey-recentlist",
                          QVariantList{entry(pathOf("only recent.mp4"), 7e6, 0, {}),
                                       entry(shared, c.recentPosition, 0, {"/subs/recent.srt"})});
        {
            VPPlaylistModle playlist;
            VPRecentlyModle recent;
            VPMediaInfo *record = playlist.mediaAtIndex(0);
            // The same pointer in both lists proves the file has one record, not two copies.
            ASSERT_EQ(recent.mediaAtIndex(1), record);
            EXPECT_EQ(record->position(), static_cast<float>(c.expected));
            EXPECT_EQ(record->subtitleFiles(), c.expectedSubtitles);
            // The old store's track was never chosen: the file's own plays.
            EXPECT_EQ(record->audioIndex(), -1);
            EXPECT_EQ(playlist.mediaAtIndex(1)->position(), 3e6f);
            EXPECT_EQ(recent.mediaAtIndex(0)->position(), 7e6f);
            EXPECT_EQ(playlist.currentMedia(), record);
            // Audio 1 is set after loading, so the read-back can show that the new-form store
            // keeps a chosen track.
            record->setAudioIndex(1);
            playlist.serialize();
            recent.serialize();
        }
        // Written once in the new form, read back as it is.
        EXPECT_EQ(settings.value("VideoPlayerKey-format").toInt(), 2);
        const QVariantList recentStored = settings.value("VideoPlayerKey-recentlist").toList();
        // Both lists write the shared record, so its stored objects are identical.
        EXPECT_EQ(recentStored.at(1).toJsonObject(),
                  settings.value("VideoPlayerKey-playlist").toList().at(0).toJsonObject());
        // The recent list is built first this time. The record is still shared, so the order of
        // construction does not matter.
        VPRecentlyModle recent;
        VPPlaylistModle playlist;
        EXPECT_EQ(playlist.mediaAtIndex(0), recent.mediaAtIndex(1));
        EXPECT_EQ(recent.mediaAtIndex(1)->position(), static_cast<float>(c.expected));
        EXPECT_EQ(recent.mediaAtIndex(1)->audioIndex(), 1);
    }
}

TEST_F(VPPlaylistModleTest, StoredCurrentEntryAndOrderMustStillFit)
{
    // Only present.wav is created; gone.wav is listed but missing on disk.
    clip("sine440_3s.wav", "present.wav");
    const QVariantList stored = {storedEntry("present.wav"), storedEntry("gone.wav")};
    const struct {
        const char *what;
        QVariant index;
        QVariant type;
        int expectedIndex;
        VPPlaylistModle::VPPlayType expectedType;
    } cases[] = {
        {"nothing stored", QVariant(), QVariant(), -1, VPPlaylistModle::Sequence},
        {"present file", 0, 2, 0, VPPlaylistModle::SingleLoop},
        {"file gone", 1, 1, -1, VPPlaylistModle::ListLoop},
        {"past the end", 2, 3, -1, VPPlaylistModle::Random},
        {"negative", -3, 0, -1, VPPlaylistModle::Sequence},
        {"not numbers", "first", "loop", -1, VPPlaylistModle::Sequence},
        {"unknown order", 0, 9, 0, VPPlaylistModle::Sequence},
    };
    for (const auto &c : cases) {
        QSettings &settings = VPSettings::settings();
        settings.clear();
        settings.setValue("VideoPlayerKey-playlist", stored);
        // An invalid QVariant leaves the key unset, which is how the "nothing stored" case is
        // built.
        if (c.index.isValid())
            settings.setValue("VideoPlayerKey-playlist-index", c.index);
        if (c.type.isValid())
            settings.setValue("VideoPlayerKey-playlist-type", c.type);
        VPPlaylistModle playlist;
        EXPECT_EQ(playlist.currentIndex(), c.expectedIndex) << c.what;
        EXPECT_EQ(playlist.playType(), c.expectedType) << c.what;
    }
}

TEST_F(VPPlaylistModleTest, NextEntryFollowsThePlayOrder)
{
    VPPlaylistModle playlist;
    for (int i = 0; i < 5; ++i)
        listed(playlist, clip("sine440_3s.wav", QString("e%1.wav").arg(i)));
    // With e2 and e3 gone, only e0, e1 and e4 can play.
    ASSERT_TRUE(QFile::remove(pathOf("e2.wav")));
    ASSERT_TRUE(QFile::remove(pathOf("e3.wav")));

    using P = VPPlaylistModle;
    const struct {
        P::VPPlayType type;
        int current;
        int expected;
    } cases[] = {
        // Entries that cannot be played (e2, e3 are gone) are passed over
        // under every order; one is never repeated.
        {P::Sequence, 0, 1}, {P::Sequence, 1, 4}, {P::Sequence, 4, -1}, {P::Sequence, -1, 0},   {P::Sequence, 9, -1},
        {P::ListLoop, 4, 0}, {P::ListLoop, 1, 4}, {P::ListLoop, -1, 0}, {P::SingleLoop, 3, -1}, {P::SingleLoop, 0, 0},
    };
    for (const auto &c : cases) {
        playlist.setPlayType(c.type);
        playlist.setCurrentIndex(c.current);
        EXPECT_EQ(playlist.nextPlayMediaIndex(), c.expected) << "type " << c.type << " current " << c.current;
    }

    ASSERT_TRUE(QFile::remove(pathOf("e4.wav")));
    playlist.setPlayType(P::Sequence);
    playlist.setCurrentIndex(1);
    // With e4 also gone, nothing after e1 can play under Sequence.
    EXPECT_EQ(playlist.nextPlayMediaIndex(), -1);

    playlist.setPlayType(P::Random);
    // Twenty draws sample Random's choice, since any one draw could pass by chance.
    for (int i = 0; i < 20; ++i) {
        const int next = playlist.nextPlayMediaIndex();
        // e0 and e1 are all that still play.
        EXPECT_TRUE(next == 0 || next == 1) << next;
    }
    // A file that is there but failed to open counts as gone.
    playlist.mediaAtIndex(1)->setOpenFailed(true);
    for (P::VPPlayType type : {P::Sequence, P::ListLoop, P::Random}) {
        playlist.setPlayType(type);
        playlist.setCurrentIndex(0);
        // With e1 marked failed, only e0 is playable. Sequence from 0 has nothing after it, while
        // ListLoop and Random return to 0.
        EXPECT_EQ(playlist.nextPlayMediaIndex(), type == P::Sequence ? -1 : 0) << type;
    }
    playlist.mediaAtIndex(1)->setOpenFailed(false);
    playlist.setPlayType(P::Random);
    while (playlist.mediasCount() > 1)
        playlist.deleteAtIndex(1);
    // With one playable entry left, Random still returns it.
    EXPECT_EQ(playlist.nextPlayMediaIndex(), 0);

    playlist.clear();
    // An empty list gives -1 under every order, SingleLoop included.
    for (P::VPPlayType type : {P::Sequence, P::ListLoop, P::SingleLoop, P::Random}) {
        playlist.setPlayType(type);
        EXPECT_EQ(playlist.nextPlayMediaIndex(), -1) << type;
    }
}

TEST_F(VPPlaylistModleTest, PlayOrdersCycleAndReachTheUiByName)
{
    using P = VPPlaylistModle;
    VPPlaylistModle playlist;
    EXPECT_EQ(playlist.playType(), P::Sequence);
    const P::VPPlayType cycle[] = {P::Sequence, P::ListLoop, P::SingleLoop, P::Random, P::Sequence};
    // nextType steps Sequence, ListLoop, SingleLoop, Random and back to Sequence; the last pair
    // checks the wrap.
    for (int i = 0; i + 1 < 5; ++i)
        EXPECT_EQ(playlist.nextType(cycle[i]), cycle[i + 1]) << i;

    // QMetaEnum::fromType needs the enum to be registered with Qt's meta-object system. Its names
    // are what reaches the UI.
    const QMetaEnum types = QMetaEnum::fromType<P::VPPlayType>();
    EXPECT_STREQ(types.name(), "VPPlayType");
    const struct {
        const char *key;
        int value;
    } keys[] = {{"Sequence", 0}, {"ListLoop", 1}, {"SingleLoop", 2}, {"Random", 3}};
    for (const auto &k : keys)
        EXPECT_EQ(types.keyToValue(k.key), k.value) << k.key;
}
