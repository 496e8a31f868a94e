#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QQmlApplicationEngine;
class QQmlContext;
class VPConvertController;
class VPMediaControls;
class VPMediaInfo;
class VPPlayController;
class VPPlaylistModle;
class VPRecentlyModle;
class VPStateStore;
class VPUpdateChecker;

// Publishes the application objects to the UI and starts playback. It
// creates the long-lived objects in the order their users need them and
// ends them so that the UI, whose main window stores the lists and the
// volume as it goes, is gone before any object it stores.
class VPApplicationWiring {
public:
    // "qrc:/TavrelVideoPlayer/main.qml", compiled at build time.
    static QUrl mainDocument();
    // Makes the application classes known to the UI engine; once per process.
    static void registerTypes();
    // Publishes the objects to the documents of `context` under the names
    // the UI uses (also for the UI tests' engines).
    static void publish(QQmlContext *context, VPPlayController *playController, VPConvertController *convertController,
                        VPPlaylistModle *playlist, VPRecentlyModle *recentFiles, VPUpdateChecker *updateChecker);

    // The update checker (its requests held), the convert controller, the
    // two lists (loaded from the settings store), the UI engine and the play
    // controller, published to the UI.
    VPApplicationWiring();
    ~VPApplicationWiring();

    // Probes a local file named on the command line and, when it plays,
    // lists it in the playlist (as the current entry) and first in the
    // recent files. An empty path changes nothing; an unplayable file
    // changes nothing but a message that startPlayback() shows.
    void openCommandLineFile(const QString &path);
    // The same with the file already checked: `problem` is what
    // VPOpenProblem::check() said of it (a VPOpenProblem::Kind).
    void openCommandLineFile(const QString &path, int problem);
    // Loads a UI document; the event loop ends with -1 when it does not
    // create its root object. The main window's geometry is then restored
    // and followed, and the media controls go on the session bus.
    void load(const QUrl &document = mainDocument());
    // Loads the command-line file, else the playlist's current entry, at its
    // stored position; nothing when there is neither. First the subtitle
    // cache lets go of the copies no listed file uses. Made before load(),
    // the player decodes the first picture while the document loads, and
    // the window shows it as soon as its video item is there.
    void loadStartMedia();
    // Plays what loadStartMedia() loaded (loading it first when it was not
    // called). The update checker, held since construction, sends its
    // requests some seconds later.
    void startPlayback();
    // Ends the program as closing the main window does, without asking: a
    // running conversion is cancelled, the state is stored and the event
    // loop ends with 0. For the session's requests to quit (signals).
    void quit();
    void cleanSubtitleCache();

    VPPlayController *playController() const { return m_playController.get(); }
    VPPlaylistModle *playlist() const { return m_playlist.get(); }
    VPRecentlyModle *recentFiles() const { return m_recentFiles.get(); }
    VPConvertController *convertController() const { return m_convertController.get(); }
    QQmlApplicationEngine *engine() const { return m_engine.get(); }
    VPStateStore *stateStore() const { return m_stateStore.get(); }
    VPMediaControls *mediaControls() const { return m_mediaControls.get(); }
    // The entry the command line asked for, or null.
    VPMediaInfo *commandLineMedia() const { return m_commandLineMedia; }

private:
    VPApplicationWiring(const VPApplicationWiring &) = delete;
    VPApplicationWiring &operator=(const VPApplicationWiring &) = delete;

    void publish();
    void connectMediaControls(QObject *root);

    // GUI thread only, as is every field. The process's one checker, never
    // deleted.
    VPUpdateChecker *m_updateChecker;
    std::unique_ptr<VPConvertController> m_convertController;
    std::unique_ptr<VPPlaylistModle> m_playlist;
    std::unique_ptr<VPRecentlyModle> m_recentFiles;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<VPPlayController> m_playController;
    std::unique_ptr<VPStateStore> m_stateStore;
    std::unique_ptr<VPMediaControls> m_mediaControls;
    // Borrowed from the recent-files list.
    VPMediaInfo *m_commandLineMedia;
    // Whether loadStartMedia() ran.
    bool m_startMediaLoaded = false;
    // Why the command line's file does not play (a VPOpenProblem::Kind).
    int m_commandLineProblem = 0;
    QString m_commandLineProblemPath;
};
