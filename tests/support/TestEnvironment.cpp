/*
 * Creates HOME and three XDG folders under the build tree and exports them, overwriting values
 * already set, so later lookups in the test process find these folders.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QString>

#include <cstdlib>

void tavrelIsolateTestHome()
{
    const QString home = QStringLiteral(TAVREL_BINARY_DIR "/test-home");
    const struct {
        const char *variable;
        QString path;
    } folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_CACHE_HOME", home + "/.cache"},
    };
    for (const auto &folder : folders) {
        QDir().mkpath(folder.path);
        setenv(folder.variable, folder.path.toUtf8().constData(), 1);
    }
}
