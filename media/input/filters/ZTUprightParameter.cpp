#include "ZTUprightParameter.h"

ZTUprightParameter::ZTUprightParameter(const ZTDisplayOrientation &orientation)
    : ZTFilterParameter("upright", Upright), m_orientation(orientation)
{
}

const char *ZTUprightParameter::description()
{
    // A clockwise quarter turn followed by a mirror is a transpose about the
    // main diagonal (FFmpeg's cclock_flip), three quarters and a mirror the
    // other diagonal (clock_flip), a half turn and a mirror a vertical flip.
    static const char *const Plain[4] = {"null", "transpose=clock", "hflip,vflip", "transpose=cclock"};
    static const char *const Mirrored[4] = {"hflip", "transpose=cclock_flip", "vflip", "transpose=clock_flip"};
    const int quarter = m_orientation.rotation() / 90;
    return render("%s", m_orientation.horizontalFlip() ? Mirrored[quarter] : Plain[quarter]);
}
