#pragma once

#include <QJsonObject>

// Prints one JSON object on a single line of standard output.
void printJsonLine(const QJsonObject &object);
