/*
 * Copies the built crash helper into bin/ of a temporary folder of its own and keeps an
 * environment to hand on to it. It runs the helper with posix_spawn, sending the child's standard
 * output and error to files in that folder and reading them back once it ends. Result tells a
 * death by signal from a normal exit, and the static readers gather one file or all HTML logs of a
 * folder. Set the environment and launcher before calling run.
 */
#pragma once

#include "TestFixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

// A private copy of the crash helper program in a temporary folder, so that
// the folders it makes beside itself (log, subtitles) belong to one test.
class HelperProgram {
public:
    // Filled from waitpid; both fields keep their defaults when spawning or waiting fails.
    struct Result {
        int signal = 0; // the signal that ended it, 0 when it exited
        int exitCode = -1;
        QByteArray standardOutput;
        QByteArray standardError;
    };

    HelperProgram()
    {
        EXPECT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath("bin");
        // The helper makes its log folder beside itself, so logFolder() is bin/log of this copy
        // and never another test's.
        m_program = m_root.filePath("bin/tavrel-crash-helper");
        EXPECT_TRUE(QFile::copy(builtBinaryPath("tavrel-crash-helper"), m_program));
        m_environment = QProcessEnvironment::systemEnvironment();
        // Under AddressSanitizer the program's own handler must get the
        // fatal signals.
        m_environment.insert("ASAN_OPTIONS",
                             m_environment.value("ASAN_OPTIONS")
                                 + ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0");
    }

    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString program() const { return m_program; }
    QString logFolder() const { return m_root.filePath("bin/log"); }
    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }
    void removeEnvironment(const QString &name) { m_environment.remove(name); }
    // A program that starts the helper (for example setpriv as another
    // user): its path and arguments, before the helper's path.
    void setLauncher(const QStringList &launcher) { m_launcher = launcher; }

    // Launcher words come first, then the helper's path, then the arguments. argv[0] is also the
    // path given to posix_spawn, which does no PATH search, so a launcher must be given by its
    // full path.
    Result run(const QStringList &arguments) const
    {
        std::vector<QByteArray> argumentBytes;
        for (const QString &part : m_launcher)
            argumentBytes.push_back(part.toLocal8Bit());
        argumentBytes.push_back(m_program.toLocal8Bit());
        for (const QString &argument : arguments)
            argumentBytes.push_back(argument.toLocal8Bit());
        // The QByteArray vectors own every string and must outlive the spawn, because argv and
        // envp only point into them.
        std::vector<QByteArray> environmentBytes;
        for (const QString &entry : m_environment.toStringList())
            environmentBytes.push_back(entry.toLocal8Bit());
        std::vector<char *> argv, envp;
        for (QByteArray &bytes : argumentBytes)
            argv.push_back(bytes.data());
        // posix_spawn needs both lists to end with a null entry.
        argv.push_back(nullptr);
        for (QByteArray &bytes : environmentBytes)
            envp.push_back(bytes.data());
        envp.push_back(nullptr);

        const QByteArray outputPath = m_root.filePath("stdout.txt").toLocal8Bit();
        const QByteArray errorPath = m_root.filePath("stderr.txt").toLocal8Bit();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's descriptors 1 and 2 open these files truncated, so each run's output
        // replaces the previous run's.
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Result result;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        int status = 0;
        // Only a spawned child is waited for. Otherwise the result keeps signal 0 and exitCode -1.
        if (spawned == 0 && waitpid(pid, &status, 0) == pid) {
            result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        result.standardOutput = readFile(m_root.filePath("stdout.txt"));
        result.standardError = readFile(m_root.filePath("stderr.txt"));
        return result;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A missing or unreadable file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // All HTML log files of a folder, in name order, as one text.
    static QByteArray htmlLogs(const QString &folder)
    {
        QByteArray all;
        for (const QString &name : QDir(folder).entryList({"*_log.html"}, QDir::Files, QDir::Name))
            all += readFile(folder + "/" + name);
        return all;
    }

private:
    QTemporaryDir m_root;
    QString m_program;
    QStringList m_launcher;
    QProcessEnvironment m_environment;
};
