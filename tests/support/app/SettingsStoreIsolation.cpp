// ctest runs the tests of several suites at the same time, each in a process
// of its own. Every test process of a suite that links this gets a settings
// store of its own, so that a test clearing it cannot disturb another
// process's test.
#include "VPSettings.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace {

class SettingsStoreIsolation : public testing::Environment {
public:
    void SetUp() override
    {
        m_folder = std::make_unique<QTemporaryDir>(qEnvironmentVariable("XDG_CONFIG_HOME") + "/store-XXXXXX");
        ASSERT_TRUE(m_folder->isValid());
        // Takes effect for stores created afterwards; the program's store is
        // created on first use, inside a test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder->path());
    }
    void TearDown() override
    {
        // Nothing left to write when the store is destroyed at exit.
        VPSettings::settings().sync();
        m_folder.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

testing::Environment *const g_isolation = testing::AddGlobalTestEnvironment(new SettingsStoreIsolation);

} // namespace
