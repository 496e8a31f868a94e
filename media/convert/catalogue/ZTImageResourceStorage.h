#pragma once

#include "ZTObject.h"

#include <vector>

// The byte buffer that image resources point into (by offset and length).
// Catalogues read by this program carry no image data, so it stays empty.
class ZTImageResourceStorage : public ZTObject {
public:
    ZTImageResourceStorage() = default;

    std::vector<unsigned char> &bytes() { return m_bytes; }
    const std::vector<unsigned char> &bytes() const { return m_bytes; }

private:
    ZTImageResourceStorage(const ZTImageResourceStorage &) = delete;
    ZTImageResourceStorage &operator=(const ZTImageResourceStorage &) = delete;

    // Used on one thread at a time: the one that loaded the catalogue.
    std::vector<unsigned char> m_bytes;
};
