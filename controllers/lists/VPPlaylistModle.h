#pragma once

#include "VPModle.h"

// The playlist: any number of entries, a current entry and a play order.
class VPPlaylistModle : public VPModle {
    Q_OBJECT
public:
    enum VPPlayType { Sequence = 0, ListLoop = 1, SingleLoop = 2, Random = 3 };
    Q_ENUM(VPPlayType)

    explicit VPPlaylistModle(QObject *parent = nullptr);

    Q_INVOKABLE void setPlayType(VPPlayType type);
    Q_INVOKABLE VPPlayType playType() const;
    // The play order after type, cycling through all four.
    Q_INVOKABLE VPPlayType nextType(VPPlayType type) const;
    // The entry to play after the current one, -1 for none.
    Q_INVOKABLE int nextPlayMediaIndex() const;

    bool serialize() override;
    bool deserialize() override;

protected:
    QString settingsKey() const override;
    int capacity() const override;

private:
    int nextExistingIndex() const;
    int storedCurrentIndex() const;

    // GUI thread only.
    VPPlayType m_playType = Sequence;
};
