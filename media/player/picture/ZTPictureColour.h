#pragma once

#include "ZTPictureLayout.h"

struct AVFrame;

// What turns a picture's texture samples into displayed RGB: the picture's
// own colour description (matrix, range, bit depth, transfer, chroma
// siting) reduced to the numbers a shader needs. Samples are the values the
// textures return, 0..1 over the container's full code range.
class ZTPictureColour {
public:
    // The transfer the shader applies after the matrix.
    enum class Transfer {
        Standard = 0, // shown as it is
        Bt2020 = 1,   // standard dynamic range in BT.2020 primaries
        Pq = 2,       // SMPTE ST 2084: tone-mapped
        Hlg = 3,      // ARIB STD-B67: tone-mapped
    };

    // The matrix a picture is converted with: its own, or for an unspecified
    // one BT.709 at HD sizes and BT.601 below (an AVColorSpace value).
    static int effectiveMatrix(const AVFrame *picture);
    // Full range: tagged so, or a JPEG-style (yuvj) format.
    static bool isFullRange(const AVFrame *picture);
    // The transfer a picture's tags call for; needs no layout.
    static Transfer transferOf(const AVFrame *picture);
    // Brightest content in nits, from the picture's light-level or
    // mastering metadata, else what HDR masters are usually graded to.
    static float peakNitsOf(const AVFrame *picture);
    // Nits of HDR reference white, shown as the display's white.
    static constexpr float ReferenceWhiteNits = 203.0f;
    // Where the first chroma sample of a picture subsampled by 2^shiftX
    // across and 2^shiftY down lies (see chromaOffsetX), from its tags.
    static void chromaSitingOf(const AVFrame *picture, int shiftX, int shiftY, float *offsetX, float *offsetY);

    static ZTPictureColour of(const AVFrame *picture, const ZTPictureLayout &layout);

    // rgb = matrix * (sample0, sample1, sample2) + offset, row-major; the
    // samples are textures 0, 1, 2 in plane order (chroma: Cb, Cr).
    const float *matrix() const { return m_matrix; }
    const float *offset() const { return m_offset; }
    Transfer transfer() const { return m_transfer; }
    // Where the first chroma sample lies relative to the first luma sample,
    // in luma samples (0 co-sited; 0.5 half-way to the next one).
    float chromaOffsetX() const { return m_chromaOffsetX; }
    float chromaOffsetY() const { return m_chromaOffsetY; }
    // Brightest content in nits for tone mapping (PQ and HLG only).
    float peakNits() const { return m_peakNits; }

private:
    ZTPictureColour();

    // A value: filled by of(), never changed after; threads hold copies.
    float m_matrix[9];
    float m_offset[3];
    Transfer m_transfer;
    float m_chromaOffsetX;
    float m_chromaOffsetY;
    float m_peakNits;
};
