// How the built program's libraries load: the dynamic linker resolves each
// symbol by asking the loaded libraries in load order, so the libraries that
// most symbols resolve to must come early in that order, or the start pays
// for it before main() is reached.
#include "TestFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

struct Loading {
    QStringList order;              // the program first, then every library as loaded
    QHash<QString, qint64> lookups; // symbols bound to each library
};

// The linker's own account, without running the program: the load order
// (as ldd lists it) and every binding it makes once it binds all symbols.
Loading loadingOf(const QString &program, const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Either would change the order measured.
    environment.remove("LD_PRELOAD");
    environment.remove("LD_LIBRARY_PATH");
    environment.insert("LD_TRACE_LOADED_OBJECTS", "1");
    environment.insert("LD_WARN", "yes");
    environment.insert("LD_BIND_NOW", "yes");
    environment.insert("LD_DEBUG", "bindings");
    environment.insert("LD_DEBUG_OUTPUT", folder + "/ld");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {});
    EXPECT_TRUE(process.waitForFinished(-1));
    Loading loading;
    loading.order << QFileInfo(program).canonicalFilePath();
    static const QRegularExpression listed(R"(^\s+(?:\S+ => )?(/\S+) \(0x)");
    for (const QString &line : QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = listed.match(line);
        if (match.hasMatch())
            loading.order << QFileInfo(match.captured(1)).canonicalFilePath();
    }
    static const QRegularExpression binding(R"(binding file \S+ \[0\] to (\S+) \[0\])");
    const QStringList logs = QDir(folder).entryList({"ld.*"}, QDir::Files);
    for (const QString &log : logs) {
        QFile file(folder + "/" + log);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QRegularExpressionMatch match = binding.match(QString::fromLocal8Bit(file.readLine()));
            if (match.hasMatch())
                ++loading.lookups[QFileInfo(match.captured(1)).canonicalFilePath()];
        }
    }
    return loading;
}

} // namespace

// Each lookup asks the libraries up to the one that defines the symbol. The
// program's order is held against the best order, most looked-up first: the
// libraries' own order (the program's needs, breadth first) asks over three
// times as many.
TEST(ProgramLoading, TheMostLookedUpLibrariesLoadFirst)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Loading loading = loadingOf(builtBinaryPath("tavrel-video-player"), folder.path());
    ASSERT_GT(loading.order.size(), 50) << "the load order was not listed";
    qint64 asked = 0;
    std::vector<qint64> counts;
    // The program itself comes first whatever the order: it is left out of
    // both sums.
    for (auto entry = loading.lookups.cbegin(); entry != loading.lookups.cend(); ++entry) {
        const qsizetype position = loading.order.indexOf(entry.key());
        if (position < 1)
            continue;
        asked += position * entry.value();
        counts.push_back(entry.value());
    }
    ASSERT_GT(counts.size(), 50u) << "no bindings were logged";
    std::sort(counts.begin(), counts.end(), std::greater<>());
    qint64 best = 0;
    for (size_t i = 0; i < counts.size(); ++i)
        best += static_cast<qint64>(i + 1) * counts[i];
    EXPECT_LT(asked, 2 * best) << "libraries asked " << asked << ", best order " << best
                               << ": run bench/link_order.py and update cmake/StartupLinkOrder.cmake";
}
