#pragma once

struct AVFrame;

// How the planes of a decoded picture go into textures: three planes of one
// sample each (planar YUV, or planar G, B, R), or a luma plane and one plane
// of interleaved chroma pairs (NV12, P010: what hardware decoders give), at
// one or two bytes a sample. Anything else is not drawable as it is.
class ZTPictureLayout {
public:
    enum class Kind { Unsupported, PlanarYuv, SemiPlanarYuv, PlanarRgb };

    // Unsupported: no picture.
    ZTPictureLayout();

    // The layout of a picture; Unsupported for pictures without planes, with
    // planes of mixed row direction, big-endian samples or any other packing.
    static ZTPictureLayout of(const AVFrame *picture);

    Kind kind() const { return m_kind; }
    bool drawable() const { return m_kind != Kind::Unsupported; }
    // Textures: 3 for planar kinds, 2 for the semi-planar one.
    int textureCount() const { return m_kind == Kind::SemiPlanarYuv ? 2 : 3; }
    // 1 or 2 bytes a sample (two-byte samples are little-endian).
    int bytesPerSample() const { return m_bytesPerSample; }
    // Significant bits of a sample, and how far they sit above bit 0 (P010
    // keeps its 10 bits at the top of 16).
    int bits() const { return m_bits; }
    int shift() const { return m_shift; }
    // log2 of the chroma subsampling across and down.
    int chromaShiftX() const { return m_chromaShiftX; }
    int chromaShiftY() const { return m_chromaShiftY; }
    // Rows stored bottom-up (negative line sizes).
    bool bottomUp() const { return m_bottomUp; }
    // Size in samples of texture i for a width x height picture.
    int planeWidth(int texture, int width) const;
    int planeHeight(int texture, int height) const;
    // Samples per texel: 2 for the interleaved chroma plane.
    int componentsOf(int texture) const { return m_kind == Kind::SemiPlanarYuv && texture == 1 ? 2 : 1; }

    bool operator==(const ZTPictureLayout &other) const;
    bool operator!=(const ZTPictureLayout &other) const { return !(*this == other); }

private:
    // A value: filled by of(), never changed after; threads hold copies.
    Kind m_kind;
    int m_bytesPerSample;
    int m_bits;
    int m_shift;
    int m_chromaShiftX;
    int m_chromaShiftY;
    bool m_bottomUp;
};
