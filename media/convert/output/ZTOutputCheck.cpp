/*
 * Probes a written file with ZTFileIOSource and compares it with the expectations collected
 * beforehand. Each expected stream must claim a distinct written stream, and then the duration
 * must fall within the tolerance. The first mismatch stops the check and is named in the reason.
 */
#include "ZTOutputCheck.h"

#include "ZTFileIOSource.h"
#include "ZTRef.h"

#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
}

namespace {
std::string codecName(int codecId)
{
    return avcodec_get_name(static_cast<AVCodecID>(codecId));
}

bool matches(const AVCodecParameters *written, const ZTOutputCheck::Stream &expected)
{
    // Width and height count only for video; audio and other kinds match on type and codec alone.
    return written->codec_type == expected.mediaType && written->codec_id == expected.codecId
           && (expected.mediaType != AVMEDIA_TYPE_VIDEO
               || (written->width == expected.width && written->height == expected.height));
}

std::string describe(const ZTOutputCheck::Stream &stream)
{
    std::string text = codecName(stream.codecId) + " stream";
    if (stream.mediaType == AVMEDIA_TYPE_VIDEO)
        text += " of " + std::to_string(stream.width) + "x" + std::to_string(stream.height);
    return text;
}
}

void ZTOutputCheck::expectDuration(int64_t durationUs, int64_t toleranceUs)
{
    m_duration = durationUs;
    m_tolerance = toleranceUs;
}

bool ZTOutputCheck::check(const char *path, std::string *reason) const
{
    auto reader = ZTRef<ZTFileIOSource>::adopt(new ZTFileIOSource(path));
    if (reader->open(0) < 0) {
        *reason = "the written file cannot be read back";
        return false;
    }
    // Each expected stream takes the first unused stream that matches, so two identical
    // expectations need two written streams.
    std::vector<bool> used(static_cast<size_t>(reader->streamCount()), false);
    for (const Stream &expected : m_streams) {
        int found = -1;
        for (int i = 0; i < reader->streamCount() && found < 0; ++i) {
            if (!used[static_cast<size_t>(i)] && matches(reader->streamParameters(i), expected))
                found = i;
        }
        if (found < 0) {
            *reason = "the written file has no " + describe(expected);
            return false;
        }
        used[static_cast<size_t>(found)] = true;
    }
    const int64_t duration = reader->duration();
    // Skipped when no duration was expected (m_duration stays -1) or the file reports none.
    // Example: an expected 10000000 us with a tolerance of 500000 accepts 9600000 but not 9400000.
    if (m_duration >= 0 && duration > 0 && duration != AV_NOPTS_VALUE
        && std::llabs(duration - m_duration) > m_tolerance) {
        *reason = "the written file lasts " + std::to_string(duration) + " us instead of " + std::to_string(m_duration)
                  + " us";
        return false;
    }
    return true;
}
