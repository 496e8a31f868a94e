/*
 * Gives a new header the magic, current version and placeholder tree offset.
 */
#include "ZTStorageHeader.h"

#include <cstring>

// Both fields start as the header's named constants, so a header written before the entry tree's
// place is known carries UnknownTreeOffset.
ZTStorageHeader::ZTStorageHeader() : m_version(CurrentVersion), m_treeOffset(UnknownTreeOffset)
{
    memcpy(m_magic, "fcfg", sizeof m_magic);
}
