#pragma once

#include "ZTAudioDescription.h"
#include "ZTObject.h"
#include "ZTRef.h"
#include "ZTStorageFields.h"
#include "ZTStorageObject.h"
#include "ZTVideoDescription.h"

#include <vector>

// One conversion preset: a container (by its identifier) and the video and
// audio encodings to produce. A preset converts with its first video and
// first audio description; an empty list means no stream of that kind.
class ZTFormatDescription : public ZTObject, public ZTStorageObject {
public:
    static constexpr int NameSize = ZTStorageFields::NameAndDescription::NameSize;
    static constexpr int DescriptionSize = ZTStorageFields::NameAndDescription::DescriptionSize;

    ZTFormatDescription();
    ~ZTFormatDescription() override;

    // The first description of each kind, or null; borrowed.
    ZTVideoDescription *videoDescription() const;
    ZTAudioDescription *audioDescription() const;

    int formatID() const { return m_formatID; }
    void setFormatID(int id) { m_formatID = id; }
    // Output file extension of the container; "mp4" for unknown identifiers.
    const char *extension() const;
    // Whether id is one of the container identifiers this program knows.
    static bool isKnownFormatID(int id);

    const char *name() const { return m_texts.name; }
    void setName(const char *name) { m_texts.setName(name); }
    const char *description() const { return m_texts.description; }
    void setDescription(const char *text) { m_texts.setDescription(text); }
    int faceID() const { return m_faceID; }
    void setFaceID(int id) { m_faceID = id; }

    int videoDescriptionCount() const { return static_cast<int>(m_videoDescriptions.size()); }
    ZTVideoDescription *videoDescriptionAt(int index) const { return m_videoDescriptions[index].get(); }
    // Take over the caller's reference.
    void appendVideoDescription(ZTVideoDescription *description)
    {
        m_videoDescriptions.push_back(ZTRef<ZTVideoDescription>::adopt(description));
    }
    int audioDescriptionCount() const { return static_cast<int>(m_audioDescriptions.size()); }
    ZTAudioDescription *audioDescriptionAt(int index) const { return m_audioDescriptions[index].get(); }
    void appendAudioDescription(ZTAudioDescription *description)
    {
        m_audioDescriptions.push_back(ZTRef<ZTAudioDescription>::adopt(description));
    }

    bool readFromStorage(ZTStorage *storage, int index) override;
    void writeToStorage(ZTStorage *storage, int index) override;

private:
    ZTFormatDescription(const ZTFormatDescription &) = delete;
    ZTFormatDescription &operator=(const ZTFormatDescription &) = delete;

    // Used on one thread at a time: the one that loaded the catalogue (a
    // conversion reads its preset there, before its worker starts).
    std::vector<ZTRef<ZTAudioDescription>> m_audioDescriptions;
    std::vector<ZTRef<ZTVideoDescription>> m_videoDescriptions;
    // m_name and m_description.
    ZTStorageFields::NameAndDescription m_texts;
    int m_faceID;
    int m_formatID;
};
