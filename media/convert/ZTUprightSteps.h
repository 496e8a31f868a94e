#pragma once

#include <cstdint>

class ZTFilterGraph;
class ZTVideoDescription;

// What turns a stored picture upright as its display matrix asks, for an
// output that cannot carry the matrix: a clockwise quarter turn, then
// mirrors. Angles are rounded to the nearest quarter turn.
class ZTUprightSteps {
public:
    // matrix: nine values of an FFmpeg display matrix, or null (nothing to do).
    explicit ZTUprightSteps(const int32_t *matrix);

    int rotation() const { return m_rotation; }
    bool flipsHorizontally() const { return m_flipH; }
    bool flipsVertically() const { return m_flipV; }
    bool isNone() const { return m_rotation == 0 && !m_flipH && !m_flipV; }
    // Width and height trade places.
    bool swapsSides() const { return m_rotation == 90 || m_rotation == 270; }

    // A configured graph that applies the steps to pictures of input; null
    // when there is nothing to do or it does not configure.
    ZTFilterGraph *newGraph(const ZTVideoDescription *input) const;

private:
    // Set in the constructor, never changed.
    int m_rotation;
    bool m_flipH;
    bool m_flipV;
};
