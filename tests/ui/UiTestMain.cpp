// Qt Quick tests of the UI documents, run against the program's real
// controllers, models and video item. Each test file gets an engine of its
// own with the same types and context properties as the program's.
#include "TestEnvironment.h"
#include "UiTestHelper.h"
#include "VPApplicationWiring.h"
#include "VPConvertController.h"
#include "VPPlayController.h"
#include "VPPlaylistModle.h"
#include "VPRecentlyModle.h"
#include "VPSettings.h"
#include "VPUpdateChecker.h"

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
        VPApplicationWiring::registerTypes();
        m_updateChecker = VPUpdateChecker::instance();
        m_convertController = std::make_unique<VPConvertController>();
        m_playlist = std::make_unique<VPPlaylistModle>();
        m_recently = std::make_unique<VPRecentlyModle>();
        m_convertController->setPlaylistModel(m_playlist.get());
        m_playController = std::make_unique<VPPlayController>();
    }

    ~UiTestSetup() override { VPSettings::settings().sync(); }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QQmlContext *context = engine->rootContext();
        VPApplicationWiring::publish(context, m_playController.get(), m_convertController.get(), m_playlist.get(),
                                     m_recently.get(), m_updateChecker);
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
