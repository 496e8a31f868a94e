#pragma once

#include "GlobalMenuRegistrar.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// What the UI tests need besides the application's own objects: the media
// fixtures, scratch files that can be made to disappear, and ffprobe's
// view of a converted file. Published to the tests as "uiTest".
class UiTestHelper : public QObject {
    Q_OBJECT
    // Whether this run offers a global menu service on its session bus.
    Q_PROPERTY(bool registrarClaimed READ registrarClaimed CONSTANT)
public:
    // With globalMenu, runs the global menu service (the test runs on a
    // session bus of its own).
    explicit UiTestHelper(bool globalMenu, QObject *parent = nullptr);

    bool registrarClaimed() const { return m_registrar != nullptr; }
    // Windows whose menu bar the global menu shows, and what it shows.
    Q_INVOKABLE int globalMenuWindows() const;
    Q_INVOKABLE QVariantList globalMenu() const;

    Q_INVOKABLE QUrl fixtureUrl(const QString &name) const;
    // A copy of a fixture under a new file name in a folder of its own,
    // which the test may delete; the same name gives a new copy.
    Q_INVOKABLE QUrl copyFixture(const QString &name, const QString &copyName);
    // A new empty folder.
    Q_INVOKABLE QString newFolder();
    Q_INVOKABLE QUrl folderUrl(const QString &folder) const { return QUrl::fromLocalFile(folder); }
    Q_INVOKABLE bool copyFile(const QUrl &from, const QString &to) const;
    Q_INVOKABLE QString contentOf(const QString &path) const;
    // Sets (or, with an empty value, removes) a variable of the test's own
    // environment, which the programs it starts inherit.
    Q_INVOKABLE void setEnvironment(const QString &name, const QString &value) const;
    Q_INVOKABLE QString environment(const QString &name) const;
    // Writes an executable shell script.
    Q_INVOKABLE bool writeScript(const QString &path, const QString &body) const;
    Q_INVOKABLE bool removeFile(const QString &path) const;
    // Replaces the file's content with a line of text: it exists but no
    // longer plays.
    Q_INVOKABLE bool breakFile(const QString &path) const;
    Q_INVOKABLE bool exists(const QString &path) const;
    // Names of the files in folder (hidden ones too), sorted.
    Q_INVOKABLE QStringList filesIn(const QString &folder) const;
    // The container tag key (any case) as ffprobe reads it, "" when none.
    Q_INVOKABLE QString formatTag(const QString &path, const QString &key) const;
    // "WIDTHxHEIGHT" of the first video stream as ffprobe reads it, "" when
    // it cannot.
    Q_INVOKABLE QString videoSize(const QString &path) const;
    // The message boxes the program showed since the last call, each as
    // "title|text|informative text"; the boxes are closed as soon as shown.
    Q_INVOKABLE QStringList takeMessageBoxes();
    // How many are waiting to be taken (a box is seen once the event loop turns).
    Q_INVOKABLE int messageBoxCount() const { return static_cast<int>(m_boxes.size()); }

private:
    std::unique_ptr<GlobalMenuRegistrar> m_registrar;
    std::unique_ptr<QTemporaryDir> m_scratch;
    int m_folders = 0;
    QStringList m_boxes;
};
