/*
 * Writes the object as compact JSON plus a newline, then flushes so each line appears immediately.
 */
#include "ToolOutput.h"

#include <QJsonDocument>

#include <cstdio>

void printJsonLine(const QJsonObject &object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}
