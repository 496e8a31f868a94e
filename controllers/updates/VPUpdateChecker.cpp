/*
 * Talks to the update service with HTTP GET requests. checkUpdate asks for the newest version and
 * installSuccess reports a version's first run; both build a query from the product, the version
 * and a random device identifier. Every request goes through sendRequest, which queues it while
 * the checker is held and otherwise hands it to the one QNetworkAccessManager; release sends the
 * queue in order. All replies come back to finishedConnected, which tells an update answer from an
 * install notice by the reply's path and passes update answers to dealWithUpdate. m_showNoNeeds is
 * set by each check and decides whether a failure or an up-to-date answer is shown to the user; it
 * is cleared once such a message has been shown.
 */
#include "VPUpdateChecker.h"

#include "TavrelBuildConfig.h"
#include "VPDefine.h"
#include "VPModalBox.h"
#include "VPSettings.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslSocket>
#include <QUuid>

namespace {

// Settings key holding the version the user chose to ignore; later offers are shown only for
// versions that sort after it as text.
const QString kIgnoreVersionKey = QStringLiteral("Ignore_version");
const QString kSoftwareUpdateTitle = QStringLiteral("Software Update");

// A non-empty TAVREL_UPDATE_BASE_URL in the environment wins; if it is unset or empty, the build's
// value is used. Both endpoints are built from it once, in the constructor, so changing the
// variable later does not affect a running checker.
QString serviceBase()
{
    const QByteArray overridden = qgetenv("TAVREL_UPDATE_BASE_URL");
    return overridden.isEmpty() ? QStringLiteral(TAVREL_UPDATE_BASE_URL) : QString::fromUtf8(overridden);
}

} // namespace

VPUpdateChecker::VPUpdateChecker(QObject *parent, Start start)
    : QObject(parent),
      m_network(nullptr),
      m_updateEndpoint(serviceBase() + QStringLiteral("/API/update_information/")),
      m_installEndpoint(serviceBase() + QStringLiteral("/API/install_success/")),
      m_held(start == Start::Held)
{
    m_network = new QNetworkAccessManager(this);

    // Must come before the install notice below, since endpointQuery puts m_deviceId into every
    // query.
    m_deviceId = storedOrNewDeviceId();

    // The run counter is keyed per version, with the version string filled into the key. When this
    // version's key is missing, the run counts as the first one: the counter restarts at 1 and an
    // install notice goes out, or waits in the queue when the checker was made held.
    const QString runTimesKey = QStringLiteral("run_times(%1)").arg(VPDefine::version());
    if (!VPSettings::settings().contains(runTimesKey)) {
        VPSettings::setRuntimes(1);
        installSuccess();
    } else {
        VPSettings::setRuntimes(VPSettings::runtimes() + 1);
    }

    connect(m_network, &QNetworkAccessManager::finished, this, &VPUpdateChecker::finishedConnected);
}

// Only the first call's start takes effect; later calls return the same checker whatever they
// pass. It is made without a parent, so no parent deletes it.
VPUpdateChecker *VPUpdateChecker::instance(Start start)
{
    static VPUpdateChecker *checker = new VPUpdateChecker(nullptr, start);
    return checker;
}

// showNoNeeds asks for a message even when nothing is newer or the check fails. It replaces the
// flag of any earlier check still waiting for its answer.
void VPUpdateChecker::checkUpdate(bool showNoNeeds)
{
    m_showNoNeeds = showNoNeeds;
    const QUrl query = endpointQuery(m_updateEndpoint);
    qDebug().noquote() << QStringLiteral("checkUpdate=") + query.toString(QUrl::FullyEncoded);
    sendRequest(query);
}

void VPUpdateChecker::checkUpdate()
{
    checkUpdate(false);
}

void VPUpdateChecker::installSuccess()
{
    const QUrl query = endpointQuery(m_installEndpoint);
    qDebug().noquote() << QStringLiteral("installSuccess=") + query.toString(QUrl::FullyEncoded);
    sendRequest(query);
}

// E.g. product 7 and device id d1 give endpoint?product_id=7&version=<version>&device_id=d1. The
// version goes in unencoded, and StrictMode parsing rejects malformed text instead of repairing
// it.
QUrl VPUpdateChecker::endpointQuery(const QString &endpoint) const
{
    // The device identifier is encoded so that whatever the store holds
    // stays one value and cannot add query keys.
    const QString text = QStringLiteral("%1?product_id=%2&version=%3&device_id=%4")
                             .arg(endpoint, QString::number(VPDefine::productID()), VPDefine::version(),
                                  QString::fromLatin1(QUrl::toPercentEncoding(m_deviceId)));
    return QUrl(text, QUrl::StrictMode);
}

void VPUpdateChecker::release()
{
    m_held = false;
    // The queue is taken out before sending, so it is empty afterwards. With m_held already false,
    // nothing sent here is queued again.
    const QList<QUrl> waiting = std::exchange(m_waiting, {});
    for (const QUrl &query : waiting)
        sendNow(query);
}

void VPUpdateChecker::sendRequest(const QUrl &query)
{
    if (m_held)
        m_waiting.append(query);
    else
        sendNow(query);
}

void VPUpdateChecker::sendNow(const QUrl &query)
{
    // Asked with the first request: the answer loads the TLS libraries.
    if (!m_sslLogged) {
        m_sslLogged = true;
        qDebug().noquote() << QStringLiteral("QSslSocket=") + QSslSocket::sslLibraryBuildVersionString();
        qDebug().noquote() << QStringLiteral("OpenSSL support:")
                                  + (QSslSocket::supportsSsl() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // A GET request; its reply arrives in finishedConnected through the manager's finished signal
    // connected in the constructor.
    QNetworkRequest request(query);
    request.setRawHeader("Content-Type", "application/json;charset=utf-8");
    m_network->get(request);
}

void VPUpdateChecker::finishedConnected(QNetworkReply *reply)
{
    const QString path = reply->url().path();
    qDebug().noquote() << path;
    // An update reply is recognised by its URL path appearing inside the update endpoint, e.g.
    // /API/update_information/ within the full address. Install notices, failed or not, only leave
    // a log line.
    const bool isUpdateCheck = m_updateEndpoint.contains(path);
    if (reply->error() != QNetworkReply::NoError) {
        qWarning("get return data is failed!");
        if (isUpdateCheck)
            reportFailure(QStringLiteral("The update service could not be reached (%1).").arg(reply->errorString()));
    } else {
        const QString body = QString::fromUtf8(reply->readAll());
        qDebug().noquote() << body;
        if (isUpdateCheck && !dealWithUpdate(body))
            reportFailure(QStringLiteral("The update service gave an answer that could not be read."));
    }
    // deleteLater rather than delete, since the reply is still being handled inside the manager's
    // finished signal.
    reply->deleteLater();
}

void VPUpdateChecker::reportFailure(const QString &reason)
{
    // Only a check the user asked for is answered; the one at start-up
    // stays quiet.
    if (!m_showNoNeeds)
        return;
    // Cleared so that one requested check shows at most one message.
    m_showNoNeeds = false;
    QMessageBox box(QMessageBox::Warning, kSoftwareUpdateTitle,
                    QStringLiteral("%1 could not check for a newer version. %2 Please try again later.")
                        .arg(VPDefine::productName(), reason),
                    QMessageBox::Ok);
    VPModalBox::exec(box);
}

// Returns false for text that is not JSON or for a code other than 400 or 201; a JSON array or a
// missing code reads as code 0 and so counts as unreadable. Code 400 offers the new version
// whether or not the user asked; 201 is shown only for a requested check.
bool VPUpdateChecker::dealWithUpdate(const QString &result)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(result.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    const QJsonObject answer = document.object();
    const int code = answer.value(QStringLiteral("code")).toInt();
    if (code != 400 && code != 201)
        return false;
    if (code == 400) {
        const QString downloadUrl = answer.value(QStringLiteral("download_url")).toString();
        const QString offeredVersion = answer.value(QStringLiteral("version")).toString();
        const QString ignored = VPSettings::settings().value(kIgnoreVersionKey).toString();
        // E.g. ignored 2.3.0 and offered 2.4.0: 2.3.0 sorts first, so the offer is shown; ignored
        // 2.4.0 and offered 2.4.0: not less, so nothing is shown.
        if (ignored.isEmpty() || ignored < offeredVersion)
            offerDownload(downloadUrl, offeredVersion);
    } else if (code == 201 && m_showNoNeeds) {
        m_showNoNeeds = false;
        QMessageBox box(QMessageBox::Information, kSoftwareUpdateTitle,
                        QStringLiteral("%1 %2 is currently the newest version available.")
                            .arg(VPDefine::productName(), VPDefine::version()),
                        QMessageBox::Ok);
        VPModalBox::exec(box);
    }
    return true;
}

void VPUpdateChecker::offerDownload(const QString &downloadUrl, const QString &offeredVersion)
{
    QMessageBox box(QMessageBox::Question, kSoftwareUpdateTitle,
                    QStringLiteral("A new version of %1 is available! \r\n%1 %2 is now available---you have %3. "
                                   "Would you like to download it now?")
                        .arg(VPDefine::productName(), offeredVersion, VPDefine::version()),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore);
    box.setDefaultButton(QMessageBox::Yes);
    // Any answer other than Yes or Ignore changes nothing.
    const QMessageBox::StandardButton answer = VPModalBox::exec(box);
    if (answer == QMessageBox::Yes) {
        // Only a web address is handed to the desktop: a file or custom
        // scheme from the reply could open or run something local.
        const QUrl url(downloadUrl);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            QDesktopServices::openUrl(url);
        else
            qWarning().noquote() << QStringLiteral("download_url is not a web address, not opened:") << downloadUrl;
    } else if (answer == QMessageBox::Ignore) {
        // Stored so that this version, and any version that sorts before it as text, is not
        // offered again.
        VPSettings::settings().setValue(kIgnoreVersionKey, offeredVersion);
    }
}

QString VPUpdateChecker::newDeviceId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool VPUpdateChecker::isHardwareAddress(const QString &id)
{
    // Six to eight pairs of hex digits, each pair after the first led by ':' or '-', with
    // surrounding white space ignored: 00:1A:2B:3C:4D:5E matches, while a UUID's longer groups do
    // not.
    static const QRegularExpression address(QStringLiteral("^[0-9A-Fa-f]{2}([:-][0-9A-Fa-f]{2}){5,7}$"));
    return address.match(id.trimmed()).hasMatch();
}

QString VPUpdateChecker::storedOrNewDeviceId()
{
    const QString stored = VPSettings::deviceID();
    // Kept only when the device_id key exists, holds text and is not a hardware address; otherwise
    // a fresh UUID is made, stored and returned.
    if (VPSettings::settings().contains(QStringLiteral("device_id")) && !stored.isEmpty() && !isHardwareAddress(stored))
        return stored;
    const QString id = newDeviceId();
    VPSettings::setDeviceID(id);
    return id;
}
