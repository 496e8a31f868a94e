/*
 * Works out from a display matrix the rotation and mirrors that stand a picture upright, and
 * builds a filter graph for them. The constructor fixes the steps once; newGraph chains a buffer
 * source, then a rotate filter, then the horizontal and vertical mirror filters, in that order.
 */
#include "ZTUprightSteps.h"

#include "ZTBufferSrcParameter.h"
#include "ZTDisplayOrientation.h"
#include "ZTFilterGraph.h"
#include "ZTFlipHFilterParameter.h"
#include "ZTFlipVFilterParameter.h"
#include "ZTRef.h"
#include "ZTRotateFilterParameter.h"
#include "ZTVideoDescription.h"

namespace {
// Takes over the caller's reference to parameter; the graph keeps its own.
void append(ZTFilterGraph *graph, ZTFilterParameter *parameter)
{
    const auto owned = ZTRef<ZTFilterParameter>::adopt(parameter);
    graph->addParameter(owned.get());
}
}

ZTUprightSteps::ZTUprightSteps(const int32_t *matrix) : m_rotation(0), m_flipH(false), m_flipV(false)
{
    const ZTDisplayOrientation orientation = ZTDisplayOrientation::fromDisplayMatrix(matrix);
    // A half turn is done as two mirrors, which need no new picture size.
    if (orientation.rotation() == 180) {
        m_flipV = true;
        m_flipH = !orientation.horizontalFlip();
        return;
    }
    m_rotation = orientation.rotation();
    m_flipH = orientation.horizontalFlip();
}

ZTFilterGraph *ZTUprightSteps::newGraph(const ZTVideoDescription *input) const
{
    if (isNone() || !input)
        return nullptr;
    auto graph = ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(new ZTBufferSrcParameter(input, nullptr)));
    if (m_rotation != 0) {
        // For a quarter turn the rotate filter is given the output size, so a 1920x1080 input
        // turned by 90 gives 1080x1920.
        const int width = swapsSides() ? input->height() : input->width();
        const int height = swapsSides() ? input->width() : input->height();
        append(graph.get(), new ZTRotateFilterParameter(static_cast<uint64_t>(m_rotation), static_cast<uint64_t>(width),
                                                        static_cast<uint64_t>(height)));
    }
    if (m_flipH)
        append(graph.get(), new ZTFlipHFilterParameter);
    if (m_flipV)
        append(graph.get(), new ZTFlipVFilterParameter);
    // take hands the graph's reference to the caller; when configure fails, the local reference
    // releases the graph.
    return graph->configure() ? graph.take() : nullptr;
}
