/*
 * Compares pictures channel by channel, measures combing between rows, and gets ffmpeg's own
 * decoding of a clip's first picture as a PNG through a pipe.
 */
#include "TestImages.h"

#include "TestProcess.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>

bool coloursNear(QRgb actual, QRgb expected, int tolerance)
{
    // Alpha is ignored; red, green and blue must each be within tolerance on their own.
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
           && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QString colourText(QRgb colour)
{
    return QStringLiteral("(%1, %2, %3, a %4)")
        .arg(qRed(colour))
        .arg(qGreen(colour))
        .arg(qBlue(colour))
        .arg(qAlpha(colour));
}

double combingEnergy(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    double adjacent = 0.0;
    double apart = 0.0;
    // Stops where row y + 2 would leave the area. A vertical ramp rising 10 grey levels a row
    // gives 10 against 20, a ratio of 0.5.
    for (int y = inside.top(); y + 2 <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int row = qGray(image.pixel(x, y));
            adjacent += std::abs(row - qGray(image.pixel(x, y + 1)));
            apart += std::abs(row - qGray(image.pixel(x, y + 2)));
        }
    }
    // A flat area has no difference two rows apart and yields 0.
    return apart > 0.0 ? adjacent / apart : 0.0;
}

QImage ffmpegPicture(const QString &clip, const QString &filters)
{
    QStringList arguments = {"-v", "error", "-i", clip, "-frames:v", "1"};
    if (!filters.isEmpty())
        arguments << "-vf" << filters;
    arguments << "-f"
              << "image2pipe"
              << "-c:v"
              << "png"
              << "-";
    const TestProcessResult result = runTestProcess("ffmpeg", arguments);
    QImage image = QImage::fromData(result.standardOutput, "PNG");
    EXPECT_FALSE(image.isNull()) << "ffmpeg could not show " << clip.toStdString() << ": "
                                 << result.standardError.toStdString();
    // Converting gives pixel() one layout whatever format the PNG decoded to.
    return image.convertToFormat(QImage::Format_ARGB32);
}
