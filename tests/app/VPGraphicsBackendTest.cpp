/*
 * Checks VPGraphicsBackend::choose, which picks OpenGL or Software painting from a process
 * environment and a device folder. Each case gets its own temporary folder with a "dri" subfolder
 * and the entries it lists. A plain name becomes a symbolic link to /dev/null, and a name ending
 * in ":file" becomes an empty regular file. The environment starts empty and is filled from the
 * case's "NAME=value" pairs, so the variables of the process running the test play no part in the
 * choice.
 */
#include "VPGraphicsBackend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The renderer chosen from what the environment asks for and from the
// devices the machine has. Device nodes are links to /dev/null: character
// devices, as the real ones are.
TEST(VPGraphicsBackend, ChoosesSoftwarePaintingOnlyWithoutAGpuOrWhenAskedTo)
{
    using Kind = VPGraphicsBackend::Kind;
    // name labels the case in failure output, devices are paths relative to the device folder, and
    // environment holds "NAME=value" strings.
    struct Case {
        const char *name;
        QStringList devices;
        QStringList environment;
        Kind expected;
    } cases[] = {
        {"a GPU's render node", {"dri/renderD128"}, {}, Kind::OpenGL},
        {"NVIDIA's own driver", {"nvidia0"}, {}, Kind::OpenGL},
        {"a card node only (a plain framebuffer)", {"dri/card0"}, {}, Kind::Software},
        {"no device at all", {}, {}, Kind::Software},
        {"a render node's name on a plain file", {"dri/renderD128:file"}, {}, Kind::Software},
        {"software OpenGL forced", {"dri/renderD128"}, {"LIBGL_ALWAYS_SOFTWARE=1"}, Kind::Software},
        {"software OpenGL forced in words", {"dri/renderD128"}, {"LIBGL_ALWAYS_SOFTWARE=true"}, Kind::Software},
        {"software OpenGL not forced", {"dri/renderD128"}, {"LIBGL_ALWAYS_SOFTWARE=0"}, Kind::OpenGL},
        {"Qt Quick's software backend asked for", {"dri/renderD128"}, {"QT_QUICK_BACKEND=software"}, Kind::Software},
        {"another Qt Quick backend asked for", {}, {"QT_QUICK_BACKEND=rhi"}, Kind::OpenGL},
        {"the backend named wins over the forced driver",
         {},
         {"QT_QUICK_BACKEND=rhi", "LIBGL_ALWAYS_SOFTWARE=1"},
         Kind::OpenGL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps one case's device entries from showing up in the next.
        QTemporaryDir devices;
        ASSERT_TRUE(devices.isValid());
        // "dri" always exists, so "dri/..." entries can be created directly, and the no-device
        // cases still see an empty "dri" folder.
        ASSERT_TRUE(QDir(devices.path()).mkpath(QStringLiteral("dri")));
        for (const QString &device : c.devices) {
            // The ":file" marker is cut off the name, e.g. "dri/renderD128:file" gives the path of
            // "dri/renderD128".
            const QString path = devices.filePath(device.section(':', 0, 0));
            if (device.endsWith(QLatin1String(":file"))) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            } else {
                ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path));
            }
        }
        // A default-constructed QProcessEnvironment is empty, so only the listed variables are
        // seen.
        QProcessEnvironment environment;
        // The value is everything after the first '=', e.g. "QT_QUICK_BACKEND=rhi" gives key
        // "QT_QUICK_BACKEND" and value "rhi".
        for (const QString &pair : c.environment)
            environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
        EXPECT_EQ(VPGraphicsBackend::choose(environment, devices.path()), c.expected);
    }
}
