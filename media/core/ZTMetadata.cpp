/*
 * Holds a file's container metadata: an owned copy of its dictionary, a counted reference to its
 * cover packet and a borrowed chapter array.
 */
#include "ZTMetadata.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/dict.h>
}

#include <utility>

ZTMetadata::ZTMetadata(const AVDictionary *dictionary)
    : m_coverSize(0), m_coverCodecId(0), m_chapterCount(0), m_chapters(nullptr)
{
    m_dictionary.reset(copyOf(dictionary));
}

ZTMetadata::~ZTMetadata() = default;

AVDictionary *ZTMetadata::copyOf(const AVDictionary *dictionary)
{
    AVDictionary *copy = nullptr;
    // AV_DICT_MATCH_CASE keeps keys that differ only in case as separate entries.
    av_dict_copy(&copy, dictionary, AV_DICT_MATCH_CASE);
    return copy;
}

AVDictionary *ZTMetadata::copyDictionary() const
{
    return copyOf(m_dictionary.get());
}

void ZTMetadata::setCoverPicture(const AVPacket *packet, int codecId)
{
    if (!packet || !packet->buf)
        return;
    // A failed allocation or reference returns early and leaves any earlier cover in place.
    ZTAVPacketPtr reference(av_packet_alloc());
    if (!reference || av_packet_ref(reference.get(), packet) < 0)
        return;
    m_cover = std::move(reference);
    m_coverSize = packet->size;
    m_coverCodecId = codecId;
}

const uint8_t *ZTMetadata::coverPictureData() const
{
    return m_cover ? m_cover->data : nullptr;
}
