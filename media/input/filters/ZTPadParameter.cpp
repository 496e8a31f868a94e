/*
 * Renders a pad filter: 640x480 with the picture at (0, 60) gives pad=640:480:0:60:black.
 */
#include "ZTPadParameter.h"

ZTPadParameter::ZTPadParameter(int width, int height, int x, int y)
    : ZTFilterParameter("pad", Pad), m_width(width), m_height(height), m_x(x), m_y(y)
{
}

const char *ZTPadParameter::description()
{
    return render("pad=%d:%d:%d:%d:black", m_width, m_height, m_x, m_y);
}
