#include "VPTrackNames.h"

#include <QLocale>

namespace {
QLocale::Language languageOf(const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("und"), Qt::CaseInsensitive) == 0)
        return QLocale::AnyLanguage;
    // Two- and three-letter codes, the bibliographic ones ("fre", "ger",
    // "chi") that containers use included.
    return QLocale::codeToLanguage(trimmed.toLower(), QLocale::AnyLanguageCode);
}
}

QString VPTrackNames::languageName(const QString &code)
{
    const QLocale::Language language = languageOf(code);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QString();
    // Qt names these by country or script ("American English", "简体中文");
    // a track's tag says only the language.
    if (language == QLocale::English)
        return QStringLiteral("English");
    if (language == QLocale::Chinese)
        return QStringLiteral("中文");
    QString name = QLocale(language).nativeLanguageName();
    if (name.isEmpty())
        name = QLocale::languageToString(language);
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

QString VPTrackNames::name(int number, const QString &language, const QString &title)
{
    const QString spoken = languageName(language);
    const QString titled = title.trimmed();
    if (!titled.isEmpty()) {
        if (spoken.isEmpty())
            return titled;
        // "English (SDH)" says the language already; "French forced" too.
        const QString english = QLocale::languageToString(languageOf(language));
        if (titled.contains(spoken, Qt::CaseInsensitive) || titled.contains(english, Qt::CaseInsensitive))
            return titled;
        return spoken + QStringLiteral(" — ") + titled;
    }
    if (!spoken.isEmpty())
        return spoken;
    const QString code = language.trimmed();
    if (code.isEmpty() || code.compare(QLatin1String("und"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Track %1").arg(number);
    return QStringLiteral("Track %1 (%2)").arg(number).arg(code);
}
