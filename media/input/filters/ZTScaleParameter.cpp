/*
 * Describes a scale filter as FFmpeg filter text: a size, then a pixel format conversion.
 */
#include "ZTScaleParameter.h"

ZTScaleParameter::ZTScaleParameter(int width, int height, int pixelFormat)
    : ZTFilterParameter("scale", Scale), m_width(width), m_height(height), m_pixelFormat(pixelFormat)
{
}

const char *ZTScaleParameter::description()
{
    return render("scale=%d:%d,format=%d", m_width, m_height, m_pixelFormat);
}
