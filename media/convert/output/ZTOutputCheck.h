#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a written output must show when read back with the player's own
// reader: its streams (kind, codec, picture size; in any order, since
// containers list a cover picture or add a chapter track where they like),
// and a duration
// within a tolerance of what was encoded. Reading it back is a probe of the
// container, not a decode of its contents.
class ZTOutputCheck {
public:
    struct Stream {
        int mediaType; // AVMediaType
        int codecId;   // AVCodecID
        int width = 0; // pictures only
        int height = 0;
    };

    void expectStream(const Stream &stream) { m_streams.push_back(stream); }
    // durationUs: what was encoded; a container that tells no duration is
    // not held against the file.
    void expectDuration(int64_t durationUs, int64_t toleranceUs);

    // True when the file at path matches; else false with the reason.
    bool check(const char *path, std::string *reason) const;

private:
    // Used on one thread at a time: the caller's.
    std::vector<Stream> m_streams;
    int64_t m_duration = -1;
    int64_t m_tolerance = 0;
};
