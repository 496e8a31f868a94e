#pragma once

#include "ZTFilterParameter.h"

// Mirrors the picture top to bottom.
class ZTFlipVFilterParameter : public ZTFilterParameter {
public:
    ZTFlipVFilterParameter() : ZTFilterParameter("vflip", FlipV) {}

    const char *description() override { return render("vflip"); }
};
