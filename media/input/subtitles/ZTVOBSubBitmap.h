#pragma once

#include <cstdint>
#include <memory>

struct AVFrame;

// The picture of one DVD subtitle unit while it is decoded: four planes
// (Y, alpha, Cb, Cr) of the display area, filled from the run-length coded
// interlaced fields, then cropped to the visible pixels and turned into RGBA.
class ZTVOBSubBitmap {
public:
    // Components of the four display colours (index 0-3).
    struct Colours {
        uint8_t y[4] = {};
        uint8_t cb[4] = {};
        uint8_t cr[4] = {};
        uint8_t alpha[4] = {};
    };
    enum Plane { Luma, Alpha, BlueChroma, RedChroma, PlaneCount };
    // 12-bit coordinates cannot describe a wider or taller area.
    static constexpr int MaxSide = 4096;

    // An area of width x height; planes are allocated only for a non-empty
    // area within MaxSide (isValid() tells).
    ZTVOBSubBitmap(int width, int height);

    bool isValid() const { return m_planes[0] != nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const uint8_t *row(Plane plane, int y) const { return m_planes[plane].get() + static_cast<size_t>(y) * m_width; }

    // Fills every pixel: even rows from the field at topOffset, odd rows from
    // the field at bottomOffset, both within unit[0, unitSize). Data that runs
    // past the unit reads as zero (a run to the end of the row in colour 0).
    void decode(const uint8_t *unit, int unitSize, int topOffset, int bottomOffset, const Colours &colours);

    // The pixels with non-zero alpha, cropped to their bounding box, as an
    // RGBA frame stamped with pts; null when nothing is visible. left and top,
    // when given, receive where the box begins in the area.
    AVFrame *croppedPicture(int64_t pts, int *left = nullptr, int *top = nullptr) const;

private:
    struct Box {
        int left, top, right, bottom;
    };
    bool visibleBox(Box &box) const;
    AVFrame *croppedYUVA(const Box &box, int64_t pts) const;

    // Used on one thread at a time: that of the decoder making it.
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<uint8_t[]> m_planes[PlaneCount];
};
