/*
 * Routes Qt messages into hourly HTML log files and standard error, and sets up a separate text
 * log for each run. installLogHandler sets the message handler and target folder in a shared,
 * never-destroyed state guarded by a mutex. Each message is escaped, wrapped in a div whose class
 * marks its type, and appended by writeLine to the file that fileName picks for the message's
 * hour. A new file first gets header(), whose styles and filter script use the same class letters;
 * setClock replaces the time source that decides both the shown time and the file.
 */
#include "VPHtmlLog.h"

#include "TavrelBuildConfig.h"
#include "VPDefine.h"
#include "VPSettings.h"
#include "ZTLogConfig.h"
#include "ZTRef.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>

namespace {

// After this many characters the file is closed and reopened; the count is of QString characters,
// not bytes.
constexpr quint32 kReopenAfterCharacters = 512;
// One text log per run; the runs before the last ones are of no more use.
constexpr qint32 kKeptTextLogs = 50;

struct HandlerState {
    QMutex lock;
    QString directory;
    QString currentName;
    QFile file;
    // Characters written since the file was last opened, compared with kReopenAfterCharacters.
    quint32 charactersWritten = 0;
};

// Never destroyed: messages can still arrive from other objects' destructors
// while the process exits.
HandlerState &handlerState()
{
    static HandlerState *state = new HandlerState;
    return *state;
}

// Optional replacement for the current time; null means the system clock. Atomic because messages
// come from any thread.
std::atomic<VPHtmlLog::Clock> g_clock{nullptr};

QDateTime now()
{
    const VPHtmlLog::Clock clock = g_clock.load();
    return clock ? clock() : QDateTime::currentDateTime();
}

QChar classLetter(QtMsgType type)
{
    // Indexed by QtMsgType (debug 0, warning 1, critical 2, fatal 3, info 4) to match the CSS
    // classes in header(); any other value falls back to debug.
    static const char letters[] = "dwcfi";
    const int index = int(type);
    return QLatin1Char(index >= 0 && index < 5 ? letters[index] : 'd');
}

void removeSurplusFiles(const QString &directory, qint32 maxFiles)
{
    QDir dir(directory);
    // Sorted by name, so removing from the front drops the earliest names first; for hour files
    // named yyyy-MM-dd_hh that is the oldest hour. Every file in the folder counts, not only logs.
    QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    while (files.size() > maxFiles && !files.isEmpty())
        dir.remove(files.takeFirst());
}

// The text logs' names do not sort by time (English month names): by age.
void removeOldestFiles(const QString &directory, qint32 maxFiles)
{
    QDir dir(directory);
    // QDir::Time lists the newest first, so taking from the end removes the oldest.
    QFileInfoList files = dir.entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Time);
    while (files.size() > maxFiles && !files.isEmpty())
        dir.remove(files.takeLast().fileName());
}

// Caller holds the lock.
void switchFile(HandlerState &state, const QString &name)
{
    state.file.close();
    state.currentName = name;
    state.file.setFileName(name);
    // Checked before opening, because opening creates the file; only a new file gets the header,
    // so reopening an hour file from an earlier run adds none.
    const bool existed = state.file.exists();
    state.file.open(QIODevice::WriteOnly | QIODevice::Append);
    state.charactersWritten = 0;
    if (!existed && state.file.isOpen())
        state.file.write((VPHtmlLog::header() + QStringLiteral("\r\n")).toUtf8());
}

void writeLine(const QDateTime &when, const QString &line)
{
    HandlerState &state = handlerState();
    QMutexLocker locker(&state.lock);
    // The name follows the message's hour, so the first message of a new hour switches to a new
    // file.
    const QString name = VPHtmlLog::fileName(state.directory, when);
    if (state.currentName != name)
        switchFile(state, name);
    if (!state.file.isOpen())
        return; // the line is lost; standard error still gets it
    state.file.write(line.toUtf8());
    // Flushed per line so that each line reaches the file before the handler returns.
    state.file.flush();
    state.charactersWritten += quint32(line.size());
    if (state.charactersWritten >= kReopenAfterCharacters) {
        state.file.close();
        state.file.open(QIODevice::WriteOnly | QIODevice::Append);
        state.charactersWritten = 0;
    }
}

} // namespace

void VPHtmlLog::startLogging()
{
    // Names this run's text log; its month name is why removeOldestFiles sorts by age.
    const QString runStamp = VPDefine::timeStamp(QDateTime::currentDateTime());
    // Keeps at most 100 files in the HTML log folder.
    installLogHandler(VPSettings::logPath(), 100);
    const QString textFolder = VPSettings::textLogPath();
    // One fewer than the limit, leaving room for this run's new log.
    removeOldestFiles(textFolder, kKeptTextLogs - 1);
    const auto config = ZTRef<ZTLogConfig>::adopt(new ZTLogConfig);
    config->redirectOutput(QFile::encodeName(textFolder + runStamp + QStringLiteral(".log")).constData());
}

void VPHtmlLog::installLogHandler(const QString &directory, qint32 maxFiles)
{
    qInstallMessageHandler(messageHandler);
    {
        HandlerState &state = handlerState();
        QMutexLocker locker(&state.lock);
        state.directory = directory;
        // The next message opens its hour file in the new directory.
        state.file.close();
        // An empty name makes the next message go through switchFile and open its file in the new
        // directory.
        state.currentName.clear();
    }
    QDir().mkpath(directory);
    removeSurplusFiles(directory, maxFiles);
}

void VPHtmlLog::messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Created once and never destroyed, like the handler state.
    static const QString *lineTemplate = new QString(QStringLiteral("<div class=\"%1\">%2</div>\r\n"));
    const QDateTime when = now();
    const QString timeText = when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Escaped so that text from files or servers shows as written and
    // cannot add markup or script to the page.
    const QString body = QStringLiteral("%1 %2").arg(timeText, message.toHtmlEscaped());
    // The type letter becomes the div class that header()'s styles and filter use.
    const QString line = lineTemplate->arg(classLetter(type), body);

    writeLine(when, line);

    // Standard error gets the unescaped text in the local 8-bit encoding.
    fputs(QStringLiteral("%1 %2").arg(timeText, message).toLocal8Bit().constData(), stderr);
}

void VPHtmlLog::setClock(Clock clock)
{
    g_clock.store(clock);
}

QString VPHtmlLog::fileName(const QString &directory, const QDateTime &when)
{
    // For example, a message at 14:05 goes to its day's file ending in "_14_log.html".
    return QStringLiteral("%1/%2_log.html").arg(directory, when.toString(QStringLiteral("yyyy-MM-dd_hh")));
}

const QString &VPHtmlLog::header()
{
    // Built once and never destroyed; the classes d, i, w, c and f and the select's values match
    // classLetter, and choosing "a" shows every line.
    static const QString *text =
        new QString(QStringLiteral("\n<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                   "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                   "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
                                   "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
                                   "<head>\n"
                                   "<title>" TAVREL_LOG_TITLE "</title>\n"
                                   "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
                                   "<style type=\"text/css\" id=\"logCss\">\n"
                                   "body { background: #18242b; color: #afc6d1; margin-left: 20px; margin-right: 20px;"
                                   " font-size: 14px; font-family: Arial, Helvetica, sans-serif; }\n"
                                   "a { text-decoration: none; }\n"
                                   "a:link { color: #a0b2bb; }\n"
                                   "a:active { color: #f59504; }\n"
                                   "a:visited { color: #adc7d4; }\n"
                                   "a:hover { color: #e49115; }\n"
                                   "h1 { text-align: center; }\n"
                                   "h2 { color: #ebe5e5; }\n"
                                   ".d, .i, .w, .c, .f { padding: 3px; overflow: auto; }\n"
                                   ".d { background-color: #0f1011; color: #a8c1ce; }\n"
                                   ".i { background-color: #294453; color: #a8c1ce; }\n"
                                   ".w { background-color: #7993a0; color: #1b2329; }\n"
                                   ".c { background-color: #ff952b; color: #1d2930; }\n"
                                   ".f { background-color: #fc0808; color: #19242b; }\n"
                                   "</style>\n"
                                   "</head>\n"
                                   "<body>\n"
                                   "<h1>" TAVREL_LOG_TITLE "</h1>\n"
                                   "<script type=\"text/javascript\">\n"
                                   "function hideElement(element) { element.style.display = 'none'; }\n"
                                   "function showElement(element) { element.style.display = 'block'; }\n"
                                   "function filterType() {\n"
                                   "    var chosen = document.getElementById('typeSelect').value;\n"
                                   "    ['d', 'i', 'w', 'c', 'f'].forEach(function (type) {\n"
                                   "        var show = chosen === 'a' || chosen === type;\n"
                                   "        Array.prototype.forEach.call(document.getElementsByClassName(type),\n"
                                   "                                     show ? showElement : hideElement);\n"
                                   "    });\n"
                                   "}\n"
                                   "</script>\n"
                                   "<select id=\"typeSelect\" onchange=\"filterType()\">\n"
                                   "<option value=\"a\" selected=\"selected\">All</option>\n"
                                   "<option value=\"d\">Debug</option>\n"
                                   "<option value=\"i\">Info</option>\n"
                                   "<option value=\"w\">Warning</option>\n"
                                   "<option value=\"c\">Critical</option>\n"
                                   "<option value=\"f\">Fatal</option>\n"
                                   "</select>\n"));
    return *text;
}
