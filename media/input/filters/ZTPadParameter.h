#pragma once

#include "ZTFilterParameter.h"

// Places the picture at (x, y) on a black canvas of the given size.
class ZTPadParameter : public ZTFilterParameter {
public:
    ZTPadParameter(int width, int height, int x, int y);

    const char *description() override;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int x() const { return m_x; }
    int y() const { return m_y; }

private:
    // Set in the constructor, never changed.
    int m_width;
    int m_height;
    int m_x;
    int m_y;
};
