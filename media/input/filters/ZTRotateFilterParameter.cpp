/*
 * Renders a rotate filter. The angle is given in degrees and turned into radians by FFmpeg's
 * expression.
 */
#include "ZTRotateFilterParameter.h"

ZTRotateFilterParameter::ZTRotateFilterParameter(uint64_t angle, uint64_t outputWidth, uint64_t outputHeight)
    : ZTFilterParameter("rotate", Rotate), m_angle(angle), m_outputWidth(outputWidth), m_outputHeight(outputHeight)
{
}

const char *ZTRotateFilterParameter::description()
{
    const auto angle = static_cast<unsigned long long>(m_angle);
    // A zero in either size leaves out both ow and oh.
    if (m_outputWidth == 0 || m_outputHeight == 0)
        return render("rotate=%llu*PI/180", angle);
    // Example: 90 with 1080 by 1920 gives rotate=90*PI/180:ow=1080:oh=1920.
    return render("rotate=%llu*PI/180:ow=%llu:oh=%llu", angle, static_cast<unsigned long long>(m_outputWidth),
                  static_cast<unsigned long long>(m_outputHeight));
}
