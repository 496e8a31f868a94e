#pragma once

#include "ZTFilterParameter.h"

// Mirrors the picture left to right.
class ZTFlipHFilterParameter : public ZTFilterParameter {
public:
    ZTFlipHFilterParameter() : ZTFilterParameter("hflip", FlipH) {}

    const char *description() override { return render("hflip"); }
};
