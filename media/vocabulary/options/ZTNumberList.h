#pragma once

#include "ZTObject.h"
#include "ZTStorageObject.h"

#include <cstdint>
#include <vector>

// One selectable option: a display text and one or two numbers, such as the
// resolution "1280x720(16:9 720p)" with 1280 and 720. Stored as an entry
// named after the class with the text and one integer per value.
class ZTNumberList : public ZTObject, public ZTStorageObject {
public:
    static constexpr int DescriptionSize = 512;

    ZTNumberList();
    explicit ZTNumberList(const char *text);
    // Copies the values; an empty text is replaced by other's default text.
    ZTNumberList(const ZTNumberList &other);
    ~ZTNumberList() override;

    // Text shown when the stored one is empty; the same for every option kind.
    virtual const char *defaultDescription() const;
    // Storage key of the concrete class.
    virtual const char *storageClassName() const;
    // A new object of the same class with the same values and text.
    virtual ZTNumberList *clone() const;

    int64_t valueAt(int index) const { return m_valueList[index]; }
    int valueCount() const { return static_cast<int>(m_valueList.size()); }
    void appendValue(int64_t value) { m_valueList.push_back(value); }
    // The stored text, possibly empty.
    const char *description() const { return m_strDescription; }
    void setDescription(const char *text);
    // The stored text, or the default text when it is empty.
    const char *displayText() const;

    bool readFromStorage(ZTStorage *storage, int index) override;
    void writeToStorage(ZTStorage *storage, int index) override;

private:
    ZTNumberList &operator=(const ZTNumberList &) = delete;

    // Used on one thread at a time: that of the description or codec meta
    // holding it.
    std::vector<int64_t> m_valueList;
    char m_strDescription[DescriptionSize];
};
