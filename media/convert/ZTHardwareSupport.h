#pragma once

// Whether a hardware encoder can take a stream. The only hardware encoders
// the converter knows by name are the VideoToolbox ones, which exist on Apple
// systems alone; this program runs elsewhere, so the answer is always no and
// the software encoders are used.
class ZTHardwareSupport {
public:
    static bool canEncode(int /*codec*/, int /*width*/, int /*height*/) { return false; }
};
