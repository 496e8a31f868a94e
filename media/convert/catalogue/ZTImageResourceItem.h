#pragma once

#include "ZTImageInfo.h"
#include "ZTObject.h"
#include "ZTRef.h"
#include "ZTStorageObject.h"

#include <vector>

// One image resource: an identifier, a data format and its pictures (for
// instance one per size).
class ZTImageResourceItem : public ZTObject, public ZTStorageObject {
public:
    ZTImageResourceItem() = default;
    ~ZTImageResourceItem() override;

    int resID() const { return m_resID; }
    void setResID(int id) { m_resID = id; }
    int dataFormat() const { return m_dataFormat; }
    void setDataFormat(int format) { m_dataFormat = format; }

    int imageCount() const { return static_cast<int>(m_images.size()); }
    ZTImageInfo *imageAt(int index) const { return m_images[index].get(); }
    // Takes over the caller's reference.
    void appendImage(ZTImageInfo *image) { m_images.push_back(ZTRef<ZTImageInfo>::adopt(image)); }

    bool readFromStorage(ZTStorage *storage, int index) override;
    void writeToStorage(ZTStorage *storage, int index) override;

private:
    ZTImageResourceItem(const ZTImageResourceItem &) = delete;
    ZTImageResourceItem &operator=(const ZTImageResourceItem &) = delete;

    // Used on one thread at a time: the one that loaded the catalogue.
    int m_resID = 0;
    int m_dataFormat = 0;
    std::vector<ZTRef<ZTImageInfo>> m_images;
};
