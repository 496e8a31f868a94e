#include "MiniDumper.h"
#include "VPApplicationWiring.h"
#include "VPCommandLine.h"
#include "VPCrashReport.h"
#include "TavrelBuildConfig.h"
#include "VPDefine.h"
#include "VPHtmlLog.h"
#include "VPQuitSignals.h"
#include "VPSingleInstance.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTextCodec>

#include <SDL.h>

static void setLocaleCodec()
{
    // Kept for the compatibility registry only: on Linux, Qt 6 decodes local
    // 8-bit text (file names, arguments) as UTF-8 whatever codec is set here.
    if (QTextCodec *codec = QTextCodec::codecForName("gbk"))
        QTextCodec::setCodecForLocale(codec);
}

static void selectOpenGL()
{
    // The video item draws with OpenGL inside the window's own pass; both
    // settings must be made before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

int main(int argc, char **argv)
{
    // A crashed run starts the program again to report the crash.
    if (VPCrashReport::isRequested(argc, argv))
        return VPCrashReport::run(argc, argv);

    VPHtmlLog::startLogging();
    setLocaleCodec();
    MiniDumper miniDumper;
    selectOpenGL();
    // SDL's own handlers would take SIGINT and SIGTERM from the program and
    // post them as events that nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    QApplication application(argc, argv);
    QApplication::setApplicationName(VPDefine::productName());
    QApplication::setOrganizationName(VPDefine::organization());
    QApplication::setApplicationVersion(VPDefine::version());
    // Matches the window to its desktop entry (icon, name, taskbar group).
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVREL_APPLICATION_ID));
    // A file opened while the player runs goes to that player.
    const QString file = VPCommandLine::fileArgument(argc, argv);
    if (!file.isEmpty() && VPSingleInstance::isEnabled() && VPSingleInstance::handOff(file))
        return 0;
    VPQuitSignals quitSignals;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { VPQuitSignals::markShuttingDown(); });

    VPApplicationWiring::registerTypes();
    VPApplicationWiring wiring;
    QObject::connect(&quitSignals, &VPQuitSignals::quitRequested, &application, [&wiring] { wiring.quit(); });
    wiring.openCommandLineFile(file);
    wiring.load();
    wiring.startPlayback();

    return application.exec();
}
