#pragma once

#include "ZTFormatDescription.h"
#include "ZTObject.h"
#include "ZTRef.h"
#include "ZTStorageFields.h"
#include "ZTStorageObject.h"

#include <vector>

// A named group of conversion presets, possibly with child groups.
class ZTFormatDecriptionCategory : public ZTObject, public ZTStorageObject {
public:
    static constexpr int NameSize = ZTStorageFields::NameAndDescription::NameSize;
    static constexpr int DescriptionSize = ZTStorageFields::NameAndDescription::DescriptionSize;

    // parent is not owned: a child category lives in its parent's list.
    explicit ZTFormatDecriptionCategory(ZTFormatDecriptionCategory *parent = nullptr);
    ~ZTFormatDecriptionCategory() override;

    ZTFormatDecriptionCategory *parent() const { return m_parent; }
    const char *name() const { return m_texts.name; }
    void setName(const char *name) { m_texts.setName(name); }
    const char *description() const { return m_texts.description; }
    void setDescription(const char *text) { m_texts.setDescription(text); }
    int faceID() const { return m_faceID; }
    void setFaceID(int id) { m_faceID = id; }

    // Positions outside a list (negative too) answer null; borrowed.
    int subcategoryCount() const { return static_cast<int>(m_subcategories.size()); }
    ZTFormatDecriptionCategory *subcategoryAt(int index) const;
    int formatCount() const { return static_cast<int>(m_formats.size()); }
    ZTFormatDescription *formatAt(int index) const;
    // Take over the caller's reference; a subcategory gets this as parent.
    void appendSubcategory(ZTFormatDecriptionCategory *category);
    void appendFormat(ZTFormatDescription *format) { m_formats.push_back(ZTRef<ZTFormatDescription>::adopt(format)); }

    bool readFromStorage(ZTStorage *storage, int index) override;
    void writeToStorage(ZTStorage *storage, int index) override;

private:
    ZTFormatDecriptionCategory(const ZTFormatDecriptionCategory &) = delete;
    ZTFormatDecriptionCategory &operator=(const ZTFormatDecriptionCategory &) = delete;

    // Used on one thread at a time: the one that loaded the catalogue.
    std::vector<ZTRef<ZTFormatDescription>> m_formats;
    std::vector<ZTRef<ZTFormatDecriptionCategory>> m_subcategories;
    int m_faceID;
    // m_name and m_description.
    ZTStorageFields::NameAndDescription m_texts;
    ZTFormatDecriptionCategory *m_parent;
};
