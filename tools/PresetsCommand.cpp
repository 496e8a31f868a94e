#include "ToolCommand.h"
#include "ToolOutput.h"
#include "VPFormatCatalogue.h"
#include "VPFormatsJson.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTRef.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
// "presets [FILE]": the catalogue as the Convert menu lists it. Without FILE
// the catalogue is found as the player finds it.
int runPresets(const QStringList &arguments)
{
    if (arguments.size() > 1) {
        fputs("usage: tavrel-tool presets [FILE]\n", stderr);
        return 2;
    }
    ZTFormatDescriptionMgr *loaded = arguments.isEmpty()
                                         ? VPFormatCatalogue::load(QCoreApplication::applicationDirPath())
                                         : ZTFormatDescriptionMgr::loadFromFile(arguments.first().toUtf8().constData());
    ZTRef<ZTFormatDescriptionMgr> catalogue = ZTRef<ZTFormatDescriptionMgr>::adopt(loaded);
    printJsonLine(VPFormatsJson::build(catalogue.get()));
    return 0;
}

const ToolCommand presetsCommand("presets", "presets [FILE]", runPresets);
}
