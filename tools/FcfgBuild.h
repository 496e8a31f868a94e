#pragma once

#include <QStringList>

// "fcfg build SOURCE OUT": builds a preset catalogue container from its JSON
// source. Faults in the source are reported on standard error with their
// place and end with status 1; OUT is then left as it was.
// arguments: SOURCE and OUT.
int runFcfgBuild(const QStringList &arguments);
