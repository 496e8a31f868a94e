/*
 * Runs xdg-open once per request in a child QProcess and turns its outcome into at most one
 * failed() signal. A start failure, a crash or a non-zero exit counts as failure; a clean exit, or
 * a process still running after PatienceMs, counts as opened. The three sources share one settled
 * flag, so whichever comes first decides.
 */
#include "VPExternalOpener.h"

#include <QProcess>
#include <QTimer>

VPExternalOpener::VPExternalOpener(QObject *parent) : QObject(parent)
{
}

QString VPExternalOpener::shownAddress(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

void VPExternalOpener::openLocal(const QString &path)
{
    open(QUrl::fromLocalFile(path));
}

void VPExternalOpener::open(const QUrl &url)
{
    const QString address = shownAddress(url);
    // An invalid URL, or one with no displayable form, fails at once without starting a process.
    if (!url.isValid() || address.isEmpty()) {
        emit failed(address);
        return;
    }
    auto *opener = new QProcess(this);
    opener->setProgram(QStringLiteral("xdg-open"));
    // The URL is passed percent-encoded, so a space becomes %20.
    opener->setArguments({url.toString(QUrl::FullyEncoded)});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // Each outcome is told once; the process object goes after it, or
    // after the patience runs out (the opener then runs on, detached).
    auto settled = std::make_shared<bool>(false);
    auto settle = [this, opener, settled, address](bool opened) {
        if (*settled)
            return;
        *settled = true;
        if (!opened)
            emit failed(address);
    };
    connect(opener, &QProcess::errorOccurred, this, [settle](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            settle(false);
    });
    connect(opener, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [settle, opener](int exitCode, QProcess::ExitStatus status) {
                settle(status == QProcess::NormalExit && exitCode == 0);
                opener->deleteLater();
            });
    // The timer's context is the process object, so the timeout is dropped if that object is
    // deleted first.
    QTimer::singleShot(PatienceMs, opener, [settle] { settle(true); });
    opener->start();
}
