#pragma once

#include <QList>
#include <QNetworkInterface>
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
    explicit VPUpdateChecker(QObject *parent = nullptr);

    static VPUpdateChecker *instance();

    Q_INVOKABLE void checkUpdate(bool showNoNeeds);
    Q_INVOKABLE void checkUpdate();
    Q_INVOKABLE void installSuccess();
    bool dealWithUpdate(const QString &result);

    // What the device identifier is derived from, per network interface.
    struct InterfaceSummary {
        QNetworkInterface::InterfaceFlags flags;
        QString hardwareAddress;
        int addressCount = 0;
    };
    static QList<InterfaceSummary> systemInterfaces();
    // The hardware address of the first interface that is up, running, not
    // loop-back and has an address; else a new braced UUID.
    static QString deriveDeviceId(const QList<InterfaceSummary> &interfaces);

private slots:
    void finishedConnected(QNetworkReply *reply);

private:
    QUrl endpointQuery(const QString &endpoint) const;
    void sendRequest(const QUrl &query);
    void offerDownload(const QString &downloadUrl, const QString &offeredVersion);
    // Tells the user why the check they asked for gave no answer.
    void reportFailure(const QString &reason);

    QNetworkAccessManager *m_network;
    QString m_deviceId;
    bool m_showNoNeeds = false;
    QString m_updateEndpoint;
    QString m_installEndpoint;
};
