// The wiring in this process: what it publishes to the UI, what a file on
// the command line does to the lists, which media starts, how a broken main
// document ends the event loop.
#include "TestFixtures.h"
#include "VPApplicationWiring.h"
#include "VPConvertController.h"
#include "VPMediaInfo.h"
#include "VPPlayController.h"
#include "VPPlaylistModle.h"
#include "VPRecentlyModle.h"
#include "VPModalBox.h"
#include "VPSettings.h"
#include "VPStateStore.h"
#include "EventLoopWait.h"
#include "ZTVideoPlayerControl.h"
#include "ZTVideoQuickItem.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Each test starts with cleared settings and a fresh temporary folder. The suite setup runs once
// per process, so the environment and the type registration are in place before any wiring is
// built.
class WiringTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Sound goes to SDL's dummy driver, so no sound device is needed.
        qputenv("SDL_AUDIODRIVER", "dummy");
        // Nothing listens on port 9 of this machine: update requests fail at once.
        qputenv("TAVREL_UPDATE_BASE_URL", "http://127.0.0.1:9");
        // The types are registered once for the whole suite, before any document is loaded.
        VPApplicationWiring::registerTypes();
    }
    void SetUp() override
    {
        // The settings store is shared by the whole process, so values that one test stored would
        // otherwise reach the next test.
        VPSettings::settings().clear();
        ASSERT_TRUE(m_folder.isValid());
    }

    // Copies the two-second fixture clip into the folder under name and returns its path; a failed
    // copy is reported, but the path is still returned.
    QString clip(const QString &name)
    {
        const QString target = m_folder.filePath(name);
        EXPECT_TRUE(QFile::copy(fixturePath("wiring_2s.mp4"), target));
        return target;
    }
    // Every call overwrites the same document.qml. The QFile closes, flushing the text, when the
    // function returns, which is before anything loads the document.
    QString document(const QByteArray &text)
    {
        QFile file(m_folder.filePath("document.qml"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    // Stores a playlist of paths, position pos each, current entry current.
    static void storePlaylist(const QStringList &paths, double pos, int current)
    {
        QVariantList entries;
        for (const QString &path : paths)
            entries.append(QJsonObject{{"VideoPlayerKey-url", path}, {"VideoPlayerKey-pos", pos}});
        VPSettings::settings().setValue("VideoPlayerKey-playlist", entries);
        VPSettings::settings().setValue("VideoPlayerKey-playlist-index", current);
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(WiringTest, EveryModuleResolvesAndTheControllersArePublished)
{
    VPApplicationWiring wiring;
    const QString path = document(R"(
import QtQuick
import VPModule 1.0
import VPDefine 1.0
import VPUtility 1.0
import VPSettings 1.0
import VPPlayController 1.0
import VPConvertController 1.0
import VPPlaylistModle 1.0
import VPRecentlyModle 1.0
import VPStreamInfo 1.0
import VPMediaInfo 1.0
import ZTVideoQuickItem 1.0
import VPUpdateChecker 1.0
Item {
    property string product: Define.productName()
    property bool mkvIsVideo: Utility.isVideo("MKV")
    property real maxVolume: Settings.maxVolume()
    property int listLoop: VPPlaylistModle.ListLoop
    property bool published: playController !== null && convertController !== null && playlistModle !== null
        && recentlyModle !== null && updateChecker !== null && audioStreams === playController.audioSteams()
        && subtitleStreams === playController.subtitleSteams() && playingMediaInfo === null
    property bool bound: video.playerControl === playController.asPlayer()
    property int created: [defineItem, settingsItem, streamItem].filter(function (o) { return o !== null }).length
    ZTVideoQuickItem { id: video; playerControl: playController.asPlayer() }
    VPDefine { id: defineItem }
    VPSettings { id: settingsItem }
    VPStreamInfo { id: streamItem }
}
)");
    wiring.load(QUrl::fromLocalFile(path));
    // Exactly one root object shows that the document, with all of its imports, loaded.
    ASSERT_EQ(wiring.engine()->rootObjects().size(), 1);
    QObject *root = wiring.engine()->rootObjects().first();
    EXPECT_EQ(root->property("product").toString(), "Tavrel Video Player");
    EXPECT_TRUE(root->property("mkvIsVideo").toBool());
    EXPECT_DOUBLE_EQ(root->property("maxVolume").toDouble(), 1.5);
    // The enum value ListLoop, read from QML, is expected to be 1.
    EXPECT_EQ(root->property("listLoop").toInt(), 1);
    EXPECT_TRUE(root->property("published").toBool());
    EXPECT_TRUE(root->property("bound").toBool());
    // created counts the instances that came out non-null, so 3 means VPDefine, VPSettings and
    // VPStreamInfo can each be created from QML.
    EXPECT_EQ(root->property("created").toInt(), 3);
}

TEST_F(WiringTest, ABrokenMainDocumentEndsTheEventLoopWithMinusOne)
{
    VPApplicationWiring wiring;
    // The import cannot resolve, so the document fails to load.
    wiring.load(QUrl::fromLocalFile(document("import NoSuchModule 1.0\nItem {}\n")));
    // Only a guard against a hang; the exit comes at the first turn.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
    // A failed document ends the loop with -1; on a hang the guard's exit(1) would give 1 instead,
    // which tells the two apart.
    EXPECT_EQ(QCoreApplication::exec(), -1);
}

TEST_F(WiringTest, APlayableCommandLineFileBecomesCurrentAndFirstAndResumesWhereItWasLeft)
{
    const QString other = clip("other.mp4");
    const QString named = clip("named.mp4");
    // other is current at index 0 and named sits at index 1, both at position 1500000, and only
    // other is a recent file.
    storePlaylist({other, named}, 1500000, 0);
    VPSettings::settings().setValue("VideoPlayerKey-recentlist",
                                    QVariantList{QJsonObject{{"VideoPlayerKey-url", other}}});

    VPApplicationWiring wiring;
    // Because named is already in the playlist, it becomes current without being added: the count
    // stays 2, and the recent list grows from one entry to two, with named first.
    wiring.openCommandLineFile(named);
    ASSERT_NE(wiring.commandLineMedia(), nullptr);
    EXPECT_EQ(wiring.playlist()->mediasCount(), 2);
    EXPECT_EQ(wiring.playlist()->currentIndex(), 1);
    EXPECT_EQ(wiring.recentFiles()->mediasCount(), 2);
    EXPECT_EQ(wiring.recentFiles()->mediaAtIndex(0)->path(), named);
    // One record for both lists, with the place the last run left it at.
    EXPECT_EQ(wiring.commandLineMedia(), wiring.playlist()->mediaAtIndex(1));
    // The recent list's second entry and the playlist's first are the very same object, since the
    // pointers compare equal.
    EXPECT_EQ(wiring.recentFiles()->mediaAtIndex(1), wiring.playlist()->mediaAtIndex(0));
    EXPECT_EQ(wiring.commandLineMedia()->position(), 1500000);

    wiring.startPlayback();
    EXPECT_EQ(wiring.playController()->playingMediaInfo(), wiring.commandLineMedia());
    EXPECT_TRUE(wiring.playController()->hasMedia());
    // A position at or above 1000000 after the start shows that playback went on from the stored
    // 1500000, not from zero.
    EXPECT_GE(wiring.commandLineMedia()->position(), 1000000);
}

// The program loads the file it starts with before its window, so that the
// first picture is decoded while the window is made. The window, made
// after, hears of the media once more and shows that picture.
TEST_F(WiringTest, TheStartMediaLoadsBeforeTheWindowAndTheWindowCatchesUp)
{
    const QString named = clip("named.mp4");
    VPApplicationWiring wiring;
    wiring.openCommandLineFile(named);
    // loadStartMedia loads the command-line media with no window and does not play it;
    // startPlayback later starts it.
    wiring.loadStartMedia();
    EXPECT_TRUE(wiring.playController()->hasMedia());
    EXPECT_EQ(wiring.playController()->playingMediaInfo(), wiring.commandLineMedia());
    EXPECT_FALSE(wiring.playController()->isPlaying()) << "it plays once the window is there";
    // The first picture is decoded with no window to show it (a snapshot
    // can be taken of it).
    const QByteArray snapshot = m_folder.filePath("first.png").toUtf8();
    // Decoding runs on its own, so the test polls until saveSnapshot reports 0 for a picture
    // written to first.png.
    ASSERT_TRUE(waitWithEvents([&] { return wiring.playController()->asPlayer()->saveSnapshot(snapshot) == 0; }));

    // The document counts mediaChanged signals and records whether mediaLoaded was already true
    // when each one arrived.
    const QString path = document(R"(
import QtQuick
import ZTVideoQuickItem 1.0
Item {
    property int mediaChanges: 0
    property bool loadedWhenTold: false
    width: 64; height: 36
    ZTVideoQuickItem { objectName: "video"; anchors.fill: parent; playerControl: playController.asPlayer() }
    Connections {
        target: playController
        function onMediaChanged() {
            mediaChanges += 1;
            loadedWhenTold = playController.mediaLoaded;
        }
    }
}
)");
    wiring.load(QUrl::fromLocalFile(path));
    ASSERT_EQ(wiring.engine()->rootObjects().size(), 1);
    QObject *root = wiring.engine()->rootObjects().first();
    auto *video = root->findChild<ZTVideoQuickItem *>("video");
    ASSERT_NE(video, nullptr);
    // That picture reaches the item, still paused.
    ASSERT_TRUE(waitWithEvents([&] { return video->picture().frame() != nullptr; }));

    // After the window exists, startPlayback emits mediaChanged exactly once more, with the media
    // already loaded; that is the signal the window catches up on.
    wiring.startPlayback();
    EXPECT_EQ(root->property("mediaChanges").toInt(), 1);
    EXPECT_TRUE(root->property("loadedWhenTold").toBool());
    // The player takes the request on its own thread.
    EXPECT_TRUE(waitWithEvents([&] { return wiring.playController()->isPlaying(); }));
}

TEST_F(WiringTest, AnUnplayableCommandLineFileChangesNothingAndTheCurrentEntryResumes)
{
    const QString stored = clip("stored.mp4");
    // One stored entry at position 1000000, which every case below should fall back to.
    storePlaylist({stored}, 1000000, 0);
    QFile text(m_folder.filePath("notes.mp4"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video");
    text.close();

    QStringList boxes;
    // The hook answers each box with Ok instead of showing it. It records the title, the text and
    // the first line of the informative text, so the test neither blocks nor loses the wording.
    VPModalBox::setAnswerHook([&boxes](const QMessageBox &box) {
        boxes.append(box.windowTitle() + "|" + box.text() + "|" + box.informativeText().section('\n', 0, 0));
        return QMessageBox::Ok;
    });
    // Each case pairs an argument with the boxes it should raise: an existing file that is not a
    // video, a missing path, a folder, and an empty argument that raises none.
    const struct {
        QString argument;
        QStringList boxes;
    } cases[] = {
        {text.fileName(),
         {"Cannot Play File|\u201Cnotes.mp4\u201D cannot be played.|It is not a video or audio file, or it is damaged."}},
        {m_folder.filePath("missing.mp4"),
         {"Cannot Play File|\u201Cmissing.mp4\u201D cannot be played.|The file does not exist. It may have been "
          "moved, renamed or deleted."}},
        {m_folder.path(),
         {"Cannot Play File|\u201C" + QFileInfo(m_folder.path()).fileName()
          + "\u201D cannot be played.|It is a folder, not a file."}},
        {QString(), {}},
    };
    for (const auto &c : cases) {
        const QString &argument = c.argument;
        boxes.clear();
        // Each case builds its own wiring, which reads the stored playlist afresh.
        VPApplicationWiring wiring;
        wiring.openCommandLineFile(argument);
        // A rejected argument adds nothing: the playlist keeps its one stored entry and the recent
        // list stays empty.
        EXPECT_EQ(wiring.commandLineMedia(), nullptr);
        EXPECT_EQ(wiring.playlist()->mediasCount(), 1);
        EXPECT_EQ(wiring.recentFiles()->mediasCount(), 0);

        wiring.startPlayback();
        VPMediaInfo *playing = wiring.playController()->playingMediaInfo();
        ASSERT_NE(playing, nullptr) << argument.toStdString();
        EXPECT_EQ(playing->path(), stored);
        // The adapter went to the stored place before the engine started.
        EXPECT_GE(playing->position(), 500000);
        // The box is answered once the event loop turns.
        waitWithEvents([&] { return boxes.size() >= c.boxes.size(); }, 10000);
        EXPECT_EQ(boxes, c.boxes) << argument.toStdString();
    }
    // The hook is static and its lambda refers to boxes, which goes out of scope here, so it is
    // cleared before any later test raises a box.
    VPModalBox::setAnswerHook(nullptr);
}

TEST_F(WiringTest, ChangesAreStoredSoonAfterwardsByReplacingTheStoreFile)
{
    const QString first = clip("first.mp4");
    const QString second = clip("second.mp4");
    VPApplicationWiring wiring;
    VPStateStore *store = wiring.stateStore();
    VPSettings::settings().setValue("marker", 1);
    // sync writes the file, so that it exists before its inode is taken.
    VPSettings::settings().sync();
    const QString file = VPSettings::settings().fileName();
    // The store file's inode, 0 when stat fails; a different inode after a store means the file
    // was replaced, not rewritten in place.
    const auto identity = [&file] {
        struct stat status {};
        return stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    const ino_t before = identity();
    ASSERT_NE(before, ino_t(0));
    const int storesBefore = store->storeCount();

    // A burst of changes: one store, soon after.
    VPMediaInfo *added = wiring.playlist()->addMedia(QUrl::fromLocalFile(first));
    ASSERT_NE(added, nullptr);
    wiring.playlist()->addMedia(QUrl::fromLocalFile(second));
    wiring.playlist()->setCurrentIndex(1);
    wiring.playController()->setVolume(0.25);
    // Right after four changes the store is pending and the count is unchanged, so writing waits
    // instead of following each change.
    EXPECT_TRUE(store->isPending());
    EXPECT_EQ(store->storeCount(), storesBefore) << "not written at every change";
    // Up to 30 s for the delayed store; exactly one more store then covers all four changes.
    ASSERT_TRUE(waitWithEvents([&] { return store->storeCount() > storesBefore; }, 30000));
    EXPECT_EQ(store->storeCount(), storesBefore + 1);

    // A separate INI reader checks what actually reached the disk, not what the process holds in
    // memory.
    QSettings reader(file, QSettings::IniFormat);
    QStringList urls;
    for (const QVariant &entry : reader.value("VideoPlayerKey-playlist").toList())
        urls.append(entry.toJsonObject().value("VideoPlayerKey-url").toString());
    EXPECT_EQ(urls, (QStringList{first, second}));
    EXPECT_EQ(reader.value("VideoPlayerKey-playlist-index").toInt(), 1);
    EXPECT_DOUBLE_EQ(reader.value("VPPlayerVolumeKey").toDouble(), 0.25);
    // Written to a new file that replaced the old one: a reader (or a kill)
    // never meets a half-written store.
    EXPECT_NE(identity(), before);
    // Only the store file is left in its folder, hidden files included, so no temporary copy
    // remains after the replacement.
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(file).fileName()});
}

TEST_F(WiringTest, NothingPlaysWithoutAFileOrAStoredEntry)
{
    VPApplicationWiring wiring;
    wiring.openCommandLineFile(QString());
    wiring.startPlayback();
    EXPECT_FALSE(wiring.playController()->hasMedia());
    EXPECT_EQ(wiring.playController()->asPlayer()->state(), 0);
}

TEST_F(WiringTest, QuitCancelsARunningConversionAndEndsWithZero)
{
    const QString source = m_folder.filePath("long.mp4");
    ASSERT_TRUE(QFile::copy(fixturePath("desktop_30s.mp4"), source));
    QTemporaryDir output;
    // The wiring is held in a unique_ptr so that it can be destroyed at a chosen moment, after the
    // loop ends, to check what it leaves behind.
    auto wiring = std::make_unique<VPApplicationWiring>();
    VPConvertController *converter = wiring->convertController();
    converter->setOutputFolder(output.path());
    QList<int> ends;
    QObject::connect(converter, &VPConvertController::convertEnded, [&ends](int code) { ends.append(code); });
    // quit is called from convertStarted, so it arrives while the conversion is running.
    QObject::connect(converter, &VPConvertController::convertStarted, [&wiring] { wiring->quit(); });
    converter->convertMedia(QUrl::fromLocalFile(source));
    // The conversion already counts as running straight after convertMedia, before the event loop
    // turns.
    ASSERT_TRUE(converter->isConvertting());
    // Only a guard against a hang.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
    // quit ends the loop with 0; the guard's exit(1) would give 1 on a hang.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // The conversion's end report, sent as the worker stopped.
    ASSERT_TRUE(waitWithEvents([&] { return !ends.isEmpty(); }, 30000));
    // Exactly one end report arrives, and its code, 1, is the one this test takes for a cancel.
    EXPECT_EQ(ends, QList<int>{1}) << "cancelled, not finished";
    EXPECT_FALSE(converter->isConvertting());
    // Once the program has ended, nothing of the conversion is left: no
    // output and no temporary file.
    wiring.reset();
    EXPECT_EQ(QDir(output.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}
