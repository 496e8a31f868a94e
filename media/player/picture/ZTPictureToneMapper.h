#pragma once

#include "ZTPictureColour.h"

#include <cstdint>
#include <vector>

struct AVFrame;

// Shows wide-gamut and HDR pictures on a standard display without a GPU:
// 16-bit R'G'B' in BT.2020 primaries with a BT.2020, PQ or HLG transfer
// become 8-bit BT.709 for a BT.1886 display. The same mapping as the
// OpenGL shader's: to linear light (reference white at 1), into BT.709
// primaries, HDR with a soft knee above 0.75 of reference white up to the
// content's peak, then encoded again.
class ZTPictureToneMapper {
public:
    ZTPictureToneMapper() = default;

    // rgb48 is AV_PIX_FMT_RGB48 (native byte order), target 8-bit BGRA or
    // RGBA of the same size (rgbaOrder picks which). peak is the
    // brightest content in reference whites (203 nits), for PQ and HLG.
    void map(const AVFrame *rgb48, AVFrame *target, ZTPictureColour::Transfer transfer, float peak, bool rgbaOrder);

private:
    ZTPictureToneMapper(const ZTPictureToneMapper &) = delete;
    ZTPictureToneMapper &operator=(const ZTPictureToneMapper &) = delete;

    void buildTables(ZTPictureColour::Transfer transfer);

    // Used on one thread at a time, the owner's. Per 16-bit code value:
    // linear light (PQ, BT.2020) or scene light (HLG, before its system
    // gamma); made for m_tableTransfer.
    std::vector<float> m_toLinear;
    ZTPictureColour::Transfer m_tableTransfer = ZTPictureColour::Transfer::Standard;
    // Display encoding indexed by the square root of linear light in
    // EncodeSteps steps: fine where the curve is steep, near black.
    std::vector<uint8_t> m_encode;
    // HLG's system gamma (luminance^0.2) in the same steps.
    std::vector<float> m_systemGamma;
};
