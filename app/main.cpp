#include "MiniDumper.h"
#include "VPApplicationWiring.h"
#include "VPCommandLine.h"
#include "VPCrashReport.h"
#include "VPDefine.h"
#include "VPHtmlLog.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTextCodec>

static void setLocaleCodec()
{
    // Kept for the compatibility registry only: on Linux, Qt 6 decodes local
    // 8-bit text (file names, arguments) as UTF-8 whatever codec is set here.
    if (QTextCodec *codec = QTextCodec::codecForName("gbk"))
        QTextCodec::setCodecForLocale(codec);
}

static void selectOpenGL()
{
    // The video item draws with OpenGL into a framebuffer object; both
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

    QApplication application(argc, argv);
    QApplication::setApplicationName(VPDefine::productName());
    QApplication::setOrganizationName(VPDefine::organization());
    QApplication::setApplicationVersion(VPDefine::version());

    VPApplicationWiring::registerTypes();
    VPApplicationWiring wiring;
    wiring.openCommandLineFile(VPCommandLine::fileArgument(argc, argv));
    wiring.load();
    wiring.startPlayback();

    return application.exec();
}
