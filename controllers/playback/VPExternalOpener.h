#pragma once

#include <QObject>
#include <QUrl>

class QProcess;

// Opens a web page in the browser or a folder in the file manager through
// the desktop's opener (xdg-open), and says when that did not happen: the
// opener is missing, cannot start, or reports that nothing could open the
// address. The UI then shows the address to copy instead of doing nothing.
class VPExternalOpener : public QObject {
    Q_OBJECT
public:
    // An opener still running after this long has handed the address to a
    // program that stays open with it (some openers wait for it): success.
    static constexpr int PatienceMs = 5000;

    explicit VPExternalOpener(QObject *parent = nullptr);

    // Starts opening url (a web address, or a local folder or file);
    // failed() follows when it does not open.
    Q_INVOKABLE void open(const QUrl &url);
    Q_INVOKABLE void openLocal(const QString &path);

signals:
    // What could not be opened, as the user would type it: the address, or
    // the local path.
    void failed(const QString &address);

private:
    static QString shownAddress(const QUrl &url);
};
