#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QWindow;

// Path and file-type helpers for the UI (singleton "Utility") and the
// application.
class VPUtility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE static QString pathFromUrl(const QUrl &url);
    Q_INVOKABLE static QString fileNameFromUrl(const QUrl &url);
    Q_INVOKABLE static void showFile(const QString &path);
    Q_INVOKABLE static void showFile(const QUrl &url);
    // Copies a subtitle file into the subtitle cache (VPSubtitleCache, kept
    // by content) and returns the path of its text converted to UTF-8 there
    // ("" when the copy or the conversion fails).
    Q_INVOKABLE static QString saveSubtitleFileToCache(const QUrl &file);
    Q_INVOKABLE static bool isVideo(const QString &ext);
    Q_INVOKABLE static bool isAudio(const QString &ext);
    Q_INVOKABLE static bool isSubtitle(const QString &ext);
    Q_INVOKABLE static QString fileNameWithNoExt(const QString &fileName);
    // The file dialogs' filter of the video and audio files the player
    // lists, e.g. "Media Files (*.mp4 *.MP4 ...)".
    Q_INVOKABLE static QString mediaNameFilter();
    // Whether window has the keyboard now (not one of its dialogs).
    Q_INVOKABLE static bool hasKeyboard(QWindow *window);
    // Whether the desktop shows application menu bars itself (a global menu
    // service on the session bus), as Qt's native menu bar needs; without
    // one the main window draws its menu bar. Asked once per process.
    Q_INVOKABLE static bool hasGlobalMenuBar();
    // Why a file cannot be played (a VPOpenProblem::Kind), 0 when it can.
    // `location` is a local path or a file URL (the UI has both).
    Q_INVOKABLE static int openProblem(const QString &location);
    // Tells the user, in a box that does not block, that the file cannot be
    // played and why (`kind` from openProblem; looked at again when 0).
    Q_INVOKABLE static void showOpenProblem(const QString &location, int kind);
    // The local path of a file URL; any other text is taken as a path.
    static QString localPath(const QString &location);
};
