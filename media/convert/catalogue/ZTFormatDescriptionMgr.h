#pragma once

#include "ZTObject.h"
#include "ZTRef.h"
#include "ZTStorageObject.h"

class ZTFormatDecriptionCategory;
class ZTFormatDescription;
class ZTImageResourceMgr;

// The catalogue of conversion presets: a root category whose subcategories
// are the preset groups the Convert menu addresses by position, plus the
// image resources stored with it. Presets placed directly under the root or
// in deeper categories are kept but not reachable by the lookups.
class ZTFormatDescriptionMgr : public ZTObject, public ZTStorageObject {
public:
    // Takes its own reference to imageResources (which may be null: then no
    // image resources are read or written).
    explicit ZTFormatDescriptionMgr(ZTImageResourceMgr *imageResources);
    ~ZTFormatDescriptionMgr() override;

    // Loads a catalogue file (path in UTF-8). A new manager, which the caller
    // releases; a missing or unreadable file gives an empty tree.
    static ZTFormatDescriptionMgr *loadFromFile(const char *utf8Path);

    ZTImageResourceMgr *imageResources() const { return m_imageResources.get(); }
    ZTFormatDecriptionCategory *rootCategory() const { return m_rootCategory.get(); }

    // The root's subcategory at categoryIndex, and its preset at formatIndex;
    // null for positions outside the lists. Borrowed.
    ZTFormatDecriptionCategory *category(int categoryIndex) const;
    ZTFormatDescription *formatDescription(int categoryIndex, int formatIndex) const;

    bool readFromStorage(ZTStorage *storage, int index) override;
    // The image resources are optional in the file: they are written only
    // when there are some.
    void writeToStorage(ZTStorage *storage, int index) override;

private:
    ZTFormatDescriptionMgr(const ZTFormatDescriptionMgr &) = delete;
    ZTFormatDescriptionMgr &operator=(const ZTFormatDescriptionMgr &) = delete;

    // Used on one thread at a time: the one that loaded the catalogue.
    ZTRef<ZTImageResourceMgr> m_imageResources;
    ZTRef<ZTFormatDecriptionCategory> m_rootCategory;
};
