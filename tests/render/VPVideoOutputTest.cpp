/*
 * Checks that VPVideoOutput signals frameChanged only for a new value, and that its scene graph
 * cleanup message is logged only once its window is destroyed.
 */
#include "MessageCapture.h"
#include "RenderTestSupport.h"

#include "VPVideoOutput.h"

#include <QQuickWindow>
#include <QSignalSpy>

#include <memory>

#include <gtest/gtest.h>

TEST(VPVideoOutput, FrameChangesAreSignalledOnceAndSceneGraphLossIsLogged)
{
    MessageCapture messages;
    auto window = std::make_unique<QQuickWindow>();
    window->resize(64, 64);
    // Placed the way a document places it: made first, then given a parent
    // (which owns it).
    auto *output = new VPVideoOutput;
    output->setParent(window->contentItem());
    output->setParentItem(window->contentItem());
    QSignalSpy changed(output, &VPVideoOutput::frameChanged);
    for (double frame : {0.0, 2.5, 2.5, 3.0})
        output->setFrame(frame);
    // Two signals from four calls: the repeated 2.5 gives none, and so does the first call with
    // 0.0.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_DOUBLE_EQ(output->frame(), 3.0);

    window->show();
    ASSERT_TRUE(processEventsUntil([&] { return window->isSceneGraphInitialized(); }));
    EXPECT_FALSE(messages.messages(QtDebugMsg).contains(QString::fromUtf8("清除opengl")));
    window.reset();
    EXPECT_TRUE(messages.messages(QtDebugMsg).contains(QString::fromUtf8("清除opengl")));
}
