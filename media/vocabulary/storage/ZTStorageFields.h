#pragma once

#include "ZTStorage.h"

#include <cstdio>
#include <cstring>

// Small helpers shared by the storable catalogue classes.
namespace ZTStorageFields {

// The entry name of a stored object: "<class name>_<index>".
struct EntryName {
    EntryName(const char *className, int index) { snprintf(text, sizeof text, "%s_%d", className, index); }
    char text[512];
};

// Sets a fixed-size text field, cut to size - 1 bytes. The field is stored
// whole, so the bytes after the text are zeroed (memmove: text may be the
// field itself).
inline void setText(char *field, size_t size, const char *text)
{
    const size_t length = text ? strnlen(text, size - 1) : 0;
    if (length)
        memmove(field, text, length);
    memset(field + length, 0, size - length);
}

// Reads a fixed-size text member; a missing member leaves the field as it
// is. The bytes come from a file, so the field is terminated whatever it held.
inline void readText(ZTStorage *storage, const char *name, char *field, size_t size)
{
    storage->readBytes(name, field, static_cast<int64_t>(size));
    field[size - 1] = '\0';
}

inline void writeText(ZTStorage *storage, const char *name, const char *field, size_t size)
{
    storage->writeBytes(name, field, static_cast<int64_t>(size));
}

} // namespace ZTStorageFields

namespace ZTStorageFields {

// The display name and the description that catalogue entries carry, stored
// as the members "m_name" (128 bytes) and "m_description" (512 bytes).
struct NameAndDescription {
    static constexpr int NameSize = 128;
    static constexpr int DescriptionSize = 512;

    NameAndDescription()
    {
        setText(name, sizeof name, "");
        setText(description, sizeof description, "");
    }
    void setName(const char *text) { setText(name, sizeof name, text); }
    void setDescription(const char *text) { setText(description, sizeof description, text); }
    // A member missing in the file leaves its text as it is.
    void read(ZTStorage *storage)
    {
        readText(storage, "m_name", name, sizeof name);
        readText(storage, "m_description", description, sizeof description);
    }
    void write(ZTStorage *storage) const
    {
        writeText(storage, "m_name", name, sizeof name);
        writeText(storage, "m_description", description, sizeof description);
    }

    char name[NameSize];
    char description[DescriptionSize];
};

} // namespace ZTStorageFields
