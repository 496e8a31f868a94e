#pragma once

#include "ZTCodecMeta.h"

// Motion JPEG: sizes up to full HD at low frame rates.
class ZTCodecMJPEGMeta : public ZTCodecMeta {
public:
    explicit ZTCodecMJPEGMeta(int codec);
};
