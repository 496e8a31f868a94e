#include "ModelTestSupport.h"
#include "VPSubtitleCache.h"
#include "VPSubtitleEncoding.h"

#include <QDirIterator>

namespace {

class VPSubtitleCacheTest : public ModelTest {
protected:
    QString cacheFolder() const { return pathOf("cache"); }

    QByteArray contentOf(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The files in the cache, relative to it, sorted.
    QStringList cachedFiles() const
    {
        QStringList files;
        QDirIterator it(cacheFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(cacheFolder()).relativeFilePath(it.next()));
        files.sort();
        return files;
    }
};

const QByteArray FirstFilm = "1\n00:00:00,000 --> 00:00:02,000\nFirst film\n\n";
const QByteArray SecondFilm = "1\n00:00:00,000 --> 00:00:02,000\nSecond film\n\n";

} // namespace

// Two films' "English.srt" are two copies, each with its own text; the same
// file loaded again is found again.
TEST_F(VPSubtitleCacheTest, CopiesAreKeptByContentAndName)
{
    const QString first = fileWith("first film/English.srt", FirstFilm).toLocalFile();
    const QString second = fileWith("second film/English.srt", SecondFilm).toLocalFile();
    const QString renamed = fileWith("first film/Englisch.srt", FirstFilm).toLocalFile();
    VPSubtitleCache cache(cacheFolder());

    const QString firstCopy = cache.store(first);
    const QString secondCopy = cache.store(second);
    ASSERT_FALSE(firstCopy.isEmpty());
    ASSERT_FALSE(secondCopy.isEmpty());
    EXPECT_NE(firstCopy, secondCopy);
    for (const QString &copy : {firstCopy, secondCopy}) {
        EXPECT_TRUE(copy.startsWith(cacheFolder() + "/")) << copy.toStdString();
        EXPECT_EQ(QFileInfo(copy).fileName(), "English.srt") << "the menu shows the file's own name";
    }
    EXPECT_EQ(contentOf(firstCopy), FirstFilm);
    EXPECT_EQ(contentOf(secondCopy), SecondFilm);
    EXPECT_EQ(cache.store(first), firstCopy);
    EXPECT_EQ(contentOf(firstCopy), FirstFilm);

    // Another name with the same text is a file of its own, and an edited
    // file is a new copy beside the old one.
    const QString renamedCopy = cache.store(renamed);
    EXPECT_NE(renamedCopy, firstCopy);
    EXPECT_EQ(QFileInfo(renamedCopy).fileName(), "Englisch.srt");
    fileWith("first film/English.srt", SecondFilm + FirstFilm);
    const QString edited = cache.store(first);
    EXPECT_NE(edited, firstCopy);
    EXPECT_EQ(contentOf(edited), SecondFilm + FirstFilm);
    EXPECT_EQ(contentOf(firstCopy), FirstFilm);
    EXPECT_EQ(cachedFiles().size(), 4);

    EXPECT_EQ(cache.store(pathOf("missing.srt")), "");
    EXPECT_EQ(cache.store(""), "");
}

TEST_F(VPSubtitleCacheTest, CleaningKeepsWhatAListedFileUses)
{
    VPSubtitleCache cache(cacheFolder());
    const QString kept = cache.store(fileWith("kept.srt", FirstFilm).toLocalFile());
    const QString dropped = cache.store(fileWith("dropped.srt", SecondFilm).toLocalFile());
    // A copy kept by content: the listed file names its converted text.
    const QString keptText = VPSubtitleEncoding::convert(kept);
    ASSERT_FALSE(keptText.isEmpty());
    VPSubtitleEncoding::convert(dropped);
    // As earlier versions cached them: flat by name, the converted text in
    // a folder beside (with its encoding choice).
    fileWith("cache/old kept.srt", FirstFilm);
    const QString flatText = VPSubtitleEncoding::convert(pathOf("cache/old kept.srt"));
    ASSERT_FALSE(flatText.isEmpty());
    fileWith("cache/old dropped.srt", SecondFilm);
    const QString outside = fileWith("outside.srt", FirstFilm).toLocalFile();
    const QStringList before = cachedFiles();

    const int removed = cache.clean({keptText, flatText, outside, ""});
    QStringList left;
    for (const QString &file : before) {
        if (!file.contains("dropped"))
            left.append(file);
    }
    EXPECT_EQ(cachedFiles(), left);
    EXPECT_EQ(removed, before.size() - left.size());
    EXPECT_TRUE(left.contains("old kept.srt")) << "the original of a converted text stays";
    EXPECT_TRUE(left.contains(QDir(cacheFolder()).relativeFilePath(kept)));
    EXPECT_GE(left.size(), 6) << "originals, texts and their encoding choices";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dropped).path())) << "its folder went with it";
    EXPECT_TRUE(QFileInfo::exists(outside)) << "nothing outside the cache is touched";
    cache.clean({});
    EXPECT_TRUE(cachedFiles().isEmpty());
    EXPECT_TRUE(QFileInfo(cacheFolder()).isDir());
}
