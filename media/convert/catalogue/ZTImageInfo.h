#pragma once

#include "ZTObject.h"
#include "ZTStorageObject.h"

// One picture of an image resource: its state, size and where its bytes lie
// in the image-resource storage.
class ZTImageInfo : public ZTObject, public ZTStorageObject {
public:
    ZTImageInfo() = default;

    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    int width() const { return m_width; }
    void setWidth(int width) { m_width = width; }
    int height() const { return m_height; }
    void setHeight(int height) { m_height = height; }
    int lengthOfStorage() const { return m_lengthOfStorage; }
    void setLengthOfStorage(int length) { m_lengthOfStorage = length; }
    int offsetInStorage() const { return m_offsetInStorage; }
    void setOffsetInStorage(int offset) { m_offsetInStorage = offset; }

    bool readFromStorage(ZTStorage *storage, int index) override;
    void writeToStorage(ZTStorage *storage, int index) override;

private:
    ZTImageInfo(const ZTImageInfo &) = delete;
    ZTImageInfo &operator=(const ZTImageInfo &) = delete;

    // Used on one thread at a time: the one that loaded the catalogue.
    int m_state = 0;
    int m_width = 0;
    int m_height = 0;
    int m_lengthOfStorage = 0;
    int m_offsetInStorage = 0;
};
