#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Qt's message handler for the whole program: every message goes, time
// stamped and classed, into one HTML file per clock hour (filterable by
// type in a browser) and to standard error.
class VPHtmlLog {
public:
    using Clock = QDateTime (*)();

    // Start-up step, before the application object exists: the HTML log in
    // the log folder, standard output and error into this run's text log.
    static void startLogging();

    // Makes the handler Qt's message handler writing into `directory`
    // (created when missing), and deletes the oldest files there until at
    // most `maxFiles` remain.
    static void installLogHandler(const QString &directory, qint32 maxFiles);

    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // The clock the handler reads; nullptr restores the system clock.
    static void setClock(Clock clock);

    // Name of the hour file that a message at `when` goes to.
    static QString fileName(const QString &directory, const QDateTime &when);
    // Text at the top of every new hour file.
    static const QString &header();
};
