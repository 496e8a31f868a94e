#include "VPGraphicsBackend.h"

#include <QDir>

VPGraphicsBackend::Kind VPGraphicsBackend::choose(const QProcessEnvironment &environment,
                                                  const QString &deviceDirectory)
{
    const QString requested = environment.value(QStringLiteral("QT_QUICK_BACKEND")).trimmed();
    if (!requested.isEmpty())
        return requested.compare(QLatin1String("software"), Qt::CaseInsensitive) == 0 ? Kind::Software : Kind::OpenGL;
    // Mesa reads the variable as a boolean: "1", "true", "yes" force it.
    const QString forced = environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE")).trimmed().toLower();
    if (forced == QLatin1String("1") || forced == QLatin1String("true") || forced == QLatin1String("yes"))
        return Kind::Software;
    const QStringList devices =
        QDir(deviceDirectory)
            .entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System | QDir::Files);
    return devices.isEmpty() ? Kind::Software : Kind::OpenGL;
}

QString VPGraphicsBackend::nameOf(Kind kind)
{
    return kind == Kind::Software ? QStringLiteral("software") : QStringLiteral("opengl");
}
