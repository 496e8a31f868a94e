/*
 * Tests for the playlist and recent-list models, driven through public calls on files the fixture
 * writes into a temporary folder. The tests cover several behaviours. Only files that open as
 * media are listed, and each file has one shared VPMediaInfo record whichever list or path
 * spelling reaches it. A record's retain count equals the number of lists holding it, and it is
 * freed when the last list lets go. The recent list keeps fifteen entries, newest first. The
 * remaining tests cover role data, logging of bad indexes, moving entries to the front, row checks
 * that follow their rows, and undoing removals.
 */
#include "MessageCapture.h"
#include "ModelTestSupport.h"
#include "VPPlaylistModle.h"
#include "VPRecentlyModle.h"

#include <QJSEngine>
#include <QPointer>
#include <QSequentialIterable>

#include <memory>

namespace {

using VPModleTest = ModelTest;
using Names = std::vector<std::string>;

} // namespace

// Eight URLs go through addMedia. The four real clips get a record parented to the playlist with
// one retain, and the text, empty, missing and remote URLs get null, so the final count is 4.
TEST_F(VPModleTest, OnlyFilesThatOpenAreAdded)
{
    const struct {
        const char *what;
        QUrl url;
        bool playable;
    } cases[] = {
        {"video and audio", clip("av_5s.mp4", "both.mp4"), true},
        {"video only", clip("video_only_2s.mp4", "video.mp4"), true},
        {"audio only", clip("audio_only_3s.m4a", "audio.m4a"), true},
        {"pcm audio", clip("sine440_3s.wav", "tone.wav"), true},
        {"text renamed to a video", fileWith("text.mp4", "just a few words\n"), false},
        {"zero bytes", fileWith("empty.mp4", ""), false},
        {"missing file", QUrl::fromLocalFile(pathOf("missing.mp4")), false},
        {"not a local file", QUrl("https://example.com/clip.mp4"), false},
    };
    VPPlaylistModle playlist;
    int playable = 0;
    for (const auto &c : cases) {
        VPMediaInfo *added = playlist.addMedia(c.url);
        EXPECT_EQ(added != nullptr, c.playable) << c.what;
        if (added) {
            EXPECT_EQ(added->url(), c.url) << c.what;
            EXPECT_EQ(added->parent(), &playlist) << c.what;
            // A record held by a single list has a retain count of one.
            EXPECT_EQ(added->retainCount(), 1) << c.what;
            ++playable;
        }
    }
    EXPECT_EQ(playlist.mediasCount(), playable);
}

TEST_F(VPModleTest, AddingAListedFileAgainKeepsItsStoredState)
{
    VPPlaylistModle playlist;
    const QUrl url = clip("av_5s.mp4", "movie.mp4");
    VPMediaInfo *first = playlist.addMedia(url);
    ASSERT_NE(first, nullptr);
    // This state is set before re-adding, so the later checks can prove that the existing record
    // came back untouched rather than being rebuilt.
    first->setPosition(2500000);
    first->setAudioIndex(1);
    first->setSubtitleIndex(1);
    first->setSubtitleFiles({"/subs/one.srt", "/subs/two.ass"});

    // The same file by another spelling of its path is the same entry.
    for (const QUrl &again : {url, QUrl::fromLocalFile(pathOf("sub/../movie.mp4")),
                              QUrl::fromLocalFile(m_folder.path() + "//./movie.mp4")}) {
        // The "sub/..", doubled-slash and "./" spellings all resolve to movie.mp4, so both
        // addMedia and addFiles hand back the first record.
        EXPECT_EQ(playlist.addMedia(again), first) << again.toString().toStdString();
        EXPECT_EQ(playlist.addFiles({again}), first);
    }
    // Scanning the folder finds only movie.mp4, which is already listed, so addFolder returns that
    // record and the count stays 1.
    EXPECT_EQ(playlist.addFolder(QUrl::fromLocalFile(m_folder.path())), first);
    EXPECT_EQ(playlist.mediasCount(), 1);
    EXPECT_EQ(first->position(), 2500000.0f);
    EXPECT_EQ(first->audioIndex(), 1);
    EXPECT_EQ(first->subtitleIndex(), 1);
    EXPECT_EQ(first->subtitleFiles(), (QStringList{"/subs/one.srt", "/subs/two.ass"}));
    // Re-adding from the same list does not retain again.
    EXPECT_EQ(first->retainCount(), 1);
}

TEST_F(VPModleTest, BothListsShareOneRecordPerFile)
{
    VPPlaylistModle playlist;
    VPRecentlyModle recent;
    const QUrl opened = clip("sine440_3s.wav", "opened.wav");
    // The link is a second path to the same file. Reaching it through the recent list must still
    // return the playlist's record, so a record is matched by the file itself, not by its path
    // text.
    ASSERT_TRUE(QFile::link(opened.toLocalFile(), pathOf("link to opened.wav")));
    VPMediaInfo *played = playlist.addMedia(opened);
    ASSERT_NE(played, nullptr);
    played->setPosition(4000000);

    // Whichever list, whichever route: the one record, with its state.
    EXPECT_EQ(recent.addMedia(QUrl::fromLocalFile(pathOf("link to opened.wav"))), played);
    EXPECT_EQ(recent.addMediaInfo(played), played);
    // The record is now held by two lists. Passing the same record to addMediaInfo a second time
    // does not raise the count to 3.
    EXPECT_EQ(played->retainCount(), 2);
    EXPECT_EQ(played->position(), 4000000.0f);

    // A record made by hand for a listed file does not overwrite the entry.
    auto stale = ZTRef<VPMediaInfo>::adopt(new VPMediaInfo(opened));
    stale->setPosition(0);
    stale->setSubtitleFiles({"/subs/stale.srt"});
    EXPECT_EQ(recent.addMediaInfo(stale.get()), played);
    EXPECT_EQ(playlist.addMediaInfo(stale.get()), played);
    EXPECT_EQ(played->position(), 4000000.0f);
    // The subtitle files were never set on the listed record, so an empty list shows that stale's
    // files were not copied in.
    EXPECT_TRUE(played->subtitleFiles().isEmpty());

    // A file first known to the recent list is the playlist's too.
    VPMediaInfo *other = recent.addMedia(clip("sine440_3s.wav", "other.wav"));
    ASSERT_NE(other, nullptr);
    other->setSubtitleIndex(-1);
    // The playlist finds the record the recent list created and keeps its subtitleIndex of -1.
    EXPECT_EQ(playlist.addMedia(other->url()), other);
    EXPECT_EQ(other->subtitleIndex(), -1);
    EXPECT_EQ(recent.mediasCount(), 2);
    EXPECT_EQ(playlist.mediasCount(), 2);
    // A null record is refused with a null result and nothing is added.
    EXPECT_EQ(recent.addMediaInfo(nullptr), nullptr);

    // Once no list holds it, the file starts afresh.
    QPointer<VPMediaInfo> watched = other;
    // other is row 1 in both lists, since it was the second file each list received.
    playlist.deleteAtIndex(1);
    recent.deleteAtIndex(1);
    EXPECT_TRUE(watched.isNull());
    VPMediaInfo *fresh = playlist.addMedia(QUrl::fromLocalFile(pathOf("other.wav")));
    ASSERT_NE(fresh, nullptr);
    // A fresh record has subtitleIndex 0 and audioIndex -1. These differ from the -1 set before,
    // proving the old state was dropped.
    EXPECT_EQ(fresh->subtitleIndex(), 0);
    EXPECT_EQ(fresh->audioIndex(), -1);
}

TEST_F(VPModleTest, RecentListKeepsTheFifteenNewestFirst)
{
    VPRecentlyModle recent;
    QList<QUrl> urls;
    QPointer<VPMediaInfo> oldest;
    for (int i = 1; i <= 16; ++i) {
        // arg(i, 2, 10, '0') pads to two digits: for example, 5 becomes "tone05.wav", so names
        // sort and compare predictably.
        urls.append(clip("sine440_3s.wav", QString("tone%1.wav").arg(i, 2, 10, QChar('0'))));
        VPMediaInfo *added = recent.addMedia(urls.last());
        ASSERT_NE(added, nullptr) << i;
        recent.mediaToFront(added);
        if (i == 1)
            oldest = added;
    }
    Names expected;
    // With a cap of fifteen and each new file moved to the front, the list runs tone16 down to
    // tone02, and tone01 is dropped.
    for (int i = 16; i >= 2; --i)
        expected.push_back(QString("tone%1.wav").arg(i, 2, 10, QChar('0')).toStdString());
    EXPECT_EQ(fileNames(recent), expected);
    EXPECT_TRUE(oldest.isNull()) << "the replaced entry was not freed";

    // Opening a listed file again only brings it to the front.
    recent.mediaToFront(recent.addMedia(urls.at(4)));
    EXPECT_EQ(recent.mediasCount(), 15);
    EXPECT_EQ(recent.mediaAtIndex(0)->fileName(), "tone05.wav");
    EXPECT_EQ(recent.mediaAtIndex(1)->fileName(), "tone16.wav");
}

TEST_F(VPModleTest, FilesAndFoldersAddTheirMediaFilesOnly)
{
    clip("sine440_3s.wav", "c tone.wav");
    clip("av_5s.mp4", "a clip.MKV");
    clip("av_5s.mp4", "g clip.bin");
    clip("video_only_2s.mp4", "sub/f inside.mp4");
    fileWith("b notes.txt", "not media\n");
    fileWith("d fake.mp4", "not a movie either\n");
    fileWith("e empty.m4a", "");

    VPPlaylistModle playlist;
    VPMediaInfo *first = playlist.addFolder(QUrl::fromLocalFile(m_folder.path()));
    // Both rules are visible here. The .MKV extension is accepted in upper case, but .bin is
    // rejected despite valid content, and text or empty files with media extensions fail to open.
    // The file in sub/ is not reached, and results come in name order.
    EXPECT_EQ(fileNames(playlist), (Names{"a clip.MKV", "c tone.wav"}));
    EXPECT_EQ(first, playlist.mediaAtIndex(0));
    // A folder that does not exist adds nothing and returns null.
    EXPECT_EQ(playlist.addFolder(QUrl::fromLocalFile(pathOf("no such folder"))), nullptr);

    VPRecentlyModle recent;
    const QList<QUrl> dropped = {QUrl::fromLocalFile(pathOf("b notes.txt")), QUrl::fromLocalFile(pathOf("d fake.mp4")),
                                 QUrl::fromLocalFile(pathOf("c tone.wav")), QUrl::fromLocalFile(pathOf("g clip.bin")),
                                 QUrl::fromLocalFile(pathOf("a clip.MKV"))};
    first = recent.addFiles(dropped);
    // addFiles keeps the order of the dropped list rather than sorting it, and its result is the
    // first file it added.
    EXPECT_EQ(fileNames(recent), (Names{"c tone.wav", "a clip.MKV"}));
    EXPECT_EQ(first, recent.mediaAtIndex(0));
    // Dropping only non-media files returns null and leaves the list as it was.
    EXPECT_EQ(recent.addFiles(dropped.mid(0, 2)), nullptr);
    EXPECT_EQ(recent.mediasCount(), 2);
}

TEST_F(VPModleTest, DeletingAnEntryFreesARecordNoOtherListHolds)
{
    VPPlaylistModle playlist;
    VPRecentlyModle recent;
    QPointer<VPMediaInfo> alone = playlist.addMedia(clip("sine440_3s.wav", "a.wav"));
    QPointer<VPMediaInfo> shared = playlist.addMedia(clip("sine440_3s.wav", "b.wav"));
    playlist.addMedia(clip("sine440_3s.wav", "c.wav"));
    ASSERT_EQ(playlist.mediasCount(), 3);
    // b.wav is now held by both lists with a retain count of 2.
    recent.addMediaInfo(shared);
    playlist.setCurrentIndex(2);

    EXPECT_TRUE(playlist.deleteAtIndex(0));
    EXPECT_TRUE(alone.isNull());
    // Deleting row 0 again removes b.wav. It survives with one retain because the recent list
    // still holds it.
    EXPECT_TRUE(playlist.deleteAtIndex(0));
    ASSERT_FALSE(shared.isNull());
    EXPECT_EQ(shared->retainCount(), 1);
    EXPECT_EQ(recent.mediaAtIndex(0), shared);
    EXPECT_EQ(fileNames(playlist), Names{"c.wav"});
    // The UI moves the current entry itself.
    EXPECT_EQ(playlist.currentIndex(), 2);

    // The last list to let go frees the record, whichever made it.
    recent.clear();
    // clear releases the recent list's hold, which was the last one, so the record is freed even
    // though the playlist created it.
    EXPECT_TRUE(shared.isNull());
    EXPECT_EQ(recent.mediasCount(), 0);
}

TEST_F(VPModleTest, ARecordTheOtherListHoldsOutlivesTheModelThatMadeIt)
{
    auto recent = std::make_unique<VPRecentlyModle>();
    QPointer<VPMediaInfo> own, shared, deleted;
    {
        VPPlaylistModle playlist;
        own = playlist.addMedia(clip("sine440_3s.wav", "own.wav"));
        shared = playlist.addMedia(clip("sine440_3s.wav", "shared.wav"));
        deleted = playlist.addMedia(clip("sine440_3s.wav", "deleted.wav"));
        recent->addMediaInfo(shared);
        recent->addMediaInfo(deleted);
        // deleted.wav leaves the playlist but stays alive through the recent list's hold.
        playlist.deleteAtIndex(2);
        ASSERT_EQ(playlist.mediasCount(), 2);
        ASSERT_EQ(recent->mediasCount(), 2);
    }
    // own.wav was held only by the playlist, so it dies with the playlist.
    EXPECT_TRUE(own.isNull());
    for (const QPointer<VPMediaInfo> &survivor : {shared, deleted}) {
        ASSERT_FALSE(survivor.isNull());
        // When the playlist goes, the survivors are unparented and keep C++ ownership, so a
        // JavaScript engine holding them will not delete them. Only the recent list's retain
        // remains.
        EXPECT_EQ(survivor->parent(), nullptr);
        EXPECT_EQ(survivor->retainCount(), 1);
        EXPECT_EQ(QJSEngine::objectOwnership(survivor), QJSEngine::CppOwnership);
    }
    EXPECT_EQ(fileNames(*recent), (Names{"shared.wav", "deleted.wav"}));
    // Destroying the recent list drops the last holds on both survivors.
    recent.reset();
    EXPECT_TRUE(shared.isNull());
    EXPECT_TRUE(deleted.isNull());
}

TEST_F(VPModleTest, RolesDescribeEachRow)
{
    VPPlaylistModle playlist;
    VPMediaInfo *present = listed(playlist, clip("sine440_3s.wav", "present.wav"));
    // gone.mkv does not exist yet still gets a row, so listed puts records in without the open
    // check that addMedia applies.
    VPMediaInfo *gone = listed(playlist, QUrl::fromLocalFile(pathOf("gone.mkv")));

    // Role numbers 257 to 261 carry the names the UI binds to.
    const QHash<int, QByteArray> expectedRoles = {{257, "name"},
                                                  {258, "url"},
                                                  {259, "info"},
                                                  {260, "index"},
                                                  {261, "isExist"}};
    EXPECT_EQ(playlist.roleNames(), expectedRoles);
    EXPECT_EQ(playlist.rowCount(), 2);

    const QModelIndex first = playlist.index(0);
    const QModelIndex second = playlist.index(1);
    EXPECT_EQ(playlist.data(second, 257).toString(), "gone.mkv");
    EXPECT_EQ(playlist.data(second, 258).toUrl(), gone->url());
    EXPECT_EQ(playlist.data(first, 259).value<VPMediaInfo *>(), present);
    EXPECT_EQ(playlist.data(second, 259).value<VPMediaInfo *>(), gone);
    // The index role answers the row number.
    EXPECT_EQ(playlist.data(second, 260).toInt(), 1);
    EXPECT_TRUE(playlist.data(first, 261).toBool());
    // isExist reports whether the file is present on disk, so it is false for the missing file.
    EXPECT_FALSE(playlist.data(second, 261).toBool());
    // Unassigned roles, including 256 and 262 on either side of the assigned range, answer an
    // empty QString rather than an invalid QVariant.
    for (int role : {int(Qt::DisplayRole), 256, 262}) {
        const QVariant other = playlist.data(first, role);
        EXPECT_EQ(other.metaType(), QMetaType::fromType<QString>()) << role;
        EXPECT_TRUE(other.toString().isEmpty()) << role;
    }
}

TEST_F(VPModleTest, OutOfRangeIndexesAreLoggedAndAnswerNothing)
{
    VPPlaylistModle playlist;
    listed(playlist, QUrl::fromLocalFile(pathOf("a.wav")));
    VPMediaInfo *second = listed(playlist, QUrl::fromLocalFile(pathOf("b.wav")));
    {
        // MessageCapture collects the Qt messages emitted during this block.
        MessageCapture capture;
        EXPECT_FALSE(playlist.deleteAtIndex(2));
        EXPECT_FALSE(playlist.deleteAtIndex(-1));
        EXPECT_EQ(playlist.mediaAtIndex(2), nullptr);
        EXPECT_EQ(playlist.mediaAtIndex(-1), nullptr);
        // An out-of-range current index is accepted. currentMedia then goes through mediaAtIndex,
        // which logs the third "mediaAtIndex index error".
        playlist.setCurrentIndex(5);
        EXPECT_EQ(playlist.currentMedia(), nullptr);
        const QStringList expected = {"error: delete playlist index 2\n", "error: delete playlist index -1\n",
                                      "mediaAtIndex index error", "mediaAtIndex index error",
                                      "mediaAtIndex index error"};
        // The delete errors carry their index and a trailing newline, while the mediaAtIndex
        // errors carry neither.
        EXPECT_EQ(capture.messages(QtDebugMsg), expected);
        EXPECT_EQ(playlist.mediasCount(), 2);
    }
    {
        // No current entry is not an error.
        MessageCapture capture;
        playlist.setCurrentIndex(1);
        EXPECT_EQ(playlist.currentMedia(), second);
        // An index of -1 means there is no current entry, so currentMedia answers null without a
        // message, unlike an index of 5.
        playlist.setCurrentIndex(-1);
        EXPECT_EQ(playlist.currentMedia(), nullptr);
        playlist.setCurrentIndex(0);
        // After clear, the current index stays 0, yet currentMedia answers null and nothing is
        // logged.
        playlist.clear();
        EXPECT_EQ(playlist.currentMedia(), nullptr);
        EXPECT_EQ(playlist.currentIndex(), 0);
        EXPECT_TRUE(capture.messages(QtDebugMsg).isEmpty());
    }
}

// Each case moves one row of a four-file list to row 0 and keeps the others in order. Row 0 stays
// put, and -1 and 4 lie outside the list, so those cases change nothing.
TEST_F(VPModleTest, MovingAnEntryToTheFront)
{
    const struct {
        int index;
        Names order;
    } cases[] = {
        {2, {"c.wav", "a.wav", "b.wav", "d.wav"}},  {3, {"d.wav", "a.wav", "b.wav", "c.wav"}},
        {1, {"b.wav", "a.wav", "c.wav", "d.wav"}},  {0, {"a.wav", "b.wav", "c.wav", "d.wav"}},
        {-1, {"a.wav", "b.wav", "c.wav", "d.wav"}}, {4, {"a.wav", "b.wav", "c.wav", "d.wav"}},
    };
    for (const auto &c : cases) {
        // A new list for every case keeps earlier moves from leaking into later cases.
        VPRecentlyModle recent;
        for (const char *name : {"a.wav", "b.wav", "c.wav", "d.wav"})
            listed(recent, QUrl::fromLocalFile(pathOf(name)));
        recent.mediaToFront(c.index);
        EXPECT_EQ(fileNames(recent), c.order) << c.index;
    }

    // Records are found by their url, not by their identity.
    VPRecentlyModle recent;
    for (const char *name : {"a.wav", "b.wav", "c.wav"})
        listed(recent, QUrl::fromLocalFile(pathOf(name)));
    // sameFile is a separate object with c.wav's URL, and indexOfMedia still finds it at row 2.
    VPMediaInfo sameFile(QUrl::fromLocalFile(pathOf("c.wav")));
    VPMediaInfo unknown(QUrl::fromLocalFile(pathOf("x.wav")));
    EXPECT_EQ(recent.indexOfMedia(&sameFile), 2);
    EXPECT_EQ(recent.indexOfMedia(&unknown), -1);
    EXPECT_EQ(recent.indexOfMedia(nullptr), -1);
    // setCurrentMedia and mediaToFront resolve by URL as well. An unknown file sets the current
    // index to -1.
    recent.setCurrentMedia(&sameFile);
    EXPECT_EQ(recent.currentIndex(), 2);
    recent.mediaToFront(&sameFile);
    EXPECT_EQ(fileNames(recent), (Names{"c.wav", "a.wav", "b.wav"}));
    recent.setCurrentMedia(&unknown);
    EXPECT_EQ(recent.currentIndex(), -1);
}

TEST_F(VPModleTest, ListsReachTheUiAsSequences)
{
    // The type names must be registered before QMetaType::fromName can resolve them.
    VPModle::registerMetaTypes();
    for (const char *name : {"VPMediaInfo*", "QList<VPMediaInfo*>", "QList<QUrl>"})
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;

    VPPlaylistModle playlist;
    const QList<QUrl> dropped = {clip("sine440_3s.wav", "one.wav"), clip("sine440_3s.wav", "two.wav")};
    // The UI calls through the meta-object system with these types.
    VPMediaInfo *first = nullptr;
    // The UI reaches addFiles by name, so it must be invokable with a QList<QUrl> and return the
    // first record added.
    ASSERT_TRUE(QMetaObject::invokeMethod(&playlist, "addFiles", Q_RETURN_ARG(VPMediaInfo *, first),
                                          Q_ARG(QList<QUrl>, dropped)));
    EXPECT_EQ(first, playlist.mediaAtIndex(0));

    QList<VPMediaInfo *> medias;
    ASSERT_TRUE(QMetaObject::invokeMethod(&playlist, "medias", Q_RETURN_ARG(QList<VPMediaInfo *>, medias)));
    const QVariant list = QVariant::fromValue(medias);
    // Wrapped in a QVariant, the record list reads back as a sequence whose elements convert to
    // the same pointers in row order.
    ASSERT_TRUE(list.canConvert<QSequentialIterable>());
    QList<VPMediaInfo *> read;
    for (const QVariant &element : list.value<QSequentialIterable>())
        read.append(element.value<VPMediaInfo *>());
    EXPECT_EQ(read, playlist.medias());

    const QVariant urls = QVariant::fromValue(dropped);
    ASSERT_TRUE(urls.canConvert<QSequentialIterable>());
    QList<QUrl> readUrls;
    for (const QVariant &element : urls.value<QSequentialIterable>())
        readUrls.append(element.toUrl());
    EXPECT_EQ(readUrls, dropped);
}

namespace {

// A playlist of the files named, none of them probed.
struct NamedList {
    // Records are built directly and handed to addMediaInfo, so the files need not exist. release
    // drops the creator's hold, leaving the playlist's retain to keep each record alive.
    NamedList(const QString &folder, const QStringList &names) : folder(folder)
    {
        for (const QString &name : names) {
            auto *media = new VPMediaInfo(QUrl::fromLocalFile(folder + "/" + name));
            playlist.addMediaInfo(media);
            media->release();
        }
    }
    // Gives the file names in row order.
    Names names() const
    {
        Names listed;
        for (VPMediaInfo *media : playlist.medias())
            listed.push_back(media->fileName().toStdString());
        return listed;
    }
    QString folder;
    VPPlaylistModle playlist;
};

} // namespace

// Checks belong to the rows' files: they stay with them when other rows go
// and when the view asks again, and a range is taken from the anchor.
TEST_F(VPModleTest, ChecksFollowTheirRows)
{
    NamedList list(m_folder.path(), {"a", "b", "c", "d", "e", "f"});
    VPRowSelection *checks = list.playlist.selection();
    // checkOnly checks row 1 and makes it the anchor, then checkRange(3) checks rows 1 to 3.
    checks->checkOnly(1);
    checks->checkRange(3);
    EXPECT_EQ(checks->rows(), (QList<int>{1, 2, 3}));
    // toggle flips single rows and leaves the anchor on b, which unchecks c and checks f.
    checks->toggle(5);
    checks->toggle(2);
    EXPECT_EQ(checks->rows(), (QList<int>{1, 3, 5}));
    EXPECT_EQ(checks->count(), 3);

    // Row 0 goes: b, d and f are checked still, one row up.
    list.playlist.deleteAtIndex(0);
    // Removing row 0 shifts the checked rows 1, 3 and 5 up to 0, 2 and 4.
    EXPECT_EQ(checks->rows(), (QList<int>{0, 2, 4}));
    EXPECT_TRUE(checks->isChecked(2));
    EXPECT_FALSE(checks->isChecked(1));
    // The anchor (b) moved with its row: a range now starts at row 0.
    checks->checkRange(2);
    // checkRange replaces all checks with the rows from the anchor to the given row, giving 0 to
    // 2.
    EXPECT_EQ(checks->rows(), (QList<int>{0, 1, 2}));
    // A checked row that goes is no longer counted.
    list.playlist.deleteAtIndex(1);
    // Row 1 was c, which the range had checked. Its check goes with it, and b and d stay checked
    // at rows 0 and 1.
    EXPECT_EQ(checks->rows(), (QList<int>{0, 1}));
    EXPECT_EQ(list.names(), (Names{"b", "d", "e", "f"}));
    // Without its anchor a range starts from the first row.
    list.playlist.deleteAtIndex(0);
    checks->checkRange(1);
    EXPECT_EQ(checks->rows(), (QList<int>{0, 1}));
    // Rows outside the list change nothing.
    checks->checkOnly(7);
    checks->toggle(-1);
    EXPECT_EQ(checks->rows(), (QList<int>{0, 1}));
    list.playlist.clear();
    // Clearing the playlist removes every check.
    EXPECT_EQ(checks->count(), 0);
}

TEST_F(VPModleTest, RemovingRowsKeepsTheCurrentEntryAndCanBeUndone)
{
    const struct {
        const char *what;
        QList<int> rows;
        int current;
        Names left;
        int currentAfter; // -1: none
    } cases[] = {
        {"rows before and after the current one", {0, 4}, 2, {"b", "c", "d"}, 1},
        {"the current row: the next that stays", {2, 3}, 2, {"a", "b", "e"}, 2},
        {"the current row and all after it", {2, 3, 4}, 2, {"a", "b"}, -1},
        {"duplicates and rows outside", {1, 1, 9, -1}, 3, {"a", "c", "d", "e"}, 2},
        {"no current entry", {0}, -1, {"b", "c", "d", "e"}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NamedList list(m_folder.path(), {"a", "b", "c", "d", "e"});
        VPPlaylistModle &playlist = list.playlist;
        playlist.setCurrentIndex(c.current);
        // deleteAtIndexes returns true when at least one row goes. Duplicate and out-of-range rows
        // are ignored, and the current entry moves to the next row that stays, or to -1 when none
        // stays.
        EXPECT_TRUE(playlist.deleteAtIndexes(c.rows));
        EXPECT_EQ(list.names(), c.left);
        if (c.currentAfter < 0)
            EXPECT_EQ(playlist.currentIndex(), -1);
        else
            EXPECT_EQ(playlist.currentMedia()->fileName().toStdString(), c.left.at(c.currentAfter));
        const VPMediaInfo *currentAfterRemoval = playlist.currentMedia();

        // undoRemove returns how many rows it put back (5 minus those left) and restores the
        // original order. The current entry stays on whatever was current after the removal, and a
        // second undo finds nothing to restore.
        EXPECT_EQ(playlist.undoRemove(), 5 - static_cast<int>(c.left.size()));
        EXPECT_EQ(list.names(), (Names{"a", "b", "c", "d", "e"}));
        EXPECT_EQ(playlist.currentMedia(), currentAfterRemoval) << "what plays now stays current";
        EXPECT_EQ(playlist.undoRemove(), 0);
    }

    NamedList list(m_folder.path(), {"a", "b", "c"});
    // Only row 5 is asked for, and it is outside three rows, so nothing goes and the result is
    // false.
    EXPECT_FALSE(list.playlist.deleteAtIndexes({5}));
    EXPECT_TRUE(list.playlist.removeAll());
    EXPECT_EQ(list.playlist.mediasCount(), 0);
    // A file listed again meanwhile keeps its new place.
    auto *again = new VPMediaInfo(QUrl::fromLocalFile(pathOf("b")));
    list.playlist.addMediaInfo(again);
    again->release();
    // b was listed again, so the undo restores only a and c (a count of 2) around it, without
    // duplicating b.
    EXPECT_EQ(list.playlist.undoRemove(), 2);
    EXPECT_EQ(list.names(), (Names{"a", "b", "c"}));
}
