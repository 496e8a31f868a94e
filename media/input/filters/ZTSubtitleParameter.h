#pragma once

#include "ZTFilterParameter.h"

// Burns the subtitles of a file into the picture: an embedded stream of a
// media file (by its index among the file's subtitle streams) or a subtitle
// file (index 0). Any path is passed to the filter unchanged.
class ZTSubtitleParameter : public ZTFilterParameter {
public:
    static constexpr int PathSize = 512;

    // A path that does not fit PathSize is not kept (the description is then
    // empty and the graph refuses it) rather than cut to another file name.
    ZTSubtitleParameter(const char *path, int streamIndex);

    const char *description() override;

    const char *path() const { return m_path; }
    int streamIndex() const { return m_streamIndex; }
    // A folder of fonts the text renderer may use besides the system's (CJK
    // glyphs); empty for none. Passed on unchanged, like the path.
    void setFontsFolder(const char *folder);
    const char *fontsFolder() const { return m_fontsFolder; }

private:
    // Set by its creator before the parameter joins a graph, then read-only.
    char m_path[PathSize];
    int m_streamIndex;
    bool m_pathFits;
    char m_fontsFolder[PathSize];
};
