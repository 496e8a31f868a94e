#include "ZTSubtitleParameter.h"

#include "ZTFilterEscaping.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

ZTSubtitleParameter::ZTSubtitleParameter(const char *path, int streamIndex)
    : ZTFilterParameter("subtitles", Subtitle), m_path(), m_streamIndex(streamIndex), m_pathFits(false)
{
    if (!path)
        path = "";
    m_pathFits = std::strlen(path) < sizeof m_path;
    if (m_pathFits)
        std::strcpy(m_path, path);
}

const char *ZTSubtitleParameter::description()
{
    if (!m_pathFits)
        return render("%s", "");
    // The index is always given: without it FFmpeg picks the "best" stream,
    // which is not the first one when a later stream is marked as default.
    const std::string arguments =
        ZTFilterEscaping::quoteOptionValue(m_path) + ":si=" + std::to_string(m_streamIndex);
    const std::string subtitles = "subtitles=" + ZTFilterEscaping::escapeForGraph(arguments);
    if (m_timeOffset == 0)
        return render("%s", subtitles.c_str());
    // Shift the pictures onto the subtitle stream's time line and back.
    const long long magnitude = std::llabs(static_cast<long long>(m_timeOffset));
    char seconds[32];
    snprintf(seconds, sizeof seconds, "%lld.%06lld", magnitude / 1000000, magnitude % 1000000);
    const bool later = m_timeOffset > 0;
    return render("setpts=PTS%c%s/TB,%s,setpts=PTS%c%s/TB", later ? '+' : '-', seconds, subtitles.c_str(),
                  later ? '-' : '+', seconds);
}
