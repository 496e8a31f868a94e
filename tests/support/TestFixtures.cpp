/*
 * Builds paths from folders fixed at build time. A missing fixture records a failed expectation
 * but still returns its path, so the test goes on to its own checks.
 */
#include "TestFixtures.h"

#include <QFileInfo>

#include <gtest/gtest.h>

QString fixturePath(const QString &name)
{
    const QString path = QStringLiteral(TAVREL_FIXTURE_DIR "/") + name;
    EXPECT_TRUE(QFileInfo::exists(path)) << "missing fixture " << path.toStdString()
                                         << " (run the fixtures.generate test)";
    return path;
}

std::string fixturePathUtf8(const QString &name)
{
    return fixturePath(name).toUtf8().toStdString();
}

QString builtBinaryPath(const QString &name)
{
    return QStringLiteral(TAVREL_BIN_DIR "/") + name;
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(TAVREL_SOURCE_DIR "/") + relative;
}
