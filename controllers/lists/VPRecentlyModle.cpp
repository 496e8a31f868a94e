/*
 * Supplies the recent-files list its own settings key and a 15-entry capacity.
 */
#include "VPRecentlyModle.h"

VPRecentlyModle::VPRecentlyModle(QObject *parent) : VPModle(parent)
{
    deserialize();
}

QString VPRecentlyModle::settingsKey() const
{
    return QStringLiteral("VideoPlayerKey-recentlist");
}

int VPRecentlyModle::capacity() const
{
    return 15;
}
