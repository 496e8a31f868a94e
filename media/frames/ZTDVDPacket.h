#pragma once

#include "ZTAVPointers.h"
#include "ZTObject.h"

#include <cstdint>
#include <memory>

// Reassembly buffer of one DVD subtitle unit: room for the announced size
// plus 64 spare bytes (zeroed), so that a parser reading a few bytes past the
// payload stays inside the allocation.
class ZTDVDPacket : public ZTObject {
public:
    static constexpr int SpareBytes = 64;

    explicit ZTDVDPacket(int32_t size);
    ~ZTDVDPacket() override;

    uint8_t *data() const { return m_data.get(); }
    int32_t size() const { return m_size; }
    void setSize(int32_t size) { m_size = size; }
    // Bytes allocated; 0 when there is no buffer.
    int32_t capacity() const { return m_capacity; }
    int32_t fillLevel() const { return m_fillLevel; }
    void setFillLevel(int32_t level) { m_fillLevel = level; }

private:
    ZTDVDPacket(const ZTDVDPacket &) = delete;
    ZTDVDPacket &operator=(const ZTDVDPacket &) = delete;

    // Used on one thread at a time: that of the subtitle decoder owning it.
    int32_t m_size;
    int32_t m_capacity;
    std::unique_ptr<uint8_t, ZTAVMemoryDeleter> m_data;
    int32_t m_fillLevel;
};
