#include "ZTMetadata.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/dict.h>
}

ZTMetadata::ZTMetadata(const AVDictionary *dictionary)
    : m_dictionary(nullptr), m_cover(nullptr), m_coverSize(0), m_coverCodecId(0), m_chapterCount(0), m_chapters(nullptr)
{
    av_dict_copy(&m_dictionary, dictionary, AV_DICT_MATCH_CASE);
}

ZTMetadata::~ZTMetadata()
{
    av_dict_free(&m_dictionary);
    av_packet_free(&m_cover);
}

AVDictionary *ZTMetadata::copyDictionary() const
{
    AVDictionary *copy = nullptr;
    av_dict_copy(&copy, m_dictionary, AV_DICT_MATCH_CASE);
    return copy;
}

void ZTMetadata::setCoverPicture(const AVPacket *packet, int codecId)
{
    if (!packet || !packet->buf)
        return;
    AVPacket *reference = av_packet_alloc();
    if (!reference || av_packet_ref(reference, packet) < 0) {
        av_packet_free(&reference);
        return;
    }
    av_packet_free(&m_cover);
    m_cover = reference;
    m_coverSize = packet->size;
    m_coverCodecId = codecId;
}

const uint8_t *ZTMetadata::coverPictureData() const
{
    return m_cover ? m_cover->data : nullptr;
}
