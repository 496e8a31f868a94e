#pragma once

#include <QStringList>

// "fcfg dump FILE": prints the container's entry tree as one JSON document.
// arguments: the FILE alone.
int runFcfgDump(const QStringList &arguments);
