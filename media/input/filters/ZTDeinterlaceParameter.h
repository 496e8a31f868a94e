#pragma once

#include "ZTFilterParameter.h"

// FFmpeg's bwdif deinterlacer: one picture per field (25i shown as 50p) or
// one per frame, for every picture or only those flagged interlaced.
class ZTDeinterlaceParameter : public ZTFilterParameter {
public:
    enum class Parity { Auto, TopFirst, BottomFirst };

    ZTDeinterlaceParameter(bool perField, bool allPictures, Parity parity);

    const char *description() override;

private:
    // Set in the constructor, never changed.
    bool m_perField;
    bool m_allPictures;
    Parity m_parity;
};
