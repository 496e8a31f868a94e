#include "ZTSubtitleParameter.h"

#include "ZTFilterEscaping.h"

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
    return render("subtitles=%s", ZTFilterEscaping::escapeForGraph(arguments).c_str());
}
