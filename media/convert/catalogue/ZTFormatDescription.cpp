/*
 * Maps a preset's container identifier to its output file extension through a fixed table, and
 * reads and writes one preset as a storage entry named by class and index. Both storage methods
 * visit the fields in one order: face, format, texts, audio list, video list.
 */
#include "ZTFormatDescription.h"

#include "ZTAudioDescription.h"
#include "ZTOptionLists.h"
#include "ZTStorageFields.h"
#include "ZTVideoDescription.h"

namespace {
struct ContainerExtension {
    int formatID;
    const char *extension;
};

// The muxer is chosen from the extension, so this table decides the output
// container. 8 and 12 are both program streams (written with the "dvd" muxer).
const ContainerExtension containerExtensions[] = {
    {0, "mp4"},   {1, "mp3"},    {2, "mov"},    {3, "webm"},  {4, "mkv"},   {5, "avi"},  {6, "ts"},
    {7, "wmv"},   {8, "mpg"},    {9, "3gp"},    {10, "dpg"},  {11, "flv"},  {12, "mpg"}, {101, "aac"},
    {102, "wma"}, {103, "ogg"},  {104, "aiff"}, {105, "wav"}, {106, "ac3"}, {107, "dv"}, {108, "m4v"},
    {109, "m4a"}, {110, "flac"}, {111, "amr"},  {112, "mka"}, {113, "au"},
};

// A linear search of the table, whose identifiers run 0 to 12 and 101 to 113 with a gap between;
// any other id, negatives included, gives null.
const ContainerExtension *findContainer(int id)
{
    for (const ContainerExtension &container : containerExtensions) {
        if (container.formatID == id)
            return &container;
    }
    return nullptr;
}
}

ZTFormatDescription::ZTFormatDescription() : m_faceID(0), m_formatID(0)
{
}

ZTFormatDescription::~ZTFormatDescription() = default;

ZTVideoDescription *ZTFormatDescription::videoDescription() const
{
    return m_videoDescriptions.empty() ? nullptr : m_videoDescriptions.front().get();
}

ZTAudioDescription *ZTFormatDescription::audioDescription() const
{
    return m_audioDescriptions.empty() ? nullptr : m_audioDescriptions.front().get();
}

// Example: ids 8 and 12 both give "mpg"; id 50 is in no entry, so the default "mp4" comes back.
const char *ZTFormatDescription::extension() const
{
    const ContainerExtension *container = findContainer(m_formatID);
    return container ? container->extension : "mp4";
}

bool ZTFormatDescription::isKnownFormatID(int id)
{
    return findContainer(id) != nullptr;
}

// When there is no entry with this name and index, it answers false and leaves every field as it
// was. Otherwise the stored identifier is taken as it is, even one that isKnownFormatID rejects.
bool ZTFormatDescription::readFromStorage(ZTStorage *storage, int index)
{
    if (!storage->enterEntry(ZTStorageFields::EntryName("ZTFormatDescription", index).text))
        return false;
    m_faceID = static_cast<int>(storage->readInt("m_faceID"));
    m_formatID = static_cast<int>(storage->readInt("m_formatID"));
    m_texts.read(storage);
    ZTOptionLists::read(storage, m_audioDescriptions);
    ZTOptionLists::read(storage, m_videoDescriptions);
    storage->leaveEntry();
    return true;
}

void ZTFormatDescription::writeToStorage(ZTStorage *storage, int index)
{
    storage->beginEntry(ZTStorageFields::EntryName("ZTFormatDescription", index).text);
    storage->writeInt("m_faceID", m_faceID);
    storage->writeInt("m_formatID", m_formatID);
    m_texts.write(storage);
    ZTOptionLists::write(storage, m_audioDescriptions);
    ZTOptionLists::write(storage, m_videoDescriptions);
    storage->leaveEntry();
}
