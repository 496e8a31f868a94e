#include "TestEnvironment.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#ifdef TAVREL_SANITIZER_BUILD
#include <dlfcn.h>

// Mesa's software driver keeps a few blocks to the end, which the leak
// checker reports after the driver has been unloaded, when their stacks can
// no longer be told apart from the program's own. Kept loaded, the driver's
// frames are named and its suppression applies.
static void keepSoftwareOpenGLDriverLoaded()
{
    for (const char *path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib64/dri/swrast_dri.so",
                             "/usr/lib/dri/swrast_dri.so"}) {
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE))
            return;
    }
}
#endif

int main(int argc, char **argv)
{
    tavrelIsolateTestHome();
#ifdef TAVREL_SANITIZER_BUILD
    keepSoftwareOpenGLDriverLoaded();
#endif
    // The same OpenGL set-up as the program: the video item needs both.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
