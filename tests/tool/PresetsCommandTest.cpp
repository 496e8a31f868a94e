/*
 * Runs "tavrel-tool presets" and compares its JSON with a tree built by formatsJson from menu
 * categories. The catalogue is either named on the command line or found in the working directory,
 * and otherwise the one beside the executable is used. writeSmallCatalogue writes a catalogue
 * through ZTFormatDescriptionMgr and ZTStorage so tests can check which presets get listed. A
 * missing catalogue gives an empty list with exit code 0, while too many arguments exit with 2.
 */
#include "ConvertMenuPresets.h"
#include "TestFixtures.h"
#include "TestProcess.h"
#include "ZTFormatDecriptionCategory.h"
#include "ZTFormatDescription.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTRef.h"
#include "ZTStorage.h"
#include "ZTStorageFileIO.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Every call is expected to finish without a crash and exit with 0; standard error is shown on
// failure. The optional working directory sets where the tool looks for a catalogue when none is
// given.
TestProcessResult runPresets(const QStringList &arguments, const QString &workingDirectory = QString())
{
    TestProcessResult result = runTestProcess(builtBinaryPath("tavrel-tool"), QStringList{"presets"} + arguments,
                                              120000, QProcessEnvironment::systemEnvironment(), workingDirectory);
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    return result;
}

QJsonObject parsed(const TestProcessResult &result)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.standardOutput, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.standardOutput.toStdString();
    return document.object();
}

// Builds the expected tree: one entry per category, each preset carrying its category and
// position; for example, "C" in the second category gets catetoryIndex 1 and formatIndex 1.
QJsonObject formatsJson(const std::vector<ConvertMenuCategory> &categories)
{
    QJsonArray value;
    for (int c = 0; c < static_cast<int>(categories.size()); ++c) {
        QJsonArray formats;
        for (int f = 0; f < static_cast<int>(categories[c].items.size()); ++f)
            formats.append(QJsonObject{{"name", categories[c].items[f]}, {"catetoryIndex", c}, {"formatIndex", f}});
        value.append(QJsonObject{{"name", categories[c].title}, {"value", formats}});
    }
    return QJsonObject{{"name", "root"}, {"value", value}};
}

// A description with only its name set, enough to appear in the listing.
ZTFormatDescription *preset(const char *name)
{
    auto *format = new ZTFormatDescription;
    format->setName(name);
    return format;
}

// Two offered categories, plus a preset under the root and a category below
// the second one, which the menu cannot reach.
void writeSmallCatalogue(const QString &path)
{
    ZTRef<ZTFormatDescriptionMgr> catalogue = ZTRef<ZTFormatDescriptionMgr>::adopt(new ZTFormatDescriptionMgr(nullptr));
    ZTFormatDecriptionCategory *root = catalogue->rootCategory();
    root->appendFormat(preset("Loose"));
    auto *first = new ZTFormatDecriptionCategory;
    first->setName("First");
    first->appendFormat(preset("A"));
    root->appendSubcategory(first);
    auto *second = new ZTFormatDecriptionCategory;
    second->setName("Second");
    second->appendFormat(preset("B"));
    second->appendFormat(preset("C"));
    auto *deep = new ZTFormatDecriptionCategory;
    deep->setName("Deep");
    deep->appendFormat(preset("Hidden"));
    second->appendSubcategory(deep);
    // Second is appended to the root only after Deep has been added under it.
    root->appendSubcategory(second);

    ZTRef<ZTStorageFileIO> io = ZTRef<ZTStorageFileIO>::adopt(new ZTStorageFileIO(path.toUtf8().constData(), true));
    ZTRef<ZTStorage> storage = ZTRef<ZTStorage>::adopt(new ZTStorage(io.get()));
    catalogue->writeToStorage(storage.get(), 0);
    storage->finish();
}
}

TEST(PresetsCommand, ListsTheShippedCatalogueAsTheMenuAddressesIt)
{
    // The expected listing comes from convertMenu(), the same categories the menu is built from.
    const QJsonObject expected = formatsJson(convertMenu());
    EXPECT_EQ(parsed(runPresets({builtBinaryPath("format.fcfg")})), expected);

    // Without a file: the working directory holds none, so the one beside the
    // executable is used.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(parsed(runPresets({}, folder.path())), expected);
}

TEST(PresetsCommand, ACatalogueInTheWorkingDirectoryWinsAndOnlyReachablePresetsAreListed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writeSmallCatalogue(folder.filePath("format.fcfg"));
    // Loose, under the root, and Hidden, in Deep, are left out; First gets index 0 and Second gets
    // index 1.
    const QJsonObject expected = formatsJson({{"First", {"A"}}, {"Second", {"B", "C"}}});

    // The same catalogue must be found through the working directory and when named explicitly.
    EXPECT_EQ(parsed(runPresets({}, folder.path())), expected);
    EXPECT_EQ(parsed(runPresets({folder.filePath("format.fcfg")})), expected);
}

TEST(PresetsCommand, AMissingCatalogueListsNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QJsonObject empty{{"name", "root"}, {"value", QJsonArray()}};
    // A catalogue that does not exist still exits with 0 and lists the root with no categories.
    EXPECT_EQ(parsed(runPresets({folder.filePath("absent.fcfg")})), empty);

    // Two file arguments are one too many: exit code 2 and the usage line on standard error.
    const TestProcessResult usage = runTestProcess(builtBinaryPath("tavrel-tool"), {"presets", "a", "b"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.standardError.contains("usage: tavrel-tool presets [FILE]"));
}
