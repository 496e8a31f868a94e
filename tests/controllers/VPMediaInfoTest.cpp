/*
 * Tests of the media record and its shared table: names and defaults taken from the URL, one
 * living record per local file however its path is spelt, existence read from disk, copies that
 * carry every field but live on their own, and the roles of the stream list model. Records are
 * reference counted; acquire hands out a reference that ZTRef adopts and releases.
 */
#include "VPMediaInfo.h"
#include "VPMediaRecords.h"
#include "VPStreamInfo.h"
#include "ZTRef.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The base name stops at the first dot, so "holiday.final.cut.mkv" gives "holiday".
TEST(VPMediaInfo, NamesComeFromTheUrl)
{
    VPMediaInfo info(QUrl::fromLocalFile("/videos/holiday.final.cut.mkv"));
    EXPECT_EQ(info.fileName(), "holiday.final.cut.mkv");
    EXPECT_EQ(info.baseName(), "holiday");
    EXPECT_EQ(info.path(), "/videos/holiday.final.cut.mkv");
    EXPECT_FALSE(info.isExist());
    EXPECT_EQ(info.subtitleIndex(), 0);
    EXPECT_EQ(info.audioIndex(), -1) << "the file's own track";
    EXPECT_EQ(info.position(), 0.0f);
}

// However a file is named, it has one living record.
TEST(VPMediaRecords, OneLivingRecordPerFile)
{
    // The file must exist on disk, since a link and the canonical path both need a real target.
    QTemporaryDir folder;
    const QString path = folder.filePath("clip.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(path, folder.filePath("link.mp4")));
    QDir().mkpath(folder.filePath("sub"));

    bool created = false;
    // The flag reports whether this call made the record or found one already living.
    auto record = ZTRef<VPMediaInfo>::adopt(VPMediaRecords::acquire(QUrl::fromLocalFile(path), nullptr, &created));
    EXPECT_TRUE(created);
    for (const QString &spelling :
         {path, folder.filePath("link.mp4"), folder.filePath("sub/../clip.mp4"), folder.path() + "/./clip.mp4"}) {
        auto again =
            ZTRef<VPMediaInfo>::adopt(VPMediaRecords::acquire(QUrl::fromLocalFile(spelling), nullptr, &created));
        EXPECT_FALSE(created) << spelling.toStdString();
        EXPECT_EQ(again.get(), record.get()) << spelling.toStdString();
    }
    // Each lookup's reference was released at the end of its iteration, leaving only the first.
    EXPECT_EQ(record->retainCount(), 1);
    EXPECT_EQ(VPMediaRecords::keyOf(QUrl::fromLocalFile(folder.filePath("link.mp4"))),
              QFileInfo(path).canonicalFilePath());

    // A copy made by hand stays outside the table.
    auto copy = ZTRef<VPMediaInfo>::adopt(new VPMediaInfo(*record));
    EXPECT_EQ(copy->key(), record->key());
    EXPECT_EQ(VPMediaRecords::find(record->key()), record.get());
    const QString key = record->key();
    // Dropping the last reference ends the record and removes it from the table.
    record.reset();
    EXPECT_EQ(VPMediaRecords::find(key), nullptr) << "a record leaves the table when it ends";

    // Only local files are shared.
    EXPECT_EQ(VPMediaRecords::keyOf(QUrl("https://example.com/a.mp4")), "");
    auto remote = ZTRef<VPMediaInfo>::adopt(VPMediaRecords::acquire(QUrl("https://example.com/a.mp4"), nullptr));
    auto remoteAgain = ZTRef<VPMediaInfo>::adopt(VPMediaRecords::acquire(QUrl("https://example.com/a.mp4"), nullptr));
    EXPECT_NE(remote.get(), remoteAgain.get());
}

TEST(VPMediaInfo, ExistsFollowsTheFileOnDisk)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("clip.mp4");
    VPMediaInfo info(QUrl::fromLocalFile(path));
    EXPECT_FALSE(info.isExist());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The answer follows the file's current state, not its state when the record was made.
    EXPECT_TRUE(info.isExist());
    EXPECT_FALSE(VPMediaInfo(QUrl()).isExist());
}

TEST(VPMediaInfo, CopyTakesEveryFieldButStartsItsOwnLife)
{
    QObject parent;
    auto *original = new VPMediaInfo(QUrl::fromLocalFile("/a/b.mp4"), &parent);
    original->setPosition(1500000);
    original->setEnded(1);
    original->setAudioIndex(2);
    original->setSubtitleIndex(1);
    original->setSubtitleFiles({"/s/one.srt", "/s/two.ass"});
    original->setDisplayTexts("640 x 480", "25.00", "1.20 Mbit/s", "3.00 MB", "h264\n");

    // The copy has no parent and its own count of one, though the original belongs to a parent
    // object.
    auto *copy = new VPMediaInfo(*original);
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->retainCount(), 1);
    EXPECT_EQ(copy->url(), original->url());
    EXPECT_EQ(copy->position(), 1500000.0f);
    EXPECT_EQ(copy->ended(), 1);
    EXPECT_EQ(copy->audioIndex(), 2);
    EXPECT_EQ(copy->subtitleIndex(), 1);
    EXPECT_EQ(copy->subtitleFiles().size(), 2);
    EXPECT_EQ(copy->resolution(), "640 x 480");
    EXPECT_EQ(copy->format(), "h264\n");
    copy->release();
}

TEST(VPStreamInfo, RolesAnswerNameFileNameIndexAndCurrent)
{
    VPStreamInfo streams;
    streams.setEntries({"/cache/subtitles/first.srt", "Audio Stream 2 (eng)"});
    streams.setCurrent(1);
    ASSERT_EQ(streams.rowCount(), 2);
    const auto roles = streams.roleNames();
    // The roles are Qt::UserRole plus one to four: the full entry, its last path part, its row and
    // whether it is the chosen one.
    EXPECT_EQ(roles.value(257), "name");
    EXPECT_EQ(roles.value(258), "fileName");
    EXPECT_EQ(roles.value(259), "index");
    EXPECT_EQ(roles.value(260), "current");

    const QModelIndex first = streams.index(0);
    EXPECT_EQ(streams.data(first, 257).toString(), "/cache/subtitles/first.srt");
    EXPECT_EQ(streams.data(first, 258).toString(), "first.srt");
    EXPECT_EQ(streams.data(first, 259).toInt(), 0);
    EXPECT_FALSE(streams.data(first, 260).toBool());
    EXPECT_TRUE(streams.data(streams.index(1), 260).toBool());
    // The display role answers with the row number.
    EXPECT_EQ(streams.data(first, Qt::DisplayRole), QVariant(0));
}
