#include "VPGraphicsBackend.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// A GPU this user can draw with: a DRM render node open to them (a card
// node alone is often a plain framebuffer, with Mesa drawing in software),
// or NVIDIA's own driver, which makes no render node without nvidia-drm.
bool hasUsableGpu(const QString &devices)
{
    const QDir dri(devices + QStringLiteral("/dri"));
    const QStringList nodes = dri.entryList({QStringLiteral("renderD*")}, QDir::System);
    for (const QString &node : nodes) {
        if (access(QFile::encodeName(dri.filePath(node)).constData(), R_OK | W_OK) == 0)
            return true;
    }
    return QFile::exists(devices + QStringLiteral("/nvidia0"));
}

} // namespace

VPGraphicsBackend::Kind VPGraphicsBackend::choose(const QProcessEnvironment &environment, const QString &devices)
{
    const QString requested = environment.value(QStringLiteral("QT_QUICK_BACKEND")).trimmed();
    if (!requested.isEmpty())
        return requested.compare(QLatin1String("software"), Qt::CaseInsensitive) == 0 ? Kind::Software : Kind::OpenGL;
    // Mesa reads the variable as a boolean.
    const QString forced = environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE")).trimmed().toLower();
    for (const char *yes : {"1", "true", "y", "yes"}) {
        if (forced == QLatin1String(yes))
            return Kind::Software;
    }
    return hasUsableGpu(devices) ? Kind::OpenGL : Kind::Software;
}

QString VPGraphicsBackend::nameOf(Kind kind)
{
    return kind == Kind::Software ? QStringLiteral("software") : QStringLiteral("opengl");
}
