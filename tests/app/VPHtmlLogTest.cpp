/*
 * Tests VPHtmlLog, a Qt message handler that appends each message as a classed HTML line to a file
 * for the current hour and echoes the plain text to standard error. The fixture swaps the clock
 * for testClock, which returns g_now, so each test sets g_now to fix the timestamp and the hour
 * file. SetUp installs the handler into a nested folder that does not yet exist. TearDown puts
 * Qt's default handler and the real clock back. StandardErrorCapture redirects descriptor 2 into a
 * file so the echoed text can be compared. The header test runs the page's own filter script in a
 * QJSEngine.
 */
#include "VPHtmlLog.h"

#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Shared by the tests and testClock. Tests set it before logging, and the two-thread test only
// reads it while both threads run.
QDateTime g_now;

// Handed to VPHtmlLog::setClock, so every timestamp and hour-file choice the log makes follows
// whatever g_now holds at that moment.
QDateTime testClock()
{
    return g_now;
}

// Returns empty bytes when the file cannot be opened, so a missing hour file compares unequal to
// any expected header and line.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points file descriptor 2 at a file for a while.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const QString &path) : m_path(path)
    {
        // The stdio buffer is flushed first so text written before the capture does not land in
        // the capture file.
        fflush(stderr);
        // The duplicate keeps the real standard error open so finish can restore it. Nothing else
        // restores descriptor 2, so each capture must end with finish.
        m_saved = dup(STDERR_FILENO);
        const int fd = open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // After dup2, descriptor 2 refers to the file, so the separate descriptor is closed at
        // once.
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    QByteArray finish()
    {
        // Flushed before restoring, so text still buffered for stderr reaches the capture file and
        // not the terminal.
        fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        return readFile(m_path);
    }

private:
    QString m_path;
    int m_saved;
};

class VPHtmlLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The "logs/nested" folder does not exist yet. installLogHandler must create it, which the
        // first test checks. The second argument is the number of files kept, as
        // InstallationKeepsTheNewestFiles shows.
        ASSERT_TRUE(m_folder.isValid());
        m_directory = m_folder.filePath("logs/nested");
        // g_now is set before installation so anything logged from then on carries 14:05:09.
        g_now = at(14, 5, 9);
        VPHtmlLog::setClock(testClock);
        VPHtmlLog::installLogHandler(m_directory, 100);
    }
    void TearDown() override
    {
        // Passing null restores Qt's default handler, so later tests do not write into a deleted
        // temporary folder.
        qInstallMessageHandler(nullptr);
        VPHtmlLog::setClock(nullptr);
    }

    static QDateTime at(int hour, int minute, int second)
    {
        // Every time falls on 2024-03-07, the date both hourFile and the expected lines assume.
        return QDateTime(QDate(2024, 3, 7), QTime(hour, minute, second));
    }
    QString hourFile(int hour) const
    {
        // Hour files are named date_HH_log.html with the hour zero-padded to two digits, e.g. hour
        // 9 gives "2024-03-07_09_log.html".
        return m_directory + QStringLiteral("/2024-03-07_%1_log.html").arg(hour, 2, 10, QLatin1Char('0'));
    }
    // A new hour file starts with the header followed by CRLF, before any message line.
    static QByteArray headerBytes() { return (VPHtmlLog::header() + "\r\n").toUtf8(); }

    QTemporaryDir m_folder;
    QString m_directory;
};

} // namespace

TEST_F(VPHtmlLogTest, MessageIsAppendedToItsHourFileAsAClassedLine)
{
    EXPECT_TRUE(QFileInfo(m_directory).isDir());
    qWarning("disk full");
    // Written through at once, not held in a buffer.
    EXPECT_EQ(readFile(hourFile(14)), headerBytes() + "<div class=\"w\">2024-03-07 14:05:09 disk full</div>\r\n");
}

TEST_F(VPHtmlLogTest, EveryMessageTypeHasItsClass)
{
    const struct {
        QtMsgType type;
        char letter;
    } cases[] = {{QtDebugMsg, 'd'}, {QtInfoMsg, 'i'}, {QtWarningMsg, 'w'}, {QtCriticalMsg, 'c'}, {QtFatalMsg, 'f'}};
    // messageHandler is called directly so the QtFatalMsg case is logged without qFatal, which
    // would abort the process. The default context carries no file, line or function.
    const QMessageLogContext context;
    for (const auto &c : cases)
        VPHtmlLog::messageHandler(c.type, context, QStringLiteral("type %1").arg(int(c.type)));

    const QByteArray content = readFile(hourFile(14));
    for (const auto &c : cases) {
        const QByteArray line = QStringLiteral("<div class=\"%1\">2024-03-07 14:05:09 type %2</div>\r\n")
                                    .arg(QLatin1Char(c.letter))
                                    .arg(int(c.type))
                                    .toUtf8();
        EXPECT_TRUE(content.contains(line)) << line.constData();
    }
}

TEST_F(VPHtmlLogTest, NewHourStartsANewFileWithTheHeader)
{
    // 14:59:59 and 15:00:00 fall in different hours, so each message opens its own file and each
    // file gets its own header.
    g_now = at(14, 59, 59);
    qDebug("last of the hour");
    g_now = at(15, 0, 0);
    qDebug("first of the next");

    EXPECT_EQ(readFile(hourFile(14)),
              headerBytes() + "<div class=\"d\">2024-03-07 14:59:59 last of the hour</div>\r\n");
    EXPECT_EQ(readFile(hourFile(15)),
              headerBytes() + "<div class=\"d\">2024-03-07 15:00:00 first of the next</div>\r\n");
}

TEST_F(VPHtmlLogTest, RestartWithinTheHourAppendsWithoutASecondHeader)
{
    qDebug("first run");
    // A second installation stands for a restart. Because the hour file for 14 already exists, the
    // handler appends to it and writes no second header.
    VPHtmlLog::installLogHandler(m_directory, 100);
    g_now = at(14, 30, 0);
    qDebug("second run");

    EXPECT_EQ(readFile(hourFile(14)), headerBytes()
                                          + "<div class=\"d\">2024-03-07 14:05:09 first run</div>\r\n"
                                            "<div class=\"d\">2024-03-07 14:30:00 second run</div>\r\n");
}

TEST_F(VPHtmlLogTest, MarkupIsEscapedInTheFileButNotOnStandardError)
{
    // The text mixes markup characters with printf-style sequences. The file must escape <, >, &
    // and " but leave ' and % as they are. Standard error must get the raw text.
    const QString text = QStringLiteral("<script>alert('x')</script> 100% & \"q\" %1 %s");
    StandardErrorCapture capture(m_folder.filePath("stderr.txt"));
    // noquote keeps QDebug from wrapping the string in quotes.
    qWarning().noquote() << text;
    const QByteArray standardError = capture.finish();

    EXPECT_TRUE(
        readFile(hourFile(14))
            .endsWith(
                "<div class=\"w\">2024-03-07 14:05:09 &lt;script&gt;alert('x')&lt;/script&gt; 100% &amp; &quot;q&quot; %1 %s"
                "</div>\r\n"));
    // The echoed line is the timestamp, a space and the raw text, with no trailing newline in the
    // captured bytes.
    EXPECT_EQ(standardError, "2024-03-07 14:05:09 " + text.toUtf8());
}

TEST_F(VPHtmlLogTest, UnwritableDirectoryStillReachesStandardError)
{
    QFile blocker(m_folder.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path lies under a regular file, so the log folder cannot be created there.
    VPHtmlLog::installLogHandler(blocker.fileName() + "/logs", 100);

    StandardErrorCapture capture(m_folder.filePath("stderr.txt"));
    qCritical("nowhere to write");
    // Even with no file to write, the message still appears on standard error with its timestamp.
    EXPECT_EQ(capture.finish(), "2024-03-07 14:05:09 nowhere to write");
}

TEST_F(VPHtmlLogTest, LinesFromTwoThreadsStayWhole)
{
    constexpr int kPerThread = 300;
    auto writer = [](char name) {
        for (int i = 0; i < kPerThread; ++i)
            qDebug("thread %c message %d with some padding to cross the reopen size", name, i);
    };
    std::thread first(writer, 'A');
    std::thread second(writer, 'B');
    first.join();
    second.join();

    QByteArray content = readFile(hourFile(14));
    ASSERT_TRUE(content.startsWith(headerBytes()));
    content.remove(0, headerBytes().size());
    // Each line ends in "\r\n", so splitting on '\n' leaves a trailing '\r' on every line and one
    // empty piece after the last: 2 × 300 + 1 = 601 pieces.
    const QList<QByteArray> lines = content.split('\n');
    ASSERT_EQ(lines.size(), 2 * kPerThread + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    const QRegularExpression whole(
        "^<div class=\"d\">2024-03-07 14:05:09 thread ([AB]) message (\\d+) with some padding to cross the reopen "
        "size</div>\r$");
    // The next number expected from thread A at index 0 and from thread B at index 1.
    int next[2] = {0, 0};
    for (int i = 0; i < 2 * kPerThread; ++i) {
        const QRegularExpressionMatch match = whole.match(QString::fromUtf8(lines[i]));
        ASSERT_TRUE(match.hasMatch()) << lines[i].constData();
        // Each thread's lines arrive complete and in its own order.
        const int thread = match.captured(1) == "A" ? 0 : 1;
        EXPECT_EQ(match.captured(2).toInt(), next[thread]++);
    }
}

TEST_F(VPHtmlLogTest, InstallationKeepsTheNewestFiles)
{
    QDir directory(m_directory);
    QStringList names;
    // 100 hour-named files from 2024-01-01_00 to 2024-01-05_03, e.g. i = 25 gives day 02 and hour
    // 01.
    for (int i = 0; i < 100; ++i)
        names << QStringLiteral("2024-01-%1_%2_log.html")
                     .arg(1 + i / 24, 2, 10, QLatin1Char('0'))
                     .arg(i % 24, 2, 10, QLatin1Char('0'));
    // Every plain file counts, whatever its name.
    names << "crash_2.0.1_01011200_0001.dmp"
          << "notes.txt"
          << ".hidden";
    for (const QString &name : names) {
        QFile file(directory.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(directory.mkdir("kept-folder"));

    // 103 plain files exist and 100 are kept. The three removed are the first three in name order:
    // ".hidden", "2024-01-01_00_log.html" and "2024-01-01_01_log.html", because '.' sorts before
    // digits and digits before letters.
    VPHtmlLog::installLogHandler(m_directory, 100);

    QStringList expected = names;
    expected.sort();
    expected.erase(expected.begin(), expected.begin() + 3);
    // QDir::Hidden is needed, or ".hidden" would be missing from the listing whether or not it was
    // removed.
    EXPECT_EQ(directory.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_TRUE(directory.exists("kept-folder"));
}

TEST(VPHtmlLogHeader, IsAnXhtmlPrologueWithStylesAndAWorkingTypeFilter)
{
    const QString header = VPHtmlLog::header();
    // The header begins with a newline ahead of the XML declaration.
    EXPECT_TRUE(header.startsWith("\n<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                  "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\""));
    EXPECT_TRUE(header.contains("<style type=\"text/css\" id=\"logCss\">"));
    EXPECT_TRUE(header.contains("charset=utf-8"));

    const struct {
        char letter;
        const char *background, *text;
    } colours[] = {{'d', "#0f1011", "#a8c1ce"},
                   {'i', "#294453", "#a8c1ce"},
                   {'w', "#7993a0", "#1b2329"},
                   {'c', "#ff952b", "#1d2930"},
                   {'f', "#fc0808", "#19242b"}};
    for (const auto &c : colours) {
        const QString rule = QStringLiteral(".%1 { background-color: %2; color: %3; }")
                                 .arg(QChar::fromLatin1(c.letter), QLatin1String(c.background), QLatin1String(c.text));
        EXPECT_TRUE(header.contains(rule)) << rule.toStdString();
    }

    QStringList options;
    const QRegularExpression option("<option value=\"(\\w)\"( selected=\"selected\")?>(\\w+)</option>");
    // Each option is written as value, "*" if selected, then label, e.g. "a*All" means the "All"
    // option with value "a" is preselected.
    for (auto it = option.globalMatch(header); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        options << match.captured(1) + (match.captured(2).isEmpty() ? "" : "*") + match.captured(3);
    }
    EXPECT_EQ(options, QStringList({"a*All", "dDebug", "iInfo", "wWarning", "cCritical", "fFatal"}));

    // Run the page's own filter against a stand-in document: choosing a type
    // shows only that class, "a" shows all.
    const QRegularExpression script("<script type=\"text/javascript\">(.*)</script>",
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression select("<select id=\"typeSelect\" onchange=\"([^\"]+)\">");
    // Only the script body and the select's onchange code are taken from the header, so the filter
    // runs exactly as the page would run it.
    const QString scriptText = script.match(header).captured(1);
    const QString onChange = select.match(header).captured(1);
    ASSERT_FALSE(scriptText.isEmpty());
    ASSERT_FALSE(onChange.isEmpty());
    QJSEngine engine;
    // A minimal document with two elements per class letter, all visible at first. shown() prints
    // each element's letter, or '-' when it is hidden, grouped by class.
    engine.evaluate(
        "var select = { value: 'a' };"
        "var elements = {};"
        "['d', 'i', 'w', 'c', 'f'].forEach(function (c) { elements[c] = [{ style: { display: '' } },"
        "                                                                { style: { display: '' } }]; });"
        "var document = {"
        "  getElementById: function (id) { return id === 'typeSelect' ? select : null; },"
        "  getElementsByClassName: function (c) { return elements[c]; } };"
        "function shown() { return ['d', 'i', 'w', 'c', 'f'].map(function (c) {"
        "  return elements[c].map(function (e) { return e.style.display === 'none' ? '-' : c; }).join(''); }).join(' '); }");
    // Evaluating the script only defines what it contains. The filter runs when the onchange code
    // is evaluated below.
    const QJSValue loaded = engine.evaluate(scriptText);
    ASSERT_FALSE(loaded.isError()) << loaded.toString().toStdString();
    const struct {
        const char *choice, *shown;
    } choices[] = {{"w", "-- -- ww -- --"}, {"f", "-- -- -- -- ff"}, {"a", "dd ii ww cc ff"}, {"d", "dd -- -- -- --"}};
    for (const auto &c : choices) {
        const QJSValue result =
            engine.evaluate(QStringLiteral("select.value = '%1'; %2; shown()").arg(c.choice, onChange));
        EXPECT_EQ(result.toString(), c.shown) << c.choice;
    }
}
