#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// Product constants for the UI (singleton "Define") and the application.
class VPDefine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE static QString productName();
    Q_INVOKABLE static QString version();
    Q_INVOKABLE static QString organization();
    Q_INVOKABLE static QString linkProduct();
    Q_INVOKABLE static QString linkDownload();
    Q_INVOKABLE static QString linkTech();
    Q_INVOKABLE static QString linkSupport();
    Q_INVOKABLE static QString linkVersions();
    Q_INVOKABLE static QString linkReviews();
    Q_INVOKABLE static QString linkFaq();
    Q_INVOKABLE static QString linkGuide();
    Q_INVOKABLE static QString guidInfo();
    Q_INVOKABLE static int productID();
    Q_INVOKABLE static QString softCrash();
    Q_INVOKABLE static QString crashTip();

    // The stamp that names a run's text log and the snapshots, for example
    // "2024 March 07@14.05.09 123 pm": English month names whatever the
    // user's locale, 24-hour clock.
    static QString timeStamp(const QDateTime &when);
};
