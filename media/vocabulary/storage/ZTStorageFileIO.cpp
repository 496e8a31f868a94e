/*
 * Adapts an input or output file stream, chosen once by the constructor, to the storage stream
 * interface. Reads are all-or-nothing, checked against the file size measured at open.
 */
#include "ZTStorageFileIO.h"

ZTStorageFileIO::ZTStorageFileIO(const char *path, bool writing) : m_writing(writing), m_size(-1)
{
    if (!path)
        path = "";
    if (writing) {
        m_out.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
        return;
    }
    m_in.open(path, std::ios::binary | std::ios::in);
    if (!m_in.is_open())
        return;
    // The size is found by seeking to the end and back; a negative tellg result counts as 0.
    m_in.seekg(0, std::ios::end);
    const std::streamoff end = m_in.tellg();
    m_in.seekg(0, std::ios::beg);
    m_size = end < 0 ? 0 : static_cast<int64_t>(end);
}

ZTStorageFileIO::~ZTStorageFileIO()
{
    if (m_out.is_open())
        m_out.close();
    if (m_in.is_open())
        m_in.close();
}

void ZTStorageFileIO::seek(int64_t position)
{
    if (m_writing) {
        m_out.seekp(position);
        return;
    }
    // A failed read must not spoil the reads of other values.
    m_in.clear();
    m_in.seekg(position);
}

int64_t ZTStorageFileIO::tell()
{
    return m_writing ? static_cast<int64_t>(m_out.tellp()) : static_cast<int64_t>(m_in.tellg());
}

void ZTStorageFileIO::write(const void *bytes, int64_t count)
{
    if (!m_writing || count <= 0)
        return;
    m_out.write(static_cast<const char *>(bytes), count);
}

int64_t ZTStorageFileIO::read(void *bytes, int64_t count)
{
    if (m_writing || count <= 0 || !m_in.is_open())
        return 0;
    // Checked up front so that a short read leaves the target untouched.
    const int64_t position = m_in.tellg();
    // Example: a 20-byte file read at position 16 refuses a count of 8, since only 4 bytes remain.
    if (position < 0 || count > m_size - position)
        return 0;
    m_in.read(static_cast<char *>(bytes), count);
    // A partial read still reports 0, matching the up-front check, so callers see success only
    // when all count bytes arrived.
    return m_in.gcount() == count ? count : 0;
}

void ZTStorageFileIO::flush()
{
    if (m_writing)
        m_out.flush();
}

int64_t ZTStorageFileIO::size()
{
    return m_size;
}
