#include "TestEnvironment.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

// The program's set-up where there is no GPU: Qt Quick's software renderer,
// painting on the GUI thread.
int main(int argc, char **argv)
{
    tavrelIsolateTestHome();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
