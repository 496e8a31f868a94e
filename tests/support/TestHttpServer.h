#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP/1.1 server on 127.0.0.1 for network code under test. It
// records every request and answers each path with a configured status and
// body (404 otherwise), or closes connections without answering.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QUrl url;                             // path and query as received
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    TestHttpServer();

    QString baseUrl() const;
    void setReply(const QString &path, int status, const QByteArray &body);
    // Closes every connection as soon as its request has arrived.
    void setDropConnections(bool drop) { m_drop = drop; }
    const QList<Request> &requests() const { return m_requests; }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    struct Reply {
        int status = 404;
        QByteArray body;
    };
    QTcpServer m_server;
    QHash<QString, Reply> m_replies;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<Request> m_requests;
    bool m_drop = false;
};
