/*
 * Runs the program's crash-report mode: it logs to the HTML log folder, tells the user where the
 * dump is when a path was given, and logs the result text that the crashed process passed on.
 */
#include "VPCrashReport.h"

#include "VPDefine.h"
#include "VPHtmlLog.h"
#include "VPModalBox.h"
#include "VPSettings.h"

#include <QApplication>
#include <QMessageBox>

#include <cstring>
#include <limits>

bool VPCrashReport::isRequested(int argc, char **argv)
{
    // Exactly four arguments: program, option, result text and dump path.
    return argc == 4 && argv && argv[1] && strcmp(argv[1], kOption) == 0;
}

int VPCrashReport::run(int argc, char **argv)
{
    // Relies on isRequested having returned true, so argv[2] and argv[3] exist.
    const QString resultText = QString::fromLocal8Bit(argv[2]);
    const QString dumpPath = QString::fromLocal8Bit(argv[3]);
    // No clean-up of the log folder here: it could remove the very dump
    // being reported. That is left to the next start-up.
    VPHtmlLog::installLogHandler(VPSettings::logPath(), std::numeric_limits<qint32>::max());

    if (!dumpPath.isEmpty()) {
        // The application is created only for the box; with an empty path the process just logs.
        QApplication application(argc, argv);
        QApplication::setApplicationName(VPDefine::productName());
        QApplication::setOrganizationName(VPDefine::organization());
        QApplication::setApplicationVersion(VPDefine::version());
        const QString message = userMessage(dumpPath);
        QMessageBox box(QMessageBox::Critical, VPDefine::softCrash(), message, QMessageBox::Ok);
        VPModalBox::exec(box);
        qDebug().noquote() << message;
    }
    qDebug().noquote() << resultLine(resultText);
    return 0;
}

QString VPCrashReport::userMessage(const QString &dumpPath)
{
    return QStringLiteral("%1 experienced an unknown error and had to exit. \n"
                          "However, some error information has been saved in %2. \n"
                          "If you would like to help us debug the problem, please e-mail this file to %3.")
        .arg(QLatin1String(kApplicationId), dumpPath, QStringLiteral(TAVREL_SUPPORT_EMAIL));
}

QString VPCrashReport::resultLine(const QString &resultText)
{
    // Matches the line the crashed process writes to standard error when this mode could not run.
    return QStringLiteral("[MiniDumper] Mini Dump result:[%1]").arg(resultText);
}
