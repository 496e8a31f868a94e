#pragma once

#include <QList>

class ZTFilterGraph;
class ZTVideoDescription;

// The picture's rotation and flip steps in the order they apply. A new step
// merges with the last one: rotations add up (mod 360; a sum of 0 stays) and
// two equal flips in a row cancel.
class VPTransformChain {
public:
    enum Kind { Rotate = 0, FlipHorizontal = 1, FlipVertical = 2 };

    struct Step {
        int kind = Rotate;
        int angle = 0; // clockwise degrees, rotations only
        bool operator==(const Step &other) const { return kind == other.kind && angle == other.angle; }
    };

    void add(const Step &step);
    void clear() { m_steps.clear(); }
    bool isEmpty() const { return m_steps.isEmpty(); }
    const QList<Step> &steps() const { return m_steps; }

    // A filter graph that applies the chain to pictures of the described
    // format, each rotation told the picture size after it; not configured.
    // Null for an empty chain (a graph without filters does not configure)
    // or without a description.
    ZTFilterGraph *newGraph(const ZTVideoDescription *description) const;

private:
    // Its owner's thread only (the play controller's).
    QList<Step> m_steps;
};
