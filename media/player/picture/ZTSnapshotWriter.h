#pragma once

class ZTVideoFrame;

// Writes a picture as an image file.
class ZTSnapshotWriter {
public:
    // Saves copy at its display aspect to the UTF-8 path, the image format
    // taken from the suffix. Releases copy. 0 written, 1 failed.
    static int save(ZTVideoFrame *copy, const char *utf8Path);
};
