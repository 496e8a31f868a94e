#pragma once

#include "ZTCodeS16LEMeta.h"

// WMA version 1: the same options as signed 16-bit PCM.
class ZTCodecWMA1Meta : public ZTCodeS16LEMeta {
public:
    explicit ZTCodecWMA1Meta(int codec) : ZTCodeS16LEMeta(codec) {}
};
