#pragma once

#include "ZTFormatPair.h"
#include "ZTObject.h"
#include "ZTVideoDescription.h"

#include <cstdint>

class ZTBufferSrcParameter;
class ZTFilterGraph;
class ZTFrame;

// Scales pictures into a target size and pixel format, keeping the display
// shape: the scaled picture is centred on black bars (letterbox or pillarbox).
class ZTScaleFilterGraph : public ZTObject {
public:
    // Where the scaled picture lies on the target canvas.
    struct Placement {
        int width;
        int height;
        int x;
        int y;
    };

    // Copies of both descriptions (either may be null: such a graph never
    // configures). The flag is kept for the owner; nothing here reads it.
    ZTScaleFilterGraph(const ZTVideoDescription *source, const ZTVideoDescription *target, uint8_t flag);
    // The source description is a copy of the parameter's video description.
    ZTScaleFilterGraph(const ZTBufferSrcParameter *source, const ZTVideoDescription *target);
    ~ZTScaleFilterGraph() override;

    // True when both held descriptions equal the given ones, so the graph can
    // be reused.
    bool matches(const ZTVideoDescription *source, const ZTVideoDescription *target) const;
    // Builds the graph on source (a new reference is taken), or on a source
    // made from the source description when it is null.
    bool configure(ZTBufferSrcParameter *source);
    bool push(ZTFrame *frame);
    ZTFrame *pull();

    uint8_t flag() const { return m_flag; }
    // Borrowed; null until configured.
    ZTFilterGraph *filterGraph() const { return m_graph.get(); }

    // The scaled size and offset of source inside target, from the display
    // shapes (sizes times sample aspect ratios). False when a size is not
    // positive.
    static bool place(const ZTVideoDescription &source, const ZTVideoDescription &target, Placement *placement);

private:
    ZTScaleFilterGraph(const ZTScaleFilterGraph &) = delete;
    ZTScaleFilterGraph &operator=(const ZTScaleFilterGraph &) = delete;

    // Used on one thread at a time: the owner's.
    ZTFormatPair<ZTVideoDescription> m_formats;
    uint8_t m_flag;
    ZTRef<ZTFilterGraph> m_graph;
};
