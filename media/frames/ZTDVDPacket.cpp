/*
 * Allocates the reassembly buffer. A negative size gives an empty packet; otherwise it allocates
 * size plus the spare bytes, zeroed. Capacity stays 0 when allocation fails.
 */
#include "ZTDVDPacket.h"

#include <cstdio>

extern "C" {
#include <libavutil/mem.h>
}

ZTDVDPacket::ZTDVDPacket(int32_t size) : m_size(size), m_capacity(0), m_fillLevel(0)
{
    if (size < 0) {
        printf("Wanrning: create ZTDVDPacket with size %d\n", size);
        m_size = 0;
        return;
    }
    m_data.reset(static_cast<uint8_t *>(av_mallocz(static_cast<size_t>(size) + SpareBytes)));
    if (!m_data) {
        fputs("Error: out of memory", stdout);
        return;
    }
    m_capacity = size + SpareBytes;
}

ZTDVDPacket::~ZTDVDPacket() = default;
