#pragma once

#include "ZTDisplayOrientation.h"
#include "ZTFilterParameter.h"

// Turns a stored picture upright by its display orientation with exact
// pixel moves (transpose and flips, no resampling).
class ZTUprightParameter : public ZTFilterParameter {
public:
    explicit ZTUprightParameter(const ZTDisplayOrientation &orientation);

    // "null" for an upright picture.
    const char *description() override;

private:
    // Set in the constructor, never changed.
    ZTDisplayOrientation m_orientation;
};
