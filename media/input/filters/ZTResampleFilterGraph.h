#pragma once

#include "ZTAudioDescription.h"
#include "ZTFormatPair.h"
#include "ZTObject.h"

class ZTFilterGraph;
class ZTFrame;

// Converts audio to a target sample format, rate and channel layout. The
// graph is built and configured on construction.
class ZTResampleFilterGraph : public ZTObject {
public:
    // Copies of both descriptions; with either null the graph stays
    // unconfigured (push refuses, pull gives null).
    ZTResampleFilterGraph(const ZTAudioDescription *source, const ZTAudioDescription *target);
    ~ZTResampleFilterGraph() override;

    // True when both held descriptions equal the given ones, so the graph can
    // be reused.
    bool matches(const ZTAudioDescription *source, const ZTAudioDescription *target) const;
    bool isConfigured() const;
    bool push(ZTFrame *frame);
    ZTFrame *pull();

    // Borrowed; null without descriptions.
    ZTFilterGraph *filterGraph() const { return m_graph.get(); }

private:
    ZTResampleFilterGraph(const ZTResampleFilterGraph &) = delete;
    ZTResampleFilterGraph &operator=(const ZTResampleFilterGraph &) = delete;

    // Used on one thread at a time: the owner's.
    ZTFormatPair<ZTAudioDescription> m_formats;
    ZTRef<ZTFilterGraph> m_graph;
};
