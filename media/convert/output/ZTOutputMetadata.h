#pragma once

#include <cstdint>

struct AVDictionary;
struct AVFormatContext;
class ZTMetadata;

// The source's container-level metadata as an output carries it: its tags
// without those that describe the source's own container and encoder, the
// user's edits on top, and its chapters on the output's time line.
class ZTOutputMetadata {
public:
    // Sets output's tags from source (may be null) and edits (may be null;
    // an empty value there removes the tag).
    static void copyTags(AVFormatContext *output, const ZTMetadata *source, const AVDictionary *edits);
    // Copies source's chapters to output, moved so that originUs (source
    // time) becomes 0; chapters that end before it are left out.
    static bool copyChapters(AVFormatContext *output, const ZTMetadata *source, int64_t originUs);
};
