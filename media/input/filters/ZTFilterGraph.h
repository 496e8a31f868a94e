#pragma once

#include "ZTAVPointers.h"
#include "ZTObject.h"
#include "ZTRef.h"

#include <vector>

class ZTBufferSrcParameter;
class ZTFilterParameter;
class ZTFrame;

// One FFmpeg filter graph: a buffer source named "in", the chain of filter
// parameters in order, a buffer sink named "out". Built, configured, then fed
// and drained alternately (after each push, pull until null). Used by one
// thread at a time.
class ZTFilterGraph : public ZTObject {
public:
    static constexpr int DescriptionSize = 1024;
    // The joined chain text must stay below this many bytes.
    static constexpr int ChainTextSize = 512;

    // Takes over the caller's reference to source.
    explicit ZTFilterGraph(ZTBufferSrcParameter *source);
    ~ZTFilterGraph() override;

    // Appends to the chain, taking a new reference.
    void addParameter(ZTFilterParameter *parameter);
    // (Re)builds the FFmpeg graph from the source and the chain. On failure
    // the graph is left unconfigured: push refuses frames, pull gives null.
    bool configure();
    // Hands the frame's data to the graph (the wrapped AVFrame is left
    // empty). A picture must have the size and pixel format the graph was
    // configured for. A null frame ends the stream, so the last buffered
    // samples or pictures come out.
    bool push(ZTFrame *frame);
    // The next filtered frame (a new ZTVideoFrame or ZTAudioFrame whose time
    // base is the one its time stamp counts in at the graph's output), or
    // null when none is ready.
    ZTFrame *pull();

    bool isConfigured() const { return m_source != nullptr; }
    // The chain (borrowed), so that a graph can be rebuilt for another source.
    int parameterCount() const { return static_cast<int>(m_parameters.size()); }
    ZTFilterParameter *parameterAt(int index) const { return m_parameters[index].get(); }
    // The joined filter text of the last configuration.
    const char *description() const { return m_description; }
    // Borrowed.
    ZTBufferSrcParameter *sourceParameter() const { return m_sourceParameter.get(); }
    // Parses description into graph between the open ends, which it takes
    // over; FFmpeg's result.
    static int parseChain(AVFilterGraph *graph, const char *description, ZTAVFilterInOutPtr inputs,
                          ZTAVFilterInOutPtr outputs);
    // The configured FFmpeg graph (borrowed), for inspection.
    const AVFilterGraph *avFilterGraph() const { return m_graph.get(); }

private:
    ZTFilterGraph(const ZTFilterGraph &) = delete;
    ZTFilterGraph &operator=(const ZTFilterGraph &) = delete;

    bool buildChainText();
    bool createEnds();
    bool fitsSource(const AVFrame *frame) const;
    void reset();

    // Used on one thread at a time: the owner's.
    std::vector<ZTRef<ZTFilterParameter>> m_parameters;
    ZTAVFilterGraphPtr m_graph;
    AVFilterContext *m_sink;
    AVFilterContext *m_source;
    ZTRef<ZTBufferSrcParameter> m_sourceParameter;
    char m_description[DescriptionSize];
};
