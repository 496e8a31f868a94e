#pragma once

#include "ZTFilterParameter.h"

#include <cstdint>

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
    // Pictures count from the file's start while a file's own subtitle
    // stream keeps the container's times: the subtitles are looked up at the
    // picture's time plus this offset (the file's time origin, in µs).
    void setTimeOffset(int64_t offsetUs) { m_timeOffset = offsetUs; }
    int64_t timeOffset() const { return m_timeOffset; }

private:
    char m_path[PathSize];
    int m_streamIndex;
    bool m_pathFits;
    int64_t m_timeOffset = 0;
};
