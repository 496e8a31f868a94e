/*
 * Checks how VPCommandLine::fileArgument turns program arguments into a file path. argumentOf
 * builds a C-style argument vector from strings and hands it over, as main would receive it. The
 * first test shows a name is returned only when exactly one non-empty argument follows the program
 * name. The second shows relative names are resolved against the working folder, with ".." folded
 * away and non-ASCII characters kept, while absolute names pass through unchanged.
 */
#include "VPCommandLine.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QString argumentOf(std::vector<std::string> arguments)
{
    // The pointers point into the by-value copy `arguments`, so they stay valid until fileArgument
    // returns.
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    // A null entry follows the last argument, as argv[argc] is null in a real main; argc on the
    // next line leaves it out.
    argv.push_back(nullptr);
    return VPCommandLine::fileArgument(static_cast<int>(arguments.size()), argv.data());
}

} // namespace

TEST(VPCommandLine, OnlyASingleArgumentNamesAFile)
{
    EXPECT_TRUE(argumentOf({"player"}).isEmpty());
    EXPECT_TRUE(argumentOf({"player", "a.mp4", "b.mp4"}).isEmpty());
    EXPECT_TRUE(argumentOf({"player", ""}).isEmpty());
}

TEST(VPCommandLine, NamesAreMadeAbsoluteAgainstTheWorkingFolderAndKeepTheirCharacters)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // The expected paths are built from the working folder as it is read back, not from
    // folder.path(), so both sides use the same spelling of the folder.
    const QString here = QDir::currentPath();

    struct Case {
        std::string argument;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"clip.mp4", here + "/clip.mp4"},
        {"sub/../clip.mp4", here + "/clip.mp4"},
        {"./видео 测试.mkv", here + QString::fromUtf8("/видео 测试.mkv")},
        {"/media/films/a b.mp4", "/media/films/a b.mp4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(argumentOf({"player", c.argument}), c.expected) << c.argument;

    QDir::setCurrent(previous);
}
