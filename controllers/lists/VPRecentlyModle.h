#pragma once

#include "VPModle.h"

// The recent-files list: at most 15 entries, newest first (the caller moves
// each opened file to the front).
class VPRecentlyModle : public VPModle {
    Q_OBJECT
public:
    explicit VPRecentlyModle(QObject *parent = nullptr);

protected:
    QString settingsKey() const override;
    int capacity() const override;
};
