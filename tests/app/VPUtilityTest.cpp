/*
 * Tests VPUtility helpers: file kinds by extension, names without an extension, turning URLs into
 * paths, handing files to the desktop, the subtitle cache, and classifying why a location can't be
 * opened. File tests work in temporary folders. The subtitle cache tests put the process id in the
 * file names, because the cache folder under VPSettings::subtitlePath is shared and is cleaned up
 * afterwards.
 */
#include "OpenedUrls.h"
#include "TestFixtures.h"
#include "VPOpenProblem.h"
#include "VPSettings.h"
#include "VPUtility.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// True only if the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Empty on a failed open, so a comparison fails instead of the test stopping.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Video and audio checks ignore case, while subtitles match only lower case. au and mpa count as
// both video and audio, and an extension given with its dot matches nothing.
TEST(VPUtilityTest, FileTypesByExtension)
{
    const struct {
        const char *ext;
        bool video, audio, subtitle;
    } cases[] = {
        {"mkv", true, false, false},  {"MKV", true, false, false},  {"Mp4", true, false, false},
        {"dpg", true, false, false},  {"FLAC", false, true, false}, {"ape", false, true, false},
        {"au", true, true, false},    {"mpa", true, true, false},   {"srt", false, false, true},
        {"ass", false, false, true},  {"SRT", false, false, false}, {"Ass", false, false, false},
        {"txt", false, false, false}, {"", false, false, false},    {".mkv", false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VPUtility::isVideo(c.ext), c.video) << c.ext;
        EXPECT_EQ(VPUtility::isAudio(c.ext), c.audio) << c.ext;
        EXPECT_EQ(VPUtility::isSubtitle(c.ext), c.subtitle) << c.ext;
    }
}

// Only a dot in the last path part starts an extension, and a name that starts with its only dot
// keeps it.
TEST(VPUtilityTest, NamesWithoutExtension)
{
    const struct {
        const char *name;
        const char *expected;
    } cases[] = {
        {"holiday.2024.mkv", "holiday.2024"},
        {"movie.mp4", "movie"},
        {".hidden", ".hidden"},
        {"noext", "noext"},
        {"", ""},
        {"/home/user/clip.mkv", "/home/user/clip"},
        // A dot in a folder name is not an extension.
        {"/media/Vol.1/clip", "/media/Vol.1/clip"},
        {"/media/Vol.1/.hidden", "/media/Vol.1/.hidden"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VPUtility::fileNameWithNoExt(c.name), c.expected) << c.name;

    // Only the last extension goes: "a b.x.mkv" becomes "a b.x".
    EXPECT_EQ(VPUtility::fileNameFromUrl(QUrl::fromLocalFile("/media/Vol.1/a b.x.mkv")), "/media/Vol.1/a b.x");
    // The percent-encoded space is decoded in the path.
    EXPECT_EQ(VPUtility::pathFromUrl(QUrl("file:///media/a%20b.mkv")), "/media/a b.mkv");
}

// The "#" must stay in the local path and not become a URL fragment.
TEST(VPUtilityTest, ShowFileHandsALocalFileUrlToTheDesktop)
{
    OpenedUrls opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");
    VPUtility::showFile(QStringLiteral("/tmp/a folder/#1"));
    VPUtility::showFile(QUrl::fromLocalFile("/tmp/b"));
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[0].toLocalFile(), "/tmp/a folder/#1");
    EXPECT_EQ(opened.urls[1].toLocalFile(), "/tmp/b");
}

// Two films' subtitle files of the same name are two copies, each with its
// own text; the same file loaded again is found again.
TEST(VPUtilityTest, SubtitleCacheKeepsFilesOfOneNameApart)
{
    QTemporaryDir sources;
    ASSERT_TRUE(QDir(sources.path()).mkpath("one") && QDir(sources.path()).mkpath("two"));
    const QString name = QStringLiteral("cache test %1.srt").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(writeFile(sources.filePath("one/" + name), "first"));
    ASSERT_TRUE(writeFile(sources.filePath("two/" + name), "second"));

    // The result must not depend on the working folder.
    const QString workingFolder = QDir::currentPath();
    // Working from the source folder: a result resolved against the current folder would then
    // differ.
    QDir::setCurrent(sources.path());
    const QString first = VPUtility::saveSubtitleFileToCache(QUrl::fromLocalFile(sources.filePath("one/" + name)));
    const QString second = VPUtility::saveSubtitleFileToCache(QUrl::fromLocalFile(sources.filePath("two/" + name)));
    const QString again = VPUtility::saveSubtitleFileToCache(QUrl::fromLocalFile(sources.filePath("one/" + name)));
    QDir::setCurrent(workingFolder);

    // The renderer is handed the UTF-8 text, kept beside the cached copy,
    // under the cache folder and the file's own name.
    for (const QString &converted : {first, second}) {
        // Each result is absolute, lies under the cache folder, keeps the source's name and sits
        // in a utf-8 folder.
        EXPECT_TRUE(QFileInfo(converted).isAbsolute());
        EXPECT_TRUE(converted.startsWith(VPSettings::subtitlePath())) << converted.toStdString();
        EXPECT_EQ(QFileInfo(converted).fileName(), name);
        EXPECT_TRUE(converted.endsWith("/utf-8/" + name)) << converted.toStdString();
    }
    // Same name from two folders gives two copies; the first file loaded again gives the first
    // copy back.
    EXPECT_NE(first, second);
    EXPECT_EQ(again, first);
    EXPECT_EQ(readFile(first), "first");
    EXPECT_EQ(readFile(second), "second");
    // Removes the folder above utf-8, that is, each file's own cache folder.
    for (const QString &converted : {first, second})
        QDir(QFileInfo(converted).path() + "/..").removeRecursively();
}

TEST(VPUtilityTest, SubtitleCacheReportsAFailedCopy)
{
    QTemporaryDir sources;
    const QString name = QStringLiteral("missing %1.srt").arg(QCoreApplication::applicationPid());
    // A missing source gives an empty result and leaves no copy in the cache folder.
    EXPECT_EQ(VPUtility::saveSubtitleFileToCache(QUrl::fromLocalFile(sources.filePath(name))), "");
    EXPECT_FALSE(QFileInfo::exists(VPSettings::subtitlePath() + name));
    // Nothing names a file: the existing cache folder is no answer.
    for (const QUrl &url : {QUrl(), QUrl("https://example.invalid/a.srt"), QUrl::fromLocalFile(sources.path() + "/")})
        EXPECT_EQ(VPUtility::saveSubtitleFileToCache(url), "") << url.toString().toStdString();
}

// The clip's name holds "#" and "%", so the URL forms, including the fully encoded one, must be
// decoded to find it. A text file named .mp4 is expected as NotMedia, so its content is judged and
// not its extension, and a folder is NotAFile.
TEST(VPUtilityTest, OpenProblemsFromPathsAndFileUrls)
{
    QTemporaryDir folder;
    const QString clip = folder.filePath("a #clip%.mp4");
    ASSERT_TRUE(QFile::copy(fixturePath("wiring_2s.mp4"), clip));
    QFile text(folder.filePath("notes.mp4"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video\n");
    text.close();
    const struct {
        QString location;
        int problem;
    } cases[] = {
        {clip, VPOpenProblem::None},
        {QUrl::fromLocalFile(clip).toString(), VPOpenProblem::None},
        {QUrl::fromLocalFile(clip).toString(QUrl::FullyEncoded), VPOpenProblem::None},
        {text.fileName(), VPOpenProblem::NotMedia},
        {QUrl::fromLocalFile(text.fileName()).toString(), VPOpenProblem::NotMedia},
        {folder.filePath("missing.mp4"), VPOpenProblem::Missing},
        {folder.path(), VPOpenProblem::NotAFile},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VPUtility::openProblem(c.location), c.problem) << c.location.toStdString();
}
