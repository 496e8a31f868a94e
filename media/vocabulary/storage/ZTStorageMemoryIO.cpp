/*
 * Backs a storage stream with a byte vector. The writing form grows the vector to cover each write
 * at the current position. The reading form serves only whole reads from its copy and refuses any
 * read that would pass the end.
 */
#include "ZTStorageMemoryIO.h"

#include <cstring>

ZTStorageMemoryIO::ZTStorageMemoryIO() : m_writing(true), m_position(0)
{
}

ZTStorageMemoryIO::ZTStorageMemoryIO(const void *bytes, int64_t count) : m_writing(false), m_position(0)
{
    if (bytes && count > 0) {
        const auto *begin = static_cast<const unsigned char *>(bytes);
        m_bytes.assign(begin, begin + count);
    }
}

void ZTStorageMemoryIO::seek(int64_t position)
{
    // Negative positions clamp to 0. A position past the end is kept, so a later write zero-fills
    // the gap when the vector is resized.
    m_position = position < 0 ? 0 : position;
}

void ZTStorageMemoryIO::write(const void *bytes, int64_t count)
{
    if (!m_writing || count <= 0)
        return;
    const auto end = static_cast<size_t>(m_position + count);
    if (end > m_bytes.size())
        m_bytes.resize(end);
    memcpy(m_bytes.data() + m_position, bytes, static_cast<size_t>(count));
    m_position += count;
}

int64_t ZTStorageMemoryIO::read(void *bytes, int64_t count)
{
    const auto available = static_cast<int64_t>(m_bytes.size()) - m_position;
    // Size 10, position 8, count 4: available is 2, so the read returns 0 and the target bytes
    // stay unchanged.
    if (m_writing || count <= 0 || count > available)
        return 0;
    memcpy(bytes, m_bytes.data() + m_position, static_cast<size_t>(count));
    m_position += count;
    return count;
}

int64_t ZTStorageMemoryIO::size()
{
    // A writing stream reports -1, as the base class allows for an unknown size.
    return m_writing ? -1 : static_cast<int64_t>(m_bytes.size());
}
