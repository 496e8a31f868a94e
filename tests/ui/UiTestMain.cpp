// Qt Quick tests of the UI documents, run against the program's real
// controllers, models and video item. Each test file gets an engine of its
// own with the same types and context properties as the program's.
#include "UiTestHelper.h"
#include "VPConvertController.h"
#include "VPDefine.h"
#include "VPMediaInfo.h"
#include "VPPlayController.h"
#include "VPPlaylistModle.h"
#include "VPRecentlyModle.h"
#include "VPSettings.h"
#include "VPUpdateChecker.h"
#include "TestEnvironment.h"
#include "VPModle.h"
#include "VPStreamInfo.h"
#include "VPUtility.h"
#include "ZTVideoQuickItem.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>

namespace {

template <typename T>
void registerSingleton(const char *name)
{
    qmlRegisterSingletonType<T>("VPModule", 1, 0, name, [](QQmlEngine *, QJSEngine *) -> QObject * { return new T; });
}

void registerTypes()
{
    registerSingleton<VPDefine>("Define");
    registerSingleton<VPUtility>("Utility");
    registerSingleton<VPSettings>("Settings");
    qmlRegisterType<VPDefine>("VPDefine", 1, 0, "VPDefine");
    qmlRegisterType<VPUtility>("VPUtility", 1, 0, "VPUtility");
    qmlRegisterType<VPSettings>("VPSettings", 1, 0, "VPSettings");
    qmlRegisterType<VPPlayController>("VPPlayController", 1, 0, "VPPlayController");
    qmlRegisterType<VPConvertController>("VPConvertController", 1, 0, "VPConvertController");
    qmlRegisterType<VPPlaylistModle>("VPPlaylistModle", 1, 0, "VPPlaylistModle");
    qmlRegisterType<VPRecentlyModle>("VPRecentlyModle", 1, 0, "VPRecentlyModle");
    qmlRegisterType<ZTVideoQuickItem>("ZTVideoQuickItem", 1, 0, "ZTVideoQuickItem");
    qmlRegisterType<VPUpdateChecker>("VPUpdateChecker", 1, 0, "VPUpdateChecker");
    qmlRegisterType<VPStreamInfo>("VPStreamInfo", 1, 0, "VPStreamInfo");
    qmlRegisterType<VPStreamInfo>("VPMediaInfo", 1, 0, "VPMediaInfo");
    VPModle::registerMetaTypes();
}

class UiTestSetup : public QObject {
    Q_OBJECT
public:
    UiTestSetup()
    {
        // A settings store of the run's own, before anything reads it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        // The start-up update check goes nowhere.
        qputenv("TAVREL_UPDATE_BASE_URL", "http://127.0.0.1:9");
        // A run on a session bus of its own (see CMakeLists.txt) offers the
        // global menu service, so the program finds a desktop that shows
        // menu bars itself.
        m_helper = std::make_unique<UiTestHelper>(qEnvironmentVariableIsSet("TAVREL_TEST_GLOBAL_MENU"));
        registerTypes();
        m_updateChecker = VPUpdateChecker::instance();
        m_convertController = std::make_unique<VPConvertController>();
        m_playlist = std::make_unique<VPPlaylistModle>();
        m_recently = std::make_unique<VPRecentlyModle>();
        m_convertController->setPlaylistModel(m_playlist.get());
        m_playController = std::make_unique<VPPlayController>();
    }

    ~UiTestSetup() override
    {
        VPSettings::settings().sync();
    }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("playController"), m_playController.get());
        context->setContextProperty(QStringLiteral("convertController"), m_convertController.get());
        context->setContextProperty(QStringLiteral("playlistModle"), m_playlist.get());
        context->setContextProperty(QStringLiteral("recentlyModle"), m_recently.get());
        context->setContextProperty(QStringLiteral("updateChecker"), m_updateChecker);
        context->setContextProperty(QStringLiteral("audioStreams"), m_playController->audioSteams());
        context->setContextProperty(QStringLiteral("subtitleStreams"), m_playController->subtitleSteams());
        context->setContextProperty(QStringLiteral("playingMediaInfo"),
                                    static_cast<QObject *>(m_playController->playingMediaInfo()));
        context->setContextProperty(QStringLiteral("uiTest"), m_helper.get());
    }

    void cleanupTestCase()
    {
        // The next file starts from an unloaded player.
        m_playController->loadMedia(nullptr, false);
    }

private:
    QTemporaryDir m_settings{QStringLiteral(TAVREL_BINARY_DIR "/ui-settings-XXXXXX")};
    std::unique_ptr<UiTestHelper> m_helper;
    VPUpdateChecker *m_updateChecker = nullptr;
    std::unique_ptr<VPConvertController> m_convertController;
    std::unique_ptr<VPPlaylistModle> m_playlist;
    std::unique_ptr<VPRecentlyModle> m_recently;
    std::unique_ptr<VPPlayController> m_playController;
};

} // namespace

int main(int argc, char **argv)
{
    tavrelIsolateTestHome();
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    // The program's OpenGL set-up; its dialogs and native menus fall back to
    // Qt Widgets, which needs a QApplication.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication application(argc, argv);
    UiTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "ui", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "UiTestMain.moc"
