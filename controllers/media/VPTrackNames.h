#pragma once

#include <QString>

// Names of audio and subtitle tracks for the menus, from the tags a file
// gives them: "English — Commentary", "Français", a title that already names
// the language on its own ("English (SDH)"), else "Track N (lang)".
class VPTrackNames {
public:
    // number counts the tracks of one kind from 1; language is the file's
    // tag (an ISO 639 code, may be empty), title its title tag (may be empty).
    static QString name(int number, const QString &language, const QString &title);
    // The language in its own words, capitalised ("Français", "English",
    // "中文"); empty for an empty, undetermined or unknown code.
    static QString languageName(const QString &code);
};
