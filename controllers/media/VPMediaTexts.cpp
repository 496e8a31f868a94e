/*
 * Turns the raw numbers held in a VPMediaTexts into the strings shown for a media record. Each
 * method reads only the struct's own fields, so any copy can be formatted on its own.
 */
#include "VPMediaTexts.h"

#include "ZTCodecCatalog.h"

namespace {
const double BitsPerMegabit = 1000000.0;
const double BytesPerMebibyte = 1024.0 * 1024.0;
// Sizes use 1024-based units while rates use decimal megabits, so 1,000,000 bits per second shows
// as "1.00 Mbit/s".
const double BytesPerGibibyte = BytesPerMebibyte * 1024.0;
// Sizes from this many MiB on are shown in GiB.
const double LargestMebibyteText = 1000.0;
const double MicrosecondsPerSecond = 1000000.0;

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}
}

QString VPMediaTexts::resolution() const
{
    return QStringLiteral("%1 x %2").arg(hasVideo ? width : 0).arg(hasVideo ? height : 0);
}

QString VPMediaTexts::fps() const
{
    return twoDecimals(frameRate);
}

QString VPMediaTexts::dataRate() const
{
    if (!hasVideo && !hasAudio)
        return QStringLiteral("0");
    double bitsPerSecond = static_cast<double>(bitRateSum);
    if (bitRateSum == 0) {
        // A clip shorter than a second still has a rate: divide by the real
        // length, not by whole seconds.
        if (durationUs <= 0)
            return QStringLiteral("0");
        // Example: 2,000,000 bytes over 500,000 µs is 16,000,000 bits over 0.5 s, which is
        // 32,000,000 bits/s and shows as "32.00 Mbit/s".
        bitsPerSecond =
            static_cast<double>(fileBytes) * 8.0 / (static_cast<double>(durationUs) / MicrosecondsPerSecond);
    }
    return twoDecimals(bitsPerSecond / BitsPerMegabit) + QStringLiteral(" Mbit/s");
}

QString VPMediaTexts::dataSize() const
{
    const double mebibytes = static_cast<double>(fileBytes) / BytesPerMebibyte;
    // Example: 524,288,000 bytes is 500 MiB and shows as "500.00 MB". 1,073,741,824 bytes is 1024
    // MiB, which passes the limit and shows as "1.00 GB".
    if (mebibytes < LargestMebibyteText)
        return twoDecimals(mebibytes) + QStringLiteral(" MB");
    return twoDecimals(static_cast<double>(fileBytes) / BytesPerGibibyte) + QStringLiteral(" GB");
}

QString VPMediaTexts::format() const
{
    const auto nameOf = [](int codec, const QString &uncatalogued) {
        // An FFmpeg name, when present, wins over codecName of the number.
        return uncatalogued.isEmpty() ? QString::fromUtf8(codecName(codec)) : uncatalogued;
    };
    QString text;
    if (hasVideo)
        text += nameOf(videoCodec, videoCodecName) + QLatin1Char('\n');
    if (hasAudio)
        text += QStringLiteral("%1 %2kHz %3")
                    .arg(nameOf(audioCodec, audioCodecName))
                    .arg(QString::number(sampleRate / 1000.0, 'f', 1))
                    .arg(layoutName);
    return text;
}
