#pragma once

#include "IconSizeTable.h"

#include <QImage>
#include <QString>

// One picture of the whole icon set for review: every icon at 1x and 2x on
// the backgrounds the UI puts it on, and the small ones magnified with
// square pixels so that blurred or misaligned strokes show.
QImage renderContactSheet(const QList<IconSpec> &icons, const QString &svgDir, QString *error);
