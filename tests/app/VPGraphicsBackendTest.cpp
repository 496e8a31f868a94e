#include "VPGraphicsBackend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The renderer chosen from what the environment asks for and from the
// render devices the machine has.
TEST(VPGraphicsBackend, ChoosesSoftwarePaintingOnlyWithoutAGpuOrWhenAskedTo)
{
    using Kind = VPGraphicsBackend::Kind;
    struct Case {
        const char *name;
        QStringList devices;
        QStringList environment;
        Kind expected;
    } cases[] = {
        {"a GPU's render node", {"renderD128"}, {}, Kind::OpenGL},
        {"a card node only", {"card0"}, {}, Kind::OpenGL},
        {"no render device", {}, {}, Kind::Software},
        {"other device files only", {"by-path"}, {}, Kind::Software},
        {"software OpenGL forced", {"renderD128"}, {"LIBGL_ALWAYS_SOFTWARE=1"}, Kind::Software},
        {"software OpenGL forced in words", {"renderD128"}, {"LIBGL_ALWAYS_SOFTWARE=true"}, Kind::Software},
        {"software OpenGL not forced", {"renderD128"}, {"LIBGL_ALWAYS_SOFTWARE=0"}, Kind::OpenGL},
        {"Qt Quick's software backend asked for", {"renderD128"}, {"QT_QUICK_BACKEND=software"}, Kind::Software},
        {"another Qt Quick backend asked for", {}, {"QT_QUICK_BACKEND=rhi"}, Kind::OpenGL},
        {"the backend named over the forced driver",
         {},
         {"QT_QUICK_BACKEND=rhi", "LIBGL_ALWAYS_SOFTWARE=1"},
         Kind::OpenGL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dri;
        ASSERT_TRUE(dri.isValid());
        for (const QString &device : c.devices) {
            QFile file(dri.filePath(device));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment environment;
        for (const QString &pair : c.environment)
            environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
        EXPECT_EQ(VPGraphicsBackend::choose(environment, dri.path()), c.expected);
    }
    // A machine without the directory at all has no GPU either.
    EXPECT_EQ(VPGraphicsBackend::choose(QProcessEnvironment(), QStringLiteral("/nonexistent/dri")), Kind::Software);
}
