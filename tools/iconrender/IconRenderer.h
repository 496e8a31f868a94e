#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Renders one icon source. Each SVG is drawn on a grid of its display size
// (its viewBox is exactly WIDTH x HEIGHT units), so at scale 1 a unit is a
// device pixel and strokes placed on the grid stay crisp; scale 2 renders the
// same drawing for high-density screens. Returns a null image and sets
// *error when the source is unreadable, drawn on another grid, or renders
// to nothing visible.
QImage renderIcon(const QString &svgPath, const QSize &designSize, int scale, QString *error);

// NAME.png for scale 1, NAME@2x.png for scale 2: the names Qt looks for.
QString iconFileName(const QString &name, int scale);
