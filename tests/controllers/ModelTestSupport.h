#pragma once

#include "TestFixtures.h"
#include "VPMediaInfo.h"
#include "VPModle.h"
#include "VPSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <string>
#include <vector>

#include <gtest/gtest.h>

// Each test starts from an empty store and a folder of its own, into which
// it copies the generated clips under the names it needs.
class ModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        VPSettings::settings().clear();
        VPSettings::settings().sync();
        ASSERT_TRUE(m_folder.isValid());
    }

    QString pathOf(const QString &name) const { return m_folder.filePath(name); }

    // A copy of a generated clip; name may contain one sub-folder.
    QUrl clip(const QString &fixture, const QString &name)
    {
        const QString target = pathOf(name);
        QDir().mkpath(QFileInfo(target).absolutePath());
        EXPECT_TRUE(QFile::copy(fixturePath(fixture), target)) << target.toStdString();
        return QUrl::fromLocalFile(target);
    }

    // A file of the given content; name may contain sub-folders.
    QUrl fileWith(const QString &name, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(pathOf(name)).absolutePath());
        QFile file(pathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return QUrl::fromLocalFile(file.fileName());
    }

    // Lists a record for url without probing it; the model holds the only
    // reference afterwards.
    static VPMediaInfo *listed(VPModle &model, const QUrl &url)
    {
        auto *media = new VPMediaInfo(url);
        VPMediaInfo *entry = model.addMediaInfo(media);
        media->release();
        return entry;
    }

    static std::vector<std::string> fileNames(const VPModle &model)
    {
        std::vector<std::string> names;
        for (VPMediaInfo *media : model.medias())
            names.push_back(media->fileName().toStdString());
        return names;
    }

    QTemporaryDir m_folder;
};
