#pragma once

#include "ZTCodeS16LEMeta.h"

// ALAC: the same options as signed 16-bit PCM.
class ZTCodeALACMeta : public ZTCodeS16LEMeta {
public:
    explicit ZTCodeALACMeta(int codec) : ZTCodeS16LEMeta(codec) {}
};
