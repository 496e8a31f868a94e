#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Receives what QDesktopServices would have handed to the desktop, once set
// as the URL handler of the schemes under test.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url);
};
