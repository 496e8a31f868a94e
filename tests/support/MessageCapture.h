/*
 * Diverts Qt's messages into one list per type for as long as a capture object lives, and
 * reinstalls the earlier handler when it is destroyed.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records Qt messages while it exists, in place of the current handler.
class MessageCapture {
public:
    MessageCapture()
    {
        // Set before the handler is installed so that a message arriving at once finds the
        // capture.
        current() = this;
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }

    QStringList messages(QtMsgType type) const
    {
        QMutexLocker locker(&m_lock);
        return m_messages[type];
    }

private:
    static MessageCapture *&current()
    {
        static MessageCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (MessageCapture *capture = current()) {
            QMutexLocker locker(&capture->m_lock);
            capture->m_messages[type].append(message);
        }
    }

    mutable QMutex m_lock;
    // One list per QtMsgType value, indexed by the type.
    QStringList m_messages[5];
    QtMessageHandler m_previous = nullptr;
};
