/*
 * At construction, builds an FFmpeg graph that sends audio through one aformat filter set to the
 * target description. push and pull are forwarded to that graph.
 */
#include "ZTResampleFilterGraph.h"

#include "ZTAFormatParameter.h"
#include "ZTAudioDescription.h"
#include "ZTBufferSrcParameter.h"
#include "ZTFilterGraph.h"

ZTResampleFilterGraph::ZTResampleFilterGraph(const ZTAudioDescription *source, const ZTAudioDescription *target)
    : m_formats(source, target)
{
    // With either description missing no graph exists, so push and pull take their null paths.
    if (!m_formats.isComplete())
        return;
    m_graph = ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(new ZTBufferSrcParameter(nullptr, m_formats.source())));
    // channelLayout() stands in the default layout of the channel count for 0.
    const ZTAudioDescription *targetFormat = m_formats.target();
    auto format = ZTRef<ZTAFormatParameter>::adopt(
        new ZTAFormatParameter(targetFormat->format(), targetFormat->sampleRate(), targetFormat->channelLayout()));
    // addParameter takes its own reference, so the graph keeps the parameter after format goes.
    m_graph->addParameter(format.get());
    // Whether configure succeeded is reported later by isConfigured.
    m_graph->configure();
}

ZTResampleFilterGraph::~ZTResampleFilterGraph() = default;

bool ZTResampleFilterGraph::matches(const ZTAudioDescription *source, const ZTAudioDescription *target) const
{
    return m_formats.matches(source, target);
}

bool ZTResampleFilterGraph::isConfigured() const
{
    return m_graph && m_graph->isConfigured();
}

bool ZTResampleFilterGraph::push(ZTFrame *frame)
{
    return m_graph && m_graph->push(frame);
}

ZTFrame *ZTResampleFilterGraph::pull()
{
    return m_graph ? m_graph->pull() : nullptr;
}
