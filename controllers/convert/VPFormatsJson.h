#pragma once

#include <QJsonObject>

class ZTFormatDescriptionMgr;

// The preset catalogue as the Convert menu and the option window read it:
// {"name":"root","value":[{"name":category,"value":[{"name":preset,
// "catetoryIndex":c,"formatIndex":f}, ...]}, ...]}. Only the root's
// subcategories and their own presets are listed: those are what a
// (category, format) lookup reaches.
class VPFormatsJson {
public:
    // A null catalogue lists nothing.
    static QJsonObject build(const ZTFormatDescriptionMgr *catalogue);
};
