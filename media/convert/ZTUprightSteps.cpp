#include "ZTUprightSteps.h"

#include "ZTBufferSrcParameter.h"
#include "ZTFilterGraph.h"
#include "ZTFlipHFilterParameter.h"
#include "ZTFlipVFilterParameter.h"
#include "ZTRef.h"
#include "ZTRotateFilterParameter.h"
#include "ZTVideoDescription.h"

#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace {
void append(ZTFilterGraph *graph, ZTFilterParameter *parameter)
{
    graph->addParameter(parameter);
    parameter->release();
}
}

ZTUprightSteps::ZTUprightSteps(const int32_t *matrix) : m_rotation(0), m_flipH(false), m_flipV(false)
{
    if (!matrix)
        return;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise))
        return;
    // Clockwise quarter turns; a mirrored matrix reads as a turn plus the
    // sign of its first column or second row, as FFmpeg's own tools read it.
    const int quarters = static_cast<int>(std::lround(-counterClockwise / 90.0));
    const int clockwise = ((quarters % 4) + 4) % 4 * 90;
    switch (clockwise) {
    case 90:
        m_rotation = matrix[3] > 0 ? 270 : 90;
        m_flipV = matrix[3] > 0;
        break;
    case 180:
        m_rotation = 0;
        m_flipH = matrix[0] < 0;
        m_flipV = matrix[4] < 0;
        break;
    case 270:
        m_rotation = matrix[3] < 0 ? 90 : 270;
        m_flipV = matrix[3] < 0;
        break;
    default:
        m_flipV = matrix[4] < 0;
        break;
    }
}

ZTFilterGraph *ZTUprightSteps::newGraph(const ZTVideoDescription *input) const
{
    if (isNone() || !input)
        return nullptr;
    auto graph = ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(new ZTBufferSrcParameter(input, nullptr)));
    if (m_rotation != 0) {
        const int width = swapsSides() ? input->height() : input->width();
        const int height = swapsSides() ? input->width() : input->height();
        append(graph.get(), new ZTRotateFilterParameter(static_cast<uint64_t>(m_rotation),
                                                        static_cast<uint64_t>(width), static_cast<uint64_t>(height)));
    }
    if (m_flipH)
        append(graph.get(), new ZTFlipHFilterParameter);
    if (m_flipV)
        append(graph.get(), new ZTFlipVFilterParameter);
    return graph->configure() ? graph.take() : nullptr;
}
