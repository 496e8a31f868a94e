/*
 * Describes a source's subtitle streams for menus. Each position n is mapped through
 * subtitleStreamAt to its container index, along with its language, title, codec name and whether
 * it is bitmap-based. A stream without parameters keeps an empty codec name and counts as text.
 */
#include "ZTSubtitleTrack.h"

#include "ZTIOSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

bool ZTSubtitleTrack::isBitmapCodec(int codecId)
{
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(static_cast<AVCodecID>(codecId));
    // An unknown id has no descriptor and gives false. A bitmap codec needs both the subtitle
    // media type and the AV_CODEC_PROP_BITMAP_SUB flag.
    return descriptor && descriptor->type == AVMEDIA_TYPE_SUBTITLE && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB);
}

std::vector<ZTSubtitleTrack> ZTSubtitleTrack::tracksOf(ZTIOSource *input)
{
    std::vector<ZTSubtitleTrack> tracks;
    if (!input)
        return tracks;
    const int count = input->subtitleStreamCount();
    for (int n = 0; n < count; ++n) {
        ZTSubtitleTrack track;
        track.streamIndex = input->subtitleStreamAt(n);
        const char *language = input->streamLanguage(track.streamIndex);
        // "und" is the containers' way of saying there is no language.
        if (language && std::string(language) != "und")
            track.language = language;
        if (const char *title = input->streamTitle(track.streamIndex))
            track.title = title;
        if (const AVCodecParameters *parameters = input->streamParameters(track.streamIndex)) {
            track.codecName = avcodec_get_name(parameters->codec_id);
            track.bitmap = isBitmapCodec(parameters->codec_id);
        }
        tracks.push_back(track);
    }
    return tracks;
}
