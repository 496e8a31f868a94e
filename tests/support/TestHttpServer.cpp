/*
 * Accepts connections on a loopback port, buffers each socket's bytes until the header block ends,
 * records the parsed request, then either aborts the socket or writes the reply configured for the
 * URL path and closes.
 */
#include "TestHttpServer.h"

#include <QTcpSocket>

TestHttpServer::TestHttpServer()
{
    // Port 0 lets the system choose a free port, which baseUrl reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void TestHttpServer::setReply(const QString &path, int status, const QByteArray &body)
{
    m_replies.insert(path, Reply{status, body});
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    // Bytes are kept per socket across readyRead calls; any request body after the blank line is
    // never read.
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;

    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.url = QUrl::fromEncoded(requestLine.value(1));
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Recorded before the drop check, so requests on dropped connections still appear in
    // requests().
    m_requests.append(request);

    if (m_drop) {
        socket->abort();
        return;
    }
    // A path with no configured reply gets a default Reply: status 404 and an empty body.
    const Reply reply = m_replies.value(request.url.path());
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status)
                  + " Test\r\n"
                    "Content-Type: application/json\r\n"
                    "Content-Length: "
                  + QByteArray::number(reply.body.size())
                  + "\r\n"
                    "Connection: close\r\n\r\n"
                  + reply.body);
    socket->disconnectFromHost();
}
