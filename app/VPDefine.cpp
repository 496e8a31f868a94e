/*
 * Returns fixed product texts and build-configuration values for the UI and the application, plus
 * a locale-independent time stamp for log and snapshot names.
 */
#include "VPDefine.h"

#include "TavrelBuildConfig.h"

#include <QLocale>

QString VPDefine::productName()
{
    return QStringLiteral("Tavrel Video Player");
}
QString VPDefine::version()
{
    return QStringLiteral(TAVREL_VERSION_TEXT);
}
QString VPDefine::organization()
{
    return QStringLiteral("Tavrel");
}
QString VPDefine::linkProduct()
{
    return QStringLiteral(TAVREL_LINK_PRODUCT);
}
QString VPDefine::linkDownload()
{
    return QStringLiteral(TAVREL_LINK_DOWNLOAD);
}
QString VPDefine::linkTech()
{
    return QStringLiteral(TAVREL_LINK_TECH);
}
QString VPDefine::linkSupport()
{
    return QStringLiteral(TAVREL_LINK_SUPPORT);
}
QString VPDefine::linkVersions()
{
    return QStringLiteral(TAVREL_LINK_VERSIONS);
}
QString VPDefine::linkReviews()
{
    return QStringLiteral(TAVREL_LINK_REVIEWS);
}
QString VPDefine::linkFaq()
{
    return QStringLiteral(TAVREL_LINK_FAQ);
}
QString VPDefine::linkGuide()
{
    return QStringLiteral(TAVREL_LINK_GUIDE);
}
QString VPDefine::guidInfo()
{
    return QStringLiteral(TAVREL_GUID);
}
int VPDefine::productID()
{
    return TAVREL_PRODUCT_NUMBER;
}
QString VPDefine::softCrash()
{
    return QStringLiteral("The program gets crashed.");
}
QString VPDefine::crashTip()
{
    // %1 is left for the caller to fill.
    return QStringLiteral("Please send the crash report to the developer.(%1)");
}

QString VPDefine::timeStamp(const QDateTime &when)
{
    // A fixed English locale keeps month names and the am/pm marker independent of the user's
    // locale; HH still gives the 24-hour hour and zzz the milliseconds.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(when, QStringLiteral("yyyy MMMM dd@HH.mm.ss zzz ap"));
}
