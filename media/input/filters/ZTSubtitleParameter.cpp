#include "ZTSubtitleParameter.h"

#include "ZTFilterEscaping.h"

#include <cstring>
#include <string>

ZTSubtitleParameter::ZTSubtitleParameter(const char *path, int streamIndex)
    : ZTFilterParameter("subtitles", Subtitle), m_path(), m_streamIndex(streamIndex), m_pathFits(false), m_fontsFolder()
{
    if (!path)
        path = "";
    m_pathFits = std::strlen(path) < sizeof m_path;
    if (m_pathFits)
        std::strcpy(m_path, path);
}

void ZTSubtitleParameter::setFontsFolder(const char *folder)
{
    // A folder that does not fit is left out: the system's fonts remain.
    if (!folder || std::strlen(folder) >= sizeof m_fontsFolder)
        folder = "";
    std::strcpy(m_fontsFolder, folder);
}

const char *ZTSubtitleParameter::description()
{
    if (!m_pathFits)
        return render("%s", "");
    // The index is always given: without it FFmpeg picks the "best" stream,
    // which is not the first one when a later stream is marked as default.
    const std::string arguments = ZTFilterEscaping::quoteOptionValue(m_path) + ":si=" + std::to_string(m_streamIndex);
    if (m_fontsFolder[0]) {
        const std::string withFonts = arguments + ":fontsdir=" + ZTFilterEscaping::quoteOptionValue(m_fontsFolder);
        const char *text = render("subtitles=%s", ZTFilterEscaping::escapeForGraph(withFonts).c_str());
        // A long path leaves no room for the folder; the renderer still
        // finds the system's fonts.
        if (text[0])
            return text;
    }
    return render("subtitles=%s", ZTFilterEscaping::escapeForGraph(arguments).c_str());
}
