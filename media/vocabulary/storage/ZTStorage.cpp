/*
 * Reads and writes the container laid out as a 4-byte magic, an 8-byte version, an 8-byte tree
 * offset, the raw values, then the entry tree. A writer puts a placeholder offset in the header,
 * appends each value while recording its offset and size in a new entry, and finish() writes the
 * tree and patches the offset. A reader parses the header and loads the whole tree in the
 * constructor, then seeks to a value's recorded offset for each read. The current entry, moved by
 * enterEntry and leaveEntry or beginEntry, scopes every name lookup and every new entry.
 */
#include "ZTStorage.h"

#include "ZTStorageBytes.h"
#include "ZTStorageEntry.h"
#include "ZTStorageHeader.h"
#include "ZTStorageIO.h"

#include <cstring>

namespace {
const int MagicSize = 4;
const int IntFieldSize = 8;
const int64_t TreeOffsetPosition = MagicSize + IntFieldSize;
const uint64_t Low32Mask = 0xffffffff;

bool readField(ZTStorageIO *io, uint64_t *value)
{
    unsigned char bytes[IntFieldSize];
    if (io->read(bytes, sizeof bytes) != static_cast<int64_t>(sizeof bytes))
        return false;
    *value = ZTStorageBytes::loadLE(bytes, IntFieldSize);
    return true;
}

void writeField(ZTStorageIO *io, int64_t value)
{
    unsigned char bytes[IntFieldSize];
    ZTStorageBytes::storeLE(bytes, static_cast<uint64_t>(value), IntFieldSize);
    io->write(bytes, sizeof bytes);
}
}

ZTStorage::ZTStorage(ZTStorageIO *io)
    : m_io(ZTRef<ZTStorageIO>::share(io)),
      m_root(ZTRef<ZTStorageEntry>::adopt(new ZTStorageEntry(nullptr, "root"))),
      m_current(m_root.get()),
      m_header(ZTRef<ZTStorageHeader>::adopt(new ZTStorageHeader)),
      m_writePosition(0),
      m_finished(false)
{
    // m_writePosition follows tell() after each header field, so the first value lands right after
    // the 20-byte header.
    if (m_io->isWriting()) {
        m_io->write(m_header->magic(), MagicSize);
        m_writePosition = m_io->tell();
        writeField(m_io.get(), m_header->version());
        m_writePosition = m_io->tell();
        // Placeholder offset, overwritten at byte 12 by finish() once the tree's position is
        // known.
        writeField(m_io.get(), m_header->treeOffset());
        m_writePosition = m_io->tell();
        return;
    }

    // Files without the magic use an older layout: version at 0, which must
    // be the current one, and the tree offset at 8.
    char magic[MagicSize] = {};
    uint64_t version = 0;
    uint64_t treeOffset = 0;
    // Any failed header read returns with an empty tree, so every later lookup finds nothing and
    // reads fall back to their missing-value results.
    if (m_io->read(magic, MagicSize) == MagicSize && memcmp(magic, m_header->magic(), MagicSize) == 0) {
        if (!readField(m_io.get(), &version))
            return;
    } else {
        m_io->seek(0);
        if (!readField(m_io.get(), &version)
            || static_cast<int64_t>(version & Low32Mask) != ZTStorageHeader::CurrentVersion)
            return;
    }
    if (!readField(m_io.get(), &treeOffset))
        return;
    m_header->setVersion(static_cast<int64_t>(version));
    // Only the low 32 bits of the stored offset are used, as with all sizes and offsets of the
    // format.
    m_header->setTreeOffset(static_cast<int64_t>(treeOffset & Low32Mask));
    m_io->readEntryTree(m_root.get(), m_header->treeOffset());
}

ZTStorage::~ZTStorage()
{
    // finish() runs while m_io is still held, so a writer's tree reaches the file before the
    // stream is released.
    finish();
    m_root.reset();
    m_header.reset();
    m_io.reset();
}

ZTStorageEntry *ZTStorage::findEntry(const char *name) const
{
    return m_current->findChild(name);
}

bool ZTStorage::enterEntry(const char *name)
{
    ZTStorageEntry *child = findEntry(name);
    if (!child)
        return false;
    m_current = child;
    return true;
}

void ZTStorage::leaveEntry()
{
    if (m_current->parent())
        m_current = m_current->parent();
}

int64_t ZTStorage::readInt(const char *name)
{
    const ZTStorageEntry *entry = findEntry(name);
    return entry ? readInt(entry) : -1;
}

void ZTStorage::readBytes(const char *name, void *buffer, int64_t count)
{
    if (const ZTStorageEntry *entry = findEntry(name))
        readBytes(entry, buffer, count);
}

int64_t ZTStorage::readInt(const ZTStorageEntry *entry)
{
    // Zeroed so that a read which delivers nothing yields 0 rather than stack bytes.
    unsigned char bytes[4] = {};
    readBytes(entry, bytes, sizeof bytes);
    return static_cast<int64_t>(ZTStorageBytes::loadLE(bytes, sizeof bytes));
}

void ZTStorage::readBytes(const ZTStorageEntry *entry, void *buffer, int64_t count)
{
    m_io->seek(entry->dataOffset());
    m_io->read(buffer, count);
}

void ZTStorage::beginEntry(const char *name)
{
    // A group entry: its size and offset stay 0, and later values and entries go under it until
    // leaveEntry().
    auto *child = new ZTStorageEntry(m_current, name);
    m_current->appendChild(child);
    m_current = child;
}

void ZTStorage::writeInt(const char *name, int64_t value)
{
    unsigned char bytes[IntFieldSize];
    ZTStorageBytes::storeLE(bytes, static_cast<uint64_t>(value), IntFieldSize);
    writeBytes(name, bytes, sizeof bytes);
}

void ZTStorage::writeBytes(const char *name, const void *bytes, int64_t count)
{
    auto *child = new ZTStorageEntry(m_current, name);
    child->setDataSize(count);
    // The value's offset is the position before writing it; tell() afterwards gives the next
    // value's offset.
    child->setDataOffset(m_writePosition);
    m_current->appendChild(child);
    m_io->write(bytes, count);
    m_writePosition = m_io->tell();
}

void ZTStorage::finish()
{
    if (!m_io->isWriting() || m_finished)
        return;
    m_finished = true;
    // Example: one 8-byte value after the 20-byte header puts the tree at 28, and 28 is then
    // written at byte 12.
    const int64_t treeOffset = m_writePosition;
    m_io->seek(treeOffset);
    m_io->writeEntryTree(m_root.get());
    m_io->seek(TreeOffsetPosition);
    writeField(m_io.get(), treeOffset);
    m_header->setTreeOffset(treeOffset);
    m_io->flush();
}
