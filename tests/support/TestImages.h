#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// Comparing pictures as a person sees them.

bool coloursNear(QRgb actual, QRgb expected, int tolerance);
QString colourText(QRgb colour);
// What an oracle may differ from the program by: rounding and the 8-bit
// steps of each side.
constexpr int OracleTolerance = 8;

// The colours of the colour-bar clips (tests/fixtures/picture.fixtures),
// left to right: white, black, red, green, blue, grey.
inline constexpr QRgb EncodedBars[6] = {qRgb(255, 255, 255), qRgb(0, 0, 0),   qRgb(255, 0, 0),
                                        qRgb(0, 255, 0),     qRgb(0, 0, 255), qRgb(128, 128, 128)};

// The energy between adjacent rows against rows two apart: how much more a
// row differs from the next than from the one after. Rows woven from two
// moments (combing) differ from their neighbours as much as from anything
// (about 1 and more); rows of one moment follow each other closely (about
// 0.6 for the test clips).
double combingEnergy(const QImage &image, const QRect &area);

// ffmpeg's own RGB picture: the first picture of a clip as ffmpeg shows it
// (turned upright by its display matrix, converted with the matrix and
// range it reads from the file), with filters appended. Null on failure.
QImage ffmpegPicture(const QString &clip, const QString &filters = QString());
