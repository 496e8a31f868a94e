/*
 * Walks the catalogue's root category and turns each direct subcategory into a named list of its
 * presets. Each preset entry carries the category and format indexes that look it up again.
 */
#include "VPFormatsJson.h"

#include "ZTFormatDecriptionCategory.h"
#include "ZTFormatDescription.h"
#include "ZTFormatDescriptionMgr.h"

#include <QJsonArray>
#include <QString>

QJsonObject VPFormatsJson::build(const ZTFormatDescriptionMgr *catalogue)
{
    QJsonArray categories;
    const ZTFormatDecriptionCategory *root = catalogue ? catalogue->rootCategory() : nullptr;
    // A null catalogue, or one without a root, adds no categories, so the result is
    // {"name":"root","value":[]}.
    for (int c = 0; root && c < root->subcategoryCount(); ++c) {
        const ZTFormatDecriptionCategory *category = root->subcategoryAt(c);
        QJsonArray formats;
        for (int f = 0; f < category->formatCount(); ++f) {
            // The key's spelling is what the UI documents read.
            formats.append(QJsonObject{{"name", QString::fromUtf8(category->formatAt(f)->name())},
                                       {"catetoryIndex", c},
                                       {"formatIndex", f}});
        }
        categories.append(QJsonObject{{"name", QString::fromUtf8(category->name())}, {"value", formats}});
    }
    return QJsonObject{{"name", "root"}, {"value", categories}};
}
