#pragma once

#include "ZTAVPointers.h"
#include "ZTObject.h"

#include <cstdint>

struct AVChapter;

// Container-level metadata of an opened file: its own copy of the metadata
// dictionary, a reference to the cover picture packet (if any) and the
// container's chapter list (borrowed from the container).
class ZTMetadata : public ZTObject {
public:
    explicit ZTMetadata(const AVDictionary *dictionary);
    ~ZTMetadata() override;

    // A new copy of the dictionary; the caller owns it.
    AVDictionary *copyDictionary() const;
    const AVDictionary *dictionary() const { return m_dictionary.get(); }

    // Keeps its own reference to packet; a packet without a buffer is ignored.
    // codecId: the picture's AVCodecID (0 when not known).
    void setCoverPicture(const AVPacket *packet, int codecId = 0);
    // The cover packet's data, or null when there is no cover picture.
    const uint8_t *coverPictureData() const;
    int32_t coverPictureSize() const { return m_coverSize; }
    const AVPacket *coverPicture() const { return m_cover.get(); }
    int coverCodecId() const { return m_coverCodecId; }

    void setChapterCount(int32_t count) { m_chapterCount = count; }
    int32_t chapterCount() const { return m_chapterCount; }
    void setChapters(AVChapter **chapters) { m_chapters = chapters; }
    AVChapter **chapters() const { return m_chapters; }

private:
    ZTMetadata(const ZTMetadata &) = delete;
    ZTMetadata &operator=(const ZTMetadata &) = delete;

    // A new copy (null for an empty or missing dictionary); the caller owns it.
    static AVDictionary *copyOf(const AVDictionary *dictionary);

    // Filled by its maker before it is handed out, read-only after.
    ZTAVDictionaryPtr m_dictionary;
    ZTAVPacketPtr m_cover;
    int32_t m_coverSize;
    int m_coverCodecId;
    int32_t m_chapterCount;
    AVChapter **m_chapters;
};
