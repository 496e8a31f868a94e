#pragma once

#include <QString>

// One player per user session: a file opened from the file manager while
// the player runs is handed to the running player (through its media
// controls on the session bus: OpenUri, then Raise) instead of starting a
// second one. The setting "VideoPlayerKey-single-instance" (true unless
// stored false) turns it off.
class VPSingleInstance {
public:
    static constexpr const char *SettingKey = "VideoPlayerKey-single-instance";
    // The bus name the running player holds.
    static QString serviceName();

    static bool isEnabled();
    // Asks the running player to open path and come to the front; true when
    // one answered within timeoutMs. Needs the application object.
    static bool handOff(const QString &path, int timeoutMs = 5000);
};
