#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Asks the update service whether a newer version exists and offers it;
// sends a one-time install notice per version and counts the runs.
//
// The service's base address is the build setting TAVREL_UPDATE_BASE_URL;
// an environment variable of the same name, read at construction,
// overrides it (tests point it at a local server).
class VPUpdateChecker : public QObject {
    Q_OBJECT
public:
    // Held: its requests (the install notice of a first run among them)
    // wait for release(); see hold().
    enum class Start { Sending, Held };

    explicit VPUpdateChecker(QObject *parent = nullptr, Start start = Start::Sending);

    // The process's one checker, made by the first call as it says.
    static VPUpdateChecker *instance(Start start = Start::Sending);

    Q_INVOKABLE void checkUpdate(bool showNoNeeds);
    Q_INVOKABLE void checkUpdate();
    Q_INVOKABLE void installSuccess();
    // Sends the requests made while held (see Start), in the order made;
    // later ones go at once. The program holds them while it starts: the
    // first one loads the network and TLS libraries (some 15 ms on the GUI
    // thread), which the window and its first picture need not wait for.
    void release();
    bool dealWithUpdate(const QString &result);

    // A new random identifier for this user's installation (a UUID without
    // braces): it lets the service count installations without learning
    // anything about the machine.
    static QString newDeviceId();
    // Whether a stored identifier is a network hardware address, as earlier
    // versions stored; such an identifier is replaced.
    static bool isHardwareAddress(const QString &id);
    // The stored identifier, or a new one stored first when there is none
    // or it is a hardware address.
    static QString storedOrNewDeviceId();

private slots:
    void finishedConnected(QNetworkReply *reply);

private:
    QUrl endpointQuery(const QString &endpoint) const;
    void sendRequest(const QUrl &query);
    void sendNow(const QUrl &query);
    void offerDownload(const QString &downloadUrl, const QString &offeredVersion);
    // Tells the user why the check they asked for gave no answer.
    void reportFailure(const QString &reason);

    // GUI thread only: the network replies arrive there too (finished() of
    // m_network, which lives on this object's thread). Owned as a child.
    QNetworkAccessManager *m_network;
    QString m_deviceId;
    bool m_showNoNeeds = false;
    bool m_sslLogged = false;
    QString m_updateEndpoint;
    QString m_installEndpoint;
    // Whether requests wait; those made while held, in order (see release()).
    bool m_held;
    QList<QUrl> m_waiting;
};
