#include "MiniDumper.h"
#include "VPApplicationWiring.h"
#include "VPCommandLine.h"
#include "VPCrashReport.h"
#include "TavrelBuildConfig.h"
#include "VPDefine.h"
#include "VPGraphicsBackend.h"
#include "VPHtmlLog.h"
#include "VPOpenProblem.h"
#include "VPQuitSignals.h"
#include "VPSingleInstance.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTextCodec>

#include <SDL.h>

#include <clocale>
#include <future>

static void setLocaleCodec()
{
    // Kept for the compatibility registry only: on Linux, Qt 6 decodes local
    // 8-bit text (file names, arguments) as UTF-8 whatever codec is set here.
    if (QTextCodec *codec = QTextCodec::codecForName("gbk"))
        QTextCodec::setCodecForLocale(codec);
}

static void selectGraphics()
{
    // Both settings must be made before the application object exists.
    // With a GPU the video item draws with OpenGL inside the window's own
    // pass; without one, Qt Quick paints and the picture is painted.
    const VPGraphicsBackend::Kind kind = VPGraphicsBackend::choose(QProcessEnvironment::systemEnvironment());
    qInfo("windows drawn with %s", qPrintable(VPGraphicsBackend::nameOf(kind)));
    if (kind == VPGraphicsBackend::Kind::Software) {
        // Painted on the GUI thread: Qt 6.4's threaded loop for this
        // renderer can deadlock when a window is destroyed.
        qputenv("QSG_RENDER_LOOP", "basic");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return;
    }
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
    selectGraphics();
    // SDL's own handlers would take SIGINT and SIGTERM from the program and
    // post them as events that nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    // Whether the command-line file plays is found out (its decoders made)
    // on a thread of its own while the application's objects are made. The
    // locale is set first, as the application object would set it, not
    // while the probe reads. The application object takes Qt's own options
    // out of argv: the file named after that is checked anew if the guess
    // made before was not it.
    setlocale(LC_ALL, "");
    const bool qtOption = argc == 2 && argv[1] && argv[1][0] == '-';
    const QString guessed = qtOption ? QString() : VPCommandLine::fileArgument(argc, argv);
    std::future<VPOpenProblem::Kind> guessedProblem;
    if (!guessed.isEmpty())
        guessedProblem = std::async(std::launch::async, [guessed] { return VPOpenProblem::check(guessed); });

    QApplication application(argc, argv);
    QApplication::setApplicationName(VPDefine::productName());
    QApplication::setOrganizationName(VPDefine::organization());
    QApplication::setApplicationVersion(VPDefine::version());
    // Matches the window to its desktop entry (icon, name, taskbar group).
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVREL_APPLICATION_ID));
    const QString file = VPCommandLine::fileArgument(argc, argv);
    // A file opened while the player runs goes to that player.
    if (!file.isEmpty() && VPSingleInstance::isEnabled() && VPSingleInstance::handOff(file))
        return 0;
    VPQuitSignals quitSignals;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { VPQuitSignals::markShuttingDown(); });

    VPApplicationWiring::registerTypes();
    VPApplicationWiring wiring;
    QObject::connect(&quitSignals, &VPQuitSignals::quitRequested, &application, [&wiring] { wiring.quit(); });
    if (!file.isEmpty() && file == guessed)
        wiring.openCommandLineFile(file, guessedProblem.get());
    else
        wiring.openCommandLineFile(file);
    wiring.loadStartMedia();
    wiring.load();
    wiring.startPlayback();

    return application.exec();
}
