#pragma once

#include <cstdint>

// Little-endian integer fields of the storage container, independent of the
// host's byte order.
namespace ZTStorageBytes {

inline void storeLE(unsigned char *bytes, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint64_t loadLE(const unsigned char *bytes, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}

// Sizes and offsets are 8-byte fields of which readers use the low 32 bits.
inline int64_t loadLow32(const unsigned char *bytes)
{
    return static_cast<int64_t>(loadLE(bytes, 4));
}

}
