/*
 * Exercises ZTOutputFile, which takes bytes through an FFmpeg I/O context into a hidden temporary
 * beside the wanted path and gives it a visible name only on commit. The tests follow one order:
 * create, write through ioContext, flush, then commit or abandon; error() holds the system's text
 * when a step fails. The static freePath picks the first unused " (n)" variant of a name, and
 * commit relies on the same rule when the name was taken meanwhile. The static
 * removeStaleTemporaries sweeps temporaries whose writer is gone, leaving live ones and foreign
 * names alone.
 */
#include "ZTOutputFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
}

namespace {
// Every name in folder, hidden ones too.
QStringList namesIn(const QString &folder)
{
    // Hidden is needed because temporaries start with a dot; sorting by name keeps comparisons
    // with literal lists stable.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // ASSERT_TRUE here only returns from this helper, so the calling test goes on and fails at its
    // later checks instead.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing result shows up as a mismatch
    // rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes content through the file's I/O context, as a muxer does.
void writeThrough(ZTOutputFile &file, const QByteArray &content)
{
    // avio_write buffers, so bytes may reach the temporary only once the buffer fills or flush is
    // called; the tests flush before looking at the folder.
    avio_write(file.ioContext(), reinterpret_cast<const unsigned char *>(content.constData()),
               static_cast<int>(content.size()));
}

std::string utf8(const QString &text)
{
    // toStdString gives UTF-8, the encoding of the std::string paths handed to the class.
    return text.toStdString();
}

TEST(OutputFile, IsWrittenUnderAHiddenNameAndNamedOnlyOnCommit)
{
    QTemporaryDir folder;
    const QString wanted = folder.filePath("clip.mp4");
    ZTOutputFile file(utf8(wanted));
    ASSERT_TRUE(file.create()) << file.error();
    // The temporary must share the wanted file's folder and carry the dot-prefixed wanted name, so
    // it stays hidden while written and commit never leaves that folder.
    const QString temporary = QString::fromStdString(file.temporaryPath());
    const QFileInfo info(temporary);
    EXPECT_EQ(info.absolutePath(), QFileInfo(wanted).absolutePath());
    EXPECT_TRUE(info.fileName().startsWith(".clip.mp4."));
    EXPECT_TRUE(info.fileName().endsWith(ZTOutputFile::TemporarySuffix));

    const QByteArray content(100000, 'x');
    writeThrough(file, content);
    ASSERT_TRUE(file.flush()) << file.error();
    // After flush the folder holds the temporary alone; the wanted name appears only through
    // commit.
    EXPECT_EQ(namesIn(folder.path()), QStringList{info.fileName()});
    EXPECT_FALSE(QFileInfo::exists(wanted));

    // Commit leaves exactly one name, the wanted one, holding every byte written earlier.
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(QString::fromStdString(file.finalPath()), wanted);
    EXPECT_EQ(namesIn(folder.path()), QStringList{"clip.mp4"});
    EXPECT_EQ(readFile(wanted), content);
}

TEST(OutputFile, CommitTakesTheNextFreeNameWhenTheNameWasTakenMeanwhile)
{
    QTemporaryDir folder;
    const QString wanted = folder.filePath("clip.mp4");
    ZTOutputFile file(utf8(wanted));
    ASSERT_TRUE(file.create());
    writeThrough(file, "ours");
    ASSERT_TRUE(file.flush());
    // Another program writes the same name while the conversion runs.
    writeFile(wanted, "theirs");
    // Commit never replaces the other program's file; it falls back to the next free name, here
    // "clip (1).mp4", and finalPath reports it.
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(QString::fromStdString(file.finalPath()), folder.filePath("clip (1).mp4"));
    EXPECT_EQ(readFile(wanted), "theirs");
    EXPECT_EQ(readFile(folder.filePath("clip (1).mp4")), "ours");
    EXPECT_EQ(namesIn(folder.path()), (QStringList{"clip (1).mp4", "clip.mp4"}));
}

TEST(OutputFile, AnUncommittedFileLeavesNothing)
{
    QTemporaryDir folder;
    {
        ZTOutputFile abandoned(utf8(folder.filePath("a.mp4")));
        ASSERT_TRUE(abandoned.create());
        writeThrough(abandoned, QByteArray(70000, 'a'));
        // abandon removes the temporary at once, and a later commit fails because nothing is left
        // to name.
        abandoned.abandon();
        EXPECT_TRUE(namesIn(folder.path()).isEmpty());
        EXPECT_FALSE(abandoned.commit());
    }
    {
        ZTOutputFile dropped(utf8(folder.filePath("b.mp4")));
        ASSERT_TRUE(dropped.create());
        writeThrough(dropped, QByteArray(70000, 'b'));
        // While the object lives its temporary is the folder's only name; leaving the scope
        // without commit removes it.
        EXPECT_EQ(namesIn(folder.path()).size(), 1);
    }
    EXPECT_TRUE(namesIn(folder.path()).isEmpty());
}

TEST(OutputFile, FailuresCarryTheSystemsReason)
{
    QTemporaryDir folder;
    ZTOutputFile nowhere(utf8(folder.filePath("missing/clip.mp4")));
    // The missing parent folder makes create fail, and error() carries the system's message for
    // that failure.
    EXPECT_FALSE(nowhere.create());
    EXPECT_NE(nowhere.error().find("No such file or directory"), std::string::npos) << nowhere.error();

    // A file size limit, with its signal ignored, fails writes as a full disk does.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Without ignoring SIGXFSZ, exceeding the limit would kill the test process instead of failing
    // the write.
    const sighandler_t previousHandler = signal(SIGXFSZ, SIG_IGN);
    ZTOutputFile limited(utf8(folder.filePath("big.mp4")));
    // create runs before the limit is lowered, so only the later writes meet it.
    ASSERT_TRUE(limited.create());
    rlimit small = previous;
    small.rlim_cur = 65536;
    // 65536 bytes lies well below the 200000 written, so the flush must hit the limit.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    writeThrough(limited, QByteArray(200000, 'z'));
    const bool flushed = limited.flush();
    // Limit and handler are restored before any expectation, so a failed check cannot leave them
    // in place.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(flushed);
    EXPECT_NE(limited.error().find("File too large"), std::string::npos) << limited.error();
    // A failed flush leaves the file uncommittable; abandon must still clear the partial
    // temporary.
    EXPECT_FALSE(limited.commit());
    limited.abandon();
    EXPECT_TRUE(namesIn(folder.path()).isEmpty());
}

TEST(OutputFile, FreePathSkipsEveryTakenName)
{
    struct Case {
        QStringList existing;
        const char *wanted;
        const char *expected;
    } cases[] = {
        {{}, "a.mp4", "a.mp4"},
        {{"a.mp4"}, "a.mp4", "a (1).mp4"},
        {{"a.mp4", "a (1).mp4"}, "a.mp4", "a (2).mp4"},
        {{"clip.final.mov"}, "clip.final.mov", "clip.final (1).mov"},
        {{".hidden.mp4"}, ".hidden.mp4", ".hidden (1).mp4"},
        {{"plain"}, "plain", "plain (1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wanted);
        QTemporaryDir folder;
        for (const QString &name : c.existing)
            writeFile(folder.filePath(name), "x");
        // The table shows the rule: " (n)" goes before the last extension only, so
        // "clip.final.mov" becomes "clip.final (1).mov"; a leading dot is no extension separator;
        // a name without extension gets the suffix at its end; n counts past every taken variant.
        EXPECT_EQ(ZTOutputFile::freePath(utf8(folder.filePath(c.wanted))), utf8(folder.filePath(c.expected)));
    }
    // A dangling link is a name too: writing through it would land elsewhere.
    QTemporaryDir folder;
    // QFile::link makes a.mp4 a symbolic link to a path that does not exist.
    ASSERT_TRUE(QFile::link(folder.filePath("nowhere"), folder.filePath("a.mp4")));
    EXPECT_EQ(ZTOutputFile::freePath(utf8(folder.filePath("a.mp4"))), utf8(folder.filePath("a (1).mp4")));
}

TEST(OutputFile, TemporariesOfAKilledRunAreRemovedThoseOfALiveOneKept)
{
    QTemporaryDir folder;
    // A run killed while writing: its file stays, its lock goes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto *killed = new ZTOutputFile(utf8(folder.filePath("killed.mp4")));
        if (killed->create())
            raise(SIGKILL);
        // _exit ends the child without running the test framework again; the parent then sees no
        // signal and fails.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // One more left without a writer, and what is not ours.
    writeFile(folder.filePath(".old.mp4.Ab12Cd.tavrel-partial"), "old");
    writeFile(folder.filePath(".download.part"), "theirs");
    writeFile(folder.filePath("visible.tavrel-partial"), "theirs");
    ASSERT_TRUE(QDir(folder.path()).mkdir(".folder.tavrel-partial"));
    ZTOutputFile live(utf8(folder.filePath("live.mp4")));
    ASSERT_TRUE(live.create());
    const QString liveName = QFileInfo(QString::fromStdString(live.temporaryPath())).fileName();
    // Six names: the killed run's temporary, the old one, the two foreign files, the folder and
    // the live temporary.
    ASSERT_EQ(namesIn(folder.path()).size(), 6);

    // Two are removed, the killed run's temporary and the old writerless one; the visible name,
    // the other suffix, the directory and the live temporary stay.
    EXPECT_EQ(ZTOutputFile::removeStaleTemporaries(utf8(folder.path())), 2);
    EXPECT_EQ(namesIn(folder.path()),
              (QStringList{".download.part", ".folder.tavrel-partial", liveName, "visible.tavrel-partial"}));
    // The sweep must not disturb a live file: it still commits to its wanted name.
    ASSERT_TRUE(live.commit());
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("live.mp4")));
}
}
