/*
 * Keeps the picture's rotation and flip steps merged as they arrive and turns them into a filter
 * graph: a buffer source of the described format, then one filter per step in chain order.
 * Rotations after a quarter turn are told the swapped size.
 */
#include "VPTransformChain.h"

#include "ZTBufferSrcParameter.h"
#include "ZTFilterGraph.h"
#include "ZTFlipHFilterParameter.h"
#include "ZTFlipVFilterParameter.h"
#include "ZTRef.h"
#include "ZTRotateFilterParameter.h"
#include "ZTVideoDescription.h"

#include <utility>

void VPTransformChain::add(const Step &step)
{
    if (!m_steps.isEmpty()) {
        Step &last = m_steps.last();
        if (step.kind == Rotate && last.kind == Rotate) {
            // Example: a last rotation of 270 plus a new 180 gives 450 % 360 = 90; 90 plus 270
            // gives 0, which stays in the chain as a step.
            last.angle = (last.angle + step.angle) % 360;
            return;
        }
        // Only a flip of the same kind as the last step cancels it; a flip after a rotation, or
        // horizontal after vertical, is appended.
        if (step.kind != Rotate && step.kind == last.kind) {
            m_steps.removeLast();
            return;
        }
    }
    m_steps.append(step);
}

ZTFilterGraph *VPTransformChain::newGraph(const ZTVideoDescription *description) const
{
    if (m_steps.isEmpty() || !description)
        return nullptr;
    // adopt takes the creation reference; take() at the end hands that reference to the caller.
    auto graph = ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(new ZTBufferSrcParameter(description, nullptr)));
    int width = description->width();
    int height = description->height();
    for (const Step &step : m_steps) {
        ZTRef<ZTFilterParameter> filter;
        switch (step.kind) {
        case Rotate:
            // The size follows each step: a 1920x1080 picture rotated 90 gives the filter
            // 1080x1920, and a later 180 keeps 1080x1920. Flips never change it.
            if (step.angle == 90 || step.angle == 270)
                std::swap(width, height);
            filter = ZTRef<ZTFilterParameter>::adopt(new ZTRotateFilterParameter(
                static_cast<uint64_t>(step.angle), static_cast<uint64_t>(width), static_cast<uint64_t>(height)));
            break;
        case FlipHorizontal:
            filter = ZTRef<ZTFilterParameter>::adopt(new ZTFlipHFilterParameter);
            break;
        case FlipVertical:
            filter = ZTRef<ZTFilterParameter>::adopt(new ZTFlipVFilterParameter);
            break;
        }
        // The filter stays null for a kind outside the three, and that step adds nothing.
        if (filter)
            graph->addParameter(filter.get());
    }
    return graph.take();
}
