/*
 * Fits a picture into a target size without changing its shape. place works out the largest scaled
 * size that fits, counting the sample aspect ratios of both sides. configure builds a graph that
 * scales to that size, then pads it with black to the full target. The constructors only copy the
 * descriptions, so configure must run before push and pull do anything.
 */
#include "ZTScaleFilterGraph.h"

#include "ZTBufferSrcParameter.h"
#include "ZTFilterGraph.h"
#include "ZTPadParameter.h"
#include "ZTScaleParameter.h"
#include "ZTVideoDescription.h"

#include <climits>

namespace {
// A ratio without a usable value counts as square pixels.
float aspectFactor(int num, int den, bool squareWhenEqual)
{
    // A ratio with a zero or negative part counts as 1, so a stream without a ratio is taken as
    // square.
    if (num <= 0 || den <= 0 || (squareWhenEqual && num == den))
        return 1.0f;
    return static_cast<float>(num) / static_cast<float>(den);
}

// Truncates toward zero; absurd aspect ratios saturate instead of
// overflowing (the values are never negative).
int truncated(float value)
{
    if (value >= static_cast<float>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

void appendParameter(ZTFilterGraph *graph, const ZTRef<ZTFilterParameter> &parameter)
{
    // The graph takes its own reference, so the adopted temporary can go.
    graph->addParameter(parameter.get());
}
}

ZTScaleFilterGraph::ZTScaleFilterGraph(const ZTVideoDescription *source, const ZTVideoDescription *target, uint8_t flag)
    : m_formats(source, target), m_flag(flag)
{
}

ZTScaleFilterGraph::ZTScaleFilterGraph(const ZTBufferSrcParameter *source, const ZTVideoDescription *target)
    : ZTScaleFilterGraph(source ? source->videoDescription() : nullptr, target, 0)
{
}

ZTScaleFilterGraph::~ZTScaleFilterGraph() = default;

bool ZTScaleFilterGraph::matches(const ZTVideoDescription *source, const ZTVideoDescription *target) const
{
    return m_formats.matches(source, target);
}

bool ZTScaleFilterGraph::place(const ZTVideoDescription &source, const ZTVideoDescription &target, Placement *placement)
{
    const int sourceWidth = source.width();
    const int sourceHeight = source.height();
    const int targetWidth = target.width();
    const int targetHeight = target.height();
    // Any empty size leaves the placement untouched and fails.
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return false;
    const float s = aspectFactor(source.sampleAspectRatioNum(), source.sampleAspectRatioDen(), true);
    const float t = aspectFactor(target.sampleAspectRatioNum(), target.sampleAspectRatioDen(), false);
    const float sourceShape = static_cast<float>(sourceWidth) / static_cast<float>(sourceHeight) * s;
    const float targetShape = static_cast<float>(targetWidth) / static_cast<float>(targetHeight) * t;
    // 64-bit products: large sizes must not overflow before the division.
    if (sourceShape > targetShape) {
        const int64_t o = static_cast<int64_t>(sourceHeight) * targetWidth / sourceWidth;
        placement->width = targetWidth;
        placement->height = truncated(t * (static_cast<float>(o) / s));
        placement->x = 0;
        placement->y = (targetHeight - placement->height) / 2;
    } else {
        // Example with square pixels: 1440x1080 into 1920x1080 is narrower. So o = 1080*1440/1080
        // = 1440, giving 1440x1080 at x = (1920-1440)/2 = 240.
        const int64_t o = static_cast<int64_t>(targetHeight) * sourceWidth / sourceHeight;
        placement->width = truncated(s * static_cast<float>(o) / t);
        placement->height = targetHeight;
        placement->x = (targetWidth - placement->width) / 2;
        placement->y = 0;
    }
    return true;
}

bool ZTScaleFilterGraph::configure(ZTBufferSrcParameter *source)
{
    // Dropping the old graph first means a failed configure leaves none, so push refuses frames
    // and pull gives null.
    m_graph.reset();
    const ZTVideoDescription *sourceFormat = m_formats.source();
    const ZTVideoDescription *targetFormat = m_formats.target();
    Placement placement{};
    if (!m_formats.isComplete() || !place(*sourceFormat, *targetFormat, &placement))
        return false;
    // A given source is shared; otherwise one is made from the copied source description.
    auto graphSource = source ? ZTRef<ZTBufferSrcParameter>::share(source)
                              : ZTRef<ZTBufferSrcParameter>::adopt(new ZTBufferSrcParameter(sourceFormat, nullptr));
    // take hands the reference to the graph, which adopts it.
    m_graph = ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(graphSource.take()));
    // The scale parameter gets the placement size and the target's format. The pad then places the
    // result at (x, y) on the full target size.
    appendParameter(m_graph.get(), ZTRef<ZTFilterParameter>::adopt(new ZTScaleParameter(
                                       placement.width, placement.height, targetFormat->format())));
    appendParameter(m_graph.get(), ZTRef<ZTFilterParameter>::adopt(new ZTPadParameter(
                                       targetFormat->width(), targetFormat->height(), placement.x, placement.y)));
    return m_graph->configure();
}

bool ZTScaleFilterGraph::push(ZTFrame *frame)
{
    return m_graph && m_graph->push(frame);
}

ZTFrame *ZTScaleFilterGraph::pull()
{
    return m_graph ? m_graph->pull() : nullptr;
}
