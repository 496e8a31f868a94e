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
            EXPECT_EQ(added->retainCount(), 1) << c.what;
            ++playable;
        }
    }
    EXPECT_EQ(playlist.mediasCount(), playable);
}

TEST_F(VPModleTest, AddingAListedFileAgainResetsItsStoredState)
{
    VPPlaylistModle playlist;
    const QUrl url = clip("av_5s.mp4", "movie.mp4");
    VPMediaInfo *first = playlist.addMedia(url);
    ASSERT_NE(first, nullptr);
    first->setPosition(2500000);
    first->setEnded(1);
    first->setAudioIndex(1);
    first->setSubtitleIndex(1);
    first->setSubtitleFiles({"/subs/one.srt", "/subs/two.ass"});

    EXPECT_EQ(playlist.addMedia(url), first);
    EXPECT_EQ(playlist.mediasCount(), 1);
    EXPECT_EQ(first->position(), 0.0f);
    EXPECT_EQ(first->ended(), 0);
    EXPECT_EQ(first->audioIndex(), 0);
    EXPECT_EQ(first->subtitleIndex(), 0);
    EXPECT_TRUE(first->subtitleFiles().isEmpty());
    // The record made for the second add is gone again.
    EXPECT_EQ(playlist.findChildren<VPMediaInfo *>().size(), 1);
    EXPECT_EQ(first->retainCount(), 1);
}

TEST_F(VPModleTest, ARecordIsSharedUnlessItsFileIsListedAlready)
{
    VPPlaylistModle playlist;
    VPRecentlyModle recent;
    const QUrl opened = clip("sine440_3s.wav", "opened.wav");
    VPMediaInfo *known = listed(recent, opened);
    VPMediaInfo *played = playlist.addMedia(opened);
    ASSERT_NE(played, nullptr);
    played->setPosition(4000000);
    played->setEnded(1);
    played->setAudioIndex(2);
    played->setSubtitleIndex(0);
    played->setSubtitleFiles({"/subs/opened.srt"});
    played->setDisplayTexts("320 x 240", "25.00", "0.10 Mbit/s", "0.05 MB", "h264\n");

    // The recent list keeps its own record and takes over the fields.
    EXPECT_EQ(recent.addMediaInfo(played), known);
    EXPECT_EQ(recent.mediasCount(), 1);
    EXPECT_EQ(played->retainCount(), 1);
    EXPECT_EQ(known->position(), 4000000.0f);
    EXPECT_EQ(known->ended(), 1);
    EXPECT_EQ(known->audioIndex(), 2);
    EXPECT_EQ(known->subtitleIndex(), 0);
    EXPECT_EQ(known->subtitleFiles(), QStringList{"/subs/opened.srt"});
    EXPECT_EQ(known->resolution(), "320 x 240");
    EXPECT_EQ(known->format(), "h264\n");

    // A file the recent list does not know is shared, once.
    VPMediaInfo *other = playlist.addMedia(clip("sine440_3s.wav", "other.wav"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(recent.addMediaInfo(other), other);
    EXPECT_EQ(recent.addMediaInfo(other), other);
    EXPECT_EQ(recent.mediasCount(), 2);
    EXPECT_EQ(other->retainCount(), 2);
    EXPECT_EQ(recent.addMediaInfo(nullptr), nullptr);
}

TEST_F(VPModleTest, RecentListKeepsTheFifteenNewestFirst)
{
    VPRecentlyModle recent;
    QList<QUrl> urls;
    QPointer<VPMediaInfo> oldest;
    for (int i = 1; i <= 16; ++i) {
        urls.append(clip("sine440_3s.wav", QString("tone%1.wav").arg(i, 2, 10, QChar('0'))));
        VPMediaInfo *added = recent.addMedia(urls.last());
        ASSERT_NE(added, nullptr) << i;
        recent.mediaToFront(added);
        if (i == 1)
            oldest = added;
    }
    Names expected;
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
    EXPECT_EQ(fileNames(playlist), (Names{"a clip.MKV", "c tone.wav"}));
    EXPECT_EQ(first, playlist.mediaAtIndex(0));
    EXPECT_EQ(playlist.addFolder(QUrl::fromLocalFile(pathOf("no such folder"))), nullptr);

    VPRecentlyModle recent;
    const QList<QUrl> dropped = {QUrl::fromLocalFile(pathOf("b notes.txt")), QUrl::fromLocalFile(pathOf("d fake.mp4")),
                                 QUrl::fromLocalFile(pathOf("c tone.wav")), QUrl::fromLocalFile(pathOf("g clip.bin")),
                                 QUrl::fromLocalFile(pathOf("a clip.MKV"))};
    first = recent.addFiles(dropped);
    EXPECT_EQ(fileNames(recent), (Names{"c tone.wav", "a clip.MKV"}));
    EXPECT_EQ(first, recent.mediaAtIndex(0));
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
    recent.addMediaInfo(shared);
    playlist.setCurrentIndex(2);

    EXPECT_TRUE(playlist.deleteAtIndex(0));
    EXPECT_TRUE(alone.isNull());
    EXPECT_TRUE(playlist.deleteAtIndex(0));
    ASSERT_FALSE(shared.isNull());
    EXPECT_EQ(shared->retainCount(), 1);
    EXPECT_EQ(recent.mediaAtIndex(0), shared);
    EXPECT_EQ(fileNames(playlist), Names{"c.wav"});
    // The UI moves the current entry itself.
    EXPECT_EQ(playlist.currentIndex(), 2);

    // Deleting several at once is not supported and changes nothing.
    EXPECT_TRUE(playlist.deleteAtIndexes({0}));
    EXPECT_EQ(playlist.mediasCount(), 1);

    // The last list to let go frees the record, whichever made it.
    recent.clear();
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
        playlist.deleteAtIndex(2);
        ASSERT_EQ(playlist.mediasCount(), 2);
        ASSERT_EQ(recent->mediasCount(), 2);
    }
    EXPECT_TRUE(own.isNull());
    for (const QPointer<VPMediaInfo> &survivor : {shared, deleted}) {
        ASSERT_FALSE(survivor.isNull());
        EXPECT_EQ(survivor->parent(), nullptr);
        EXPECT_EQ(survivor->retainCount(), 1);
        EXPECT_EQ(QJSEngine::objectOwnership(survivor), QJSEngine::CppOwnership);
    }
    EXPECT_EQ(fileNames(*recent), (Names{"shared.wav", "deleted.wav"}));
    recent.reset();
    EXPECT_TRUE(shared.isNull());
    EXPECT_TRUE(deleted.isNull());
}

TEST_F(VPModleTest, RolesDescribeEachRow)
{
    VPPlaylistModle playlist;
    VPMediaInfo *present = listed(playlist, clip("sine440_3s.wav", "present.wav"));
    VPMediaInfo *gone = listed(playlist, QUrl::fromLocalFile(pathOf("gone.mkv")));

    const QHash<int, QByteArray> expectedRoles = {
        {257, "name"}, {258, "url"}, {259, "info"}, {260, "index"}, {261, "isExist"}};
    EXPECT_EQ(playlist.roleNames(), expectedRoles);
    EXPECT_EQ(playlist.rowCount(), 2);

    const QModelIndex first = playlist.index(0);
    const QModelIndex second = playlist.index(1);
    EXPECT_EQ(playlist.data(second, 257).toString(), "gone.mkv");
    EXPECT_EQ(playlist.data(second, 258).toUrl(), gone->url());
    EXPECT_EQ(playlist.data(first, 259).value<VPMediaInfo *>(), present);
    EXPECT_EQ(playlist.data(second, 259).value<VPMediaInfo *>(), gone);
    EXPECT_EQ(playlist.data(second, 260).toInt(), 1);
    EXPECT_TRUE(playlist.data(first, 261).toBool());
    EXPECT_FALSE(playlist.data(second, 261).toBool());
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
        MessageCapture capture;
        EXPECT_FALSE(playlist.deleteAtIndex(2));
        EXPECT_FALSE(playlist.deleteAtIndex(-1));
        EXPECT_EQ(playlist.mediaAtIndex(2), nullptr);
        EXPECT_EQ(playlist.mediaAtIndex(-1), nullptr);
        playlist.setCurrentIndex(5);
        EXPECT_EQ(playlist.currentMedia(), nullptr);
        const QStringList expected = {"error: delete playlist index 2\n", "error: delete playlist index -1\n",
                                      "mediaAtIndex index error", "mediaAtIndex index error",
                                      "mediaAtIndex index error"};
        EXPECT_EQ(capture.messages(QtDebugMsg), expected);
        EXPECT_EQ(playlist.mediasCount(), 2);
    }
    {
        // No current entry is not an error.
        MessageCapture capture;
        playlist.setCurrentIndex(1);
        EXPECT_EQ(playlist.currentMedia(), second);
        playlist.setCurrentIndex(-1);
        EXPECT_EQ(playlist.currentMedia(), nullptr);
        playlist.setCurrentIndex(0);
        playlist.clear();
        EXPECT_EQ(playlist.currentMedia(), nullptr);
        EXPECT_EQ(playlist.currentIndex(), 0);
        EXPECT_TRUE(capture.messages(QtDebugMsg).isEmpty());
    }
}

TEST_F(VPModleTest, MovingAnEntryToTheFront)
{
    const struct {
        int index;
        Names order;
    } cases[] = {
        {2, {"c.wav", "a.wav", "b.wav", "d.wav"}},
        {3, {"d.wav", "a.wav", "b.wav", "c.wav"}},
        {1, {"b.wav", "a.wav", "c.wav", "d.wav"}},
        {0, {"a.wav", "b.wav", "c.wav", "d.wav"}},
        {-1, {"a.wav", "b.wav", "c.wav", "d.wav"}},
        {4, {"a.wav", "b.wav", "c.wav", "d.wav"}},
    };
    for (const auto &c : cases) {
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
    VPMediaInfo sameFile(QUrl::fromLocalFile(pathOf("c.wav")));
    VPMediaInfo unknown(QUrl::fromLocalFile(pathOf("x.wav")));
    EXPECT_EQ(recent.indexOfMedia(&sameFile), 2);
    EXPECT_EQ(recent.indexOfMedia(&unknown), -1);
    EXPECT_EQ(recent.indexOfMedia(nullptr), -1);
    recent.setCurrentMedia(&sameFile);
    EXPECT_EQ(recent.currentIndex(), 2);
    recent.mediaToFront(&sameFile);
    EXPECT_EQ(fileNames(recent), (Names{"c.wav", "a.wav", "b.wav"}));
    recent.setCurrentMedia(&unknown);
    EXPECT_EQ(recent.currentIndex(), -1);
}

TEST_F(VPModleTest, ListsReachTheUiAsSequences)
{
    VPModle::registerMetaTypes();
    for (const char *name : {"VPMediaInfo*", "QList<VPMediaInfo*>", "QList<QUrl>"})
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;

    VPPlaylistModle playlist;
    const QList<QUrl> dropped = {clip("sine440_3s.wav", "one.wav"), clip("sine440_3s.wav", "two.wav")};
    // The UI calls through the meta-object system with these types.
    VPMediaInfo *first = nullptr;
    ASSERT_TRUE(QMetaObject::invokeMethod(&playlist, "addFiles", Q_RETURN_ARG(VPMediaInfo *, first),
                                          Q_ARG(QList<QUrl>, dropped)));
    EXPECT_EQ(first, playlist.mediaAtIndex(0));

    QList<VPMediaInfo *> medias;
    ASSERT_TRUE(QMetaObject::invokeMethod(&playlist, "medias", Q_RETURN_ARG(QList<VPMediaInfo *>, medias)));
    const QVariant list = QVariant::fromValue(medias);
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
