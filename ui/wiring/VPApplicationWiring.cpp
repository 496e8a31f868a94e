#include "VPApplicationWiring.h"

#include "VPConvertController.h"
#include "VPDefine.h"
#include "VPExternalOpener.h"
#include "VPMediaControls.h"
#include "VPMediaInfo.h"
#include "VPModle.h"
#include "VPPlayController.h"
#include "VPPlaylistModle.h"
#include "VPRecentlyModle.h"
#include "VPOpenProblem.h"
#include "VPQuitSignals.h"
#include "VPSettings.h"
#include "VPStateStore.h"
#include "VPStreamInfo.h"
#include "VPSubtitleCache.h"
#include "VPThumbnailItem.h"
#include "VPThumbnailSource.h"
#include "VPUpdateChecker.h"
#include "VPUtility.h"
#include "ZTDemuxerSource.h"
#include "ZTRef.h"
#include "ZTVideoQuickItem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTimer>
#include <QWindow>
#include <QtQml>

namespace {

// How long after the start of playback the update checker's requests wait.
constexpr int kQuietStartMs = 3000;

template <typename T>
void registerSingleton(const char *name)
{
    // A new object per engine; the engine owns and ends it.
    qmlRegisterSingletonType<T>("VPModule", 1, 0, name, [](QQmlEngine *, QJSEngine *) -> QObject * { return new T; });
}

} // namespace

QUrl VPApplicationWiring::mainDocument()
{
    return QUrl(QStringLiteral("qrc:/TavrelVideoPlayer/main.qml"));
}

void VPApplicationWiring::registerTypes()
{
    registerSingleton<VPDefine>("Define");
    registerSingleton<VPUtility>("Utility");
    registerSingleton<VPSettings>("Settings");
    qmlRegisterType<VPExternalOpener>("VPModule", 1, 0, "ExternalOpener");
    qmlRegisterType<VPDefine>("VPDefine", 1, 0, "VPDefine");
    // The UI uses the helpers through the singletons only; the module keeps
    // its historic type.
    qmlRegisterType<VPDefine>("VPUtility", 1, 0, "VPUtility");
    qmlRegisterType<VPSettings>("VPSettings", 1, 0, "VPSettings");
    qmlRegisterType<VPPlayController>("VPPlayController", 1, 0, "VPPlayController");
    qmlRegisterType<VPConvertController>("VPConvertController", 1, 0, "VPConvertController");
    qmlRegisterType<VPPlaylistModle>("VPPlaylistModle", 1, 0, "VPPlaylistModle");
    qmlRegisterType<VPRecentlyModle>("VPRecentlyModle", 1, 0, "VPRecentlyModle");
    qmlRegisterType<ZTVideoQuickItem>("ZTVideoQuickItem", 1, 0, "ZTVideoQuickItem");
    qmlRegisterType<VPUpdateChecker>("VPUpdateChecker", 1, 0, "VPUpdateChecker");
    qmlRegisterType<VPStreamInfo>("VPStreamInfo", 1, 0, "VPStreamInfo");
    qmlRegisterType<VPThumbnailSource>("VPThumbnail", 1, 0, "VPThumbnailSource");
    qmlRegisterType<VPThumbnailItem>("VPThumbnail", 1, 0, "VPThumbnailItem");
    // Imported by the UI without using a type from it.
    qmlRegisterType<VPStreamInfo>("VPMediaInfo", 1, 0, "VPMediaInfo");
    VPModle::registerMetaTypes();
}

VPApplicationWiring::VPApplicationWiring()
    : m_updateChecker(VPUpdateChecker::instance(VPUpdateChecker::Start::Held)),
      m_convertController(std::make_unique<VPConvertController>()),
      m_playlist(std::make_unique<VPPlaylistModle>()),
      m_recentFiles(std::make_unique<VPRecentlyModle>()),
      m_engine(std::make_unique<QQmlApplicationEngine>()),
      m_playController(std::make_unique<VPPlayController>()),
      m_stateStore(std::make_unique<VPStateStore>(m_playlist.get(), m_recentFiles.get(), m_playController.get())),
      m_mediaControls(std::make_unique<VPMediaControls>(m_playController.get())),
      m_commandLineMedia(nullptr)
{
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/AppIcon.png")));
    m_convertController->setPlaylistModel(m_playlist.get());
    publish();
}

VPApplicationWiring::~VPApplicationWiring()
{
    // Everything once more, with the window's geometry, while all the
    // objects still exist; the main window stores the lists and the volume
    // again when the engine destroys it.
    m_stateStore->storeNow();
    m_stateStore->forget();
    m_mediaControls.reset();
    m_engine.reset();
    // Stopping the engine's threads and the sound device before the
    // process ends; the record it holds is released to the lists.
    m_playController.reset();
    m_recentFiles.reset();
    m_playlist.reset();
    m_convertController.reset();
}

void VPApplicationWiring::publish()
{
    publish(m_engine->rootContext(), m_playController.get(), m_convertController.get(), m_playlist.get(),
            m_recentFiles.get(), m_updateChecker);
}

void VPApplicationWiring::publish(QQmlContext *context, VPPlayController *playController,
                                  VPConvertController *convertController, VPPlaylistModle *playlist,
                                  VPRecentlyModle *recentFiles, VPUpdateChecker *updateChecker)
{
    context->setContextProperty(QStringLiteral("playController"), playController);
    context->setContextProperty(QStringLiteral("convertController"), convertController);
    context->setContextProperty(QStringLiteral("playlistModle"), playlist);
    context->setContextProperty(QStringLiteral("recentlyModle"), recentFiles);
    context->setContextProperty(QStringLiteral("updateChecker"), updateChecker);
    context->setContextProperty(QStringLiteral("audioStreams"), playController->audioSteams());
    context->setContextProperty(QStringLiteral("subtitleStreams"), playController->subtitleSteams());
    context->setContextProperty(QStringLiteral("playingMediaInfo"), playController->playingMediaInfo());
}

void VPApplicationWiring::openCommandLineFile(const QString &path)
{
    // Only a probe: the source is closed again at once.
    if (!path.isEmpty())
        openCommandLineFile(path, VPOpenProblem::check(path));
}

void VPApplicationWiring::openCommandLineFile(const QString &path, int problem)
{
    if (path.isEmpty())
        return;
    m_commandLineProblem = problem;
    if (m_commandLineProblem != VPOpenProblem::None) {
        m_commandLineProblemPath = path;
        return;
    }
    // The check has just opened it: the playlist need not again.
    VPMediaInfo *entry = m_playlist->addPlayableMedia(QUrl::fromLocalFile(path));
    if (!entry)
        return;
    m_playlist->setCurrentIndex(m_playlist->indexOfMedia(entry));
    m_commandLineMedia = m_recentFiles->addMediaInfo(entry);
    m_recentFiles->mediaToFront(m_commandLineMedia);
}

void VPApplicationWiring::load(const QUrl &document)
{
    QObject::connect(
        m_engine.get(), &QQmlApplicationEngine::objectCreated, QCoreApplication::instance(),
        [document](QObject *object, const QUrl &url) {
            if (!object && url == document)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    m_engine->load(document);
    const QList<QObject *> roots = m_engine->rootObjects();
    if (roots.isEmpty())
        return;
    QObject *root = roots.first();
    auto *window = qobject_cast<QWindow *>(root);
    m_stateStore->trackWindow(window);
    connectMediaControls(root);
}

void VPApplicationWiring::connectMediaControls(QObject *root)
{
    VPMediaControls *controls = m_mediaControls.get();
    // The playlist's order and the window live in the UI document.
    QObject::connect(controls, &VPMediaControls::nextRequested, root,
                     [root] { QMetaObject::invokeMethod(root, "playAdjacentEntry", Q_ARG(QVariant, 1)); });
    QObject::connect(controls, &VPMediaControls::previousRequested, root,
                     [root] { QMetaObject::invokeMethod(root, "playAdjacentEntry", Q_ARG(QVariant, -1)); });
    QObject::connect(controls, &VPMediaControls::openRequested, root, [root](const QUrl &file) {
        QMetaObject::invokeMethod(root, "playMediaWithURL", Q_ARG(QVariant, QVariant::fromValue(file)));
    });
    QObject::connect(controls, &VPMediaControls::raiseRequested, root, [root] {
        if (auto *window = qobject_cast<QWindow *>(root)) {
            window->show();
            window->raise();
            window->requestActivate();
        }
    });
    QObject::connect(controls, &VPMediaControls::quitRequested, root, [this] { quit(); });
    if (!controls->publish())
        qInfo("media controls: no session bus, or the name is taken");
}

void VPApplicationWiring::cleanSubtitleCache()
{
    QStringList inUse;
    for (const VPModle *list :
         {static_cast<const VPModle *>(m_playlist.get()), static_cast<const VPModle *>(m_recentFiles.get())}) {
        for (const VPMediaInfo *media : list->medias())
            inUse += media->subtitleFiles();
    }
    VPSubtitleCache().clean(inUse);
}

void VPApplicationWiring::loadStartMedia()
{
    if (m_startMediaLoaded)
        return;
    m_startMediaLoaded = true;
    // Before anything plays: the copies no listed file uses any more go.
    cleanSubtitleCache();
    // Either resumes where it stopped (a file played to its end is at 0).
    VPMediaInfo *media = m_commandLineMedia ? m_commandLineMedia : m_playlist->currentMedia();
    if (media)
        m_playController->loadMedia(media, false);
}

void VPApplicationWiring::startPlayback()
{
    // The update service hears from this run once the start is over.
    QTimer::singleShot(kQuietStartMs, m_updateChecker, &VPUpdateChecker::release);
    // Said once the main window is there; the stored entry still plays.
    if (m_commandLineProblem != VPOpenProblem::None)
        VPOpenProblem::show(m_commandLineProblemPath, static_cast<VPOpenProblem::Kind>(m_commandLineProblem));
    if (m_startMediaLoaded) {
        // The window came after the media: what it shows of it is brought
        // up to date.
        m_playController->announceMedia();
    } else {
        loadStartMedia();
    }
    if (m_playController->hasMedia())
        m_playController->play();
}

void VPApplicationWiring::quit()
{
    VPQuitSignals::markShuttingDown();
    // Cancelled, not finished: its worker stops at its next frame and the
    // controller waits for it when it is destroyed.
    if (m_convertController->isConvertting())
        m_convertController->stop();
    m_stateStore->storeNow();
    QCoreApplication::exit(0);
}
