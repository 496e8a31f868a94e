#pragma once

#include "ZTCodeS16LEMeta.h"

// WMA version 2: the same options as signed 16-bit PCM.
class ZTCodecWMA2Meta : public ZTCodeS16LEMeta {
public:
    explicit ZTCodecWMA2Meta(int codec) : ZTCodeS16LEMeta(codec) {}
};
