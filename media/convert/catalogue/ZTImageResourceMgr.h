#pragma once

#include "ZTImageResourceItem.h"
#include "ZTObject.h"
#include "ZTRef.h"
#include "ZTStorageObject.h"

#include <vector>

class ZTImageResourceStorage;

// The image resources stored with a format catalogue, and the byte storage
// their pictures refer to. Read with the catalogue; this program shows none.
class ZTImageResourceMgr : public ZTObject, public ZTStorageObject {
public:
    // Takes its own reference to storage (which may be null).
    explicit ZTImageResourceMgr(ZTImageResourceStorage *storage);
    ~ZTImageResourceMgr() override;

    ZTImageResourceStorage *resourceStorage() const { return m_storage.get(); }
    int itemCount() const { return static_cast<int>(m_items.size()); }
    ZTImageResourceItem *itemAt(int index) const { return m_items[index].get(); }
    // Takes over the caller's reference.
    void appendItem(ZTImageResourceItem *item) { m_items.push_back(ZTRef<ZTImageResourceItem>::adopt(item)); }

    bool readFromStorage(ZTStorage *storage, int index) override;
    void writeToStorage(ZTStorage *storage, int index) override;

private:
    ZTImageResourceMgr(const ZTImageResourceMgr &) = delete;
    ZTImageResourceMgr &operator=(const ZTImageResourceMgr &) = delete;

    // Used on one thread at a time: the one that loaded the catalogue.
    ZTRef<ZTImageResourceStorage> m_storage;
    std::vector<ZTRef<ZTImageResourceItem>> m_items;
};
