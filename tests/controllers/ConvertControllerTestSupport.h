#pragma once

// Helpers of the convert controller tests: what a window connected to the
// controller sees, and waiting for a conversion to end.

#include "VPConvertController.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QStringList>

namespace converttest {

// Receives the controller's signals on the test's thread, as the windows do.
class ConvertWindow : public QObject {
public:
    explicit ConvertWindow(VPConvertController *controller)
    {
        connect(controller, &VPConvertController::convertStarted, this, [this] { events << "started"; });
        connect(controller, &VPConvertController::convertPaused, this, [this] { events << "paused"; });
        connect(controller, &VPConvertController::convertProgressChanged, this, [this](double percent) {
            events << "progress";
            progress << percent;
        });
        connect(controller, &VPConvertController::convertEnded, this, [this](int code) {
            events << "ended";
            codes << code;
        });
    }

    // Runs the event loop until the conversion under way ended; its code.
    int waitForEnd()
    {
        const qsizetype before = codes.size();
        while (codes.size() == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return codes.last();
    }

    QStringList events;
    QList<double> progress;
    QList<int> codes;
};

} // namespace converttest
