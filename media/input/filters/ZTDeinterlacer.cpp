/*
 * Deinterlaces video frames on demand. Each pushed frame either goes straight to a ready queue or
 * passes through a bwdif graph built for the current mode, size and format. Frames come out of the
 * queue in order through pull. A change of mode or picture shape drains and closes the graph, and
 * a new one is built. A null push ends the stream and flushes the graph. next() drives push and
 * pull from a reader callback. The mode is read atomically, once per pushed frame.
 */
#include "ZTDeinterlacer.h"

#include "ZTBufferSrcParameter.h"
#include "ZTDeinterlaceParameter.h"
#include "ZTFilterGraph.h"
#include "ZTRef.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/frame.h>
}

namespace {
// Whether the graph was built for this picture's width, height and pixel format; a graph without a
// video description takes no picture.
bool graphTakes(ZTFilterGraph *graph, const AVFrame *picture)
{
    const ZTVideoDescription *source = graph->sourceParameter()->videoDescription();
    return source && picture->width == source->width() && picture->height == source->height()
           && picture->format == source->format();
}
}

ZTDeinterlacer::ZTDeinterlacer(bool perField)
    : m_perField(perField), m_mode(Auto), m_fieldOrder(AV_FIELD_UNKNOWN), m_graphMode(Auto), m_ended(false)
{
}

ZTDeinterlacer::~ZTDeinterlacer()
{
    reset();
}

// Any value other than the three modes is ignored.
void ZTDeinterlacer::setMode(int mode)
{
    if (mode == Auto || mode == On || mode == Off)
        m_mode.store(mode);
}

bool ZTDeinterlacer::streamInterlaced() const
{
    return m_fieldOrder == AV_FIELD_TT || m_fieldOrder == AV_FIELD_BB || m_fieldOrder == AV_FIELD_TB
           || m_fieldOrder == AV_FIELD_BT;
}

bool ZTDeinterlacer::wants(const ZTVideoFrame *frame, int mode) const
{
    if (mode == On)
        return true;
    // Auto deinterlaces when the stream's field order says interlaced or the picture itself is
    // flagged; Off never does.
    return mode == Auto && (streamInterlaced() || frame->avFrame()->interlaced_frame);
}

bool ZTDeinterlacer::buildGraph(const ZTVideoFrame *frame, int mode)
{
    // The stream's field order is the better guide for pictures that do not
    // say they are interlaced; flagged pictures tell their own order.
    using Parity = ZTDeinterlaceParameter::Parity;
    Parity parity = Parity::Auto;
    if (m_fieldOrder == AV_FIELD_TT || m_fieldOrder == AV_FIELD_BT)
        parity = Parity::TopFirst;
    else if (m_fieldOrder == AV_FIELD_BB || m_fieldOrder == AV_FIELD_TB)
        parity = Parity::BottomFirst;
    // When the mode is On or the stream is interlaced, every picture is deinterlaced. Otherwise
    // the graph is built for the first flagged picture, and unflagged pictures pass through.
    const bool all = mode == On || streamInterlaced();
    auto graph =
        ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(new ZTBufferSrcParameter(frame->videoDescription(), nullptr)));
    auto filter = ZTRef<ZTDeinterlaceParameter>::adopt(new ZTDeinterlaceParameter(m_perField, all, parity));
    graph->addParameter(filter.get());
    // On a failed configure no graph is kept, so push passes the picture through unchanged.
    if (!graph->configure())
        return false;
    m_graph = std::move(graph);
    m_graphMode = mode;
    return true;
}

// The pictures the graph still holds come out before it goes.
void ZTDeinterlacer::closeGraph()
{
    if (!m_graph)
        return;
    // A null push tells the graph the end so it gives out the pictures it holds; if that push
    // fails, they go with the graph.
    if (m_graph->push(nullptr))
        drain();
    m_graph.reset();
}

void ZTDeinterlacer::drain()
{
    while (ZTFrame *out = m_graph->pull())
        m_ready.push_back(ZTRef<ZTVideoFrame>::adopt(static_cast<ZTVideoFrame *>(out)));
}

void ZTDeinterlacer::push(ZTVideoFrame *frame)
{
    auto input = ZTRef<ZTVideoFrame>::adopt(frame);
    if (!input) {
        // A graph that was told the end takes no more pictures.
        closeGraph();
        m_ended = true;
        return;
    }
    // A real picture after the end starts the stream again.
    m_ended = false;
    const int mode = m_mode.load();
    const AVFrame *picture = input->avFrame();
    // Another mode, or pictures of another size or format, need a graph of
    // their own.
    if (m_graph && (mode != m_graphMode || !picture || !graphTakes(m_graph.get(), picture)))
        closeGraph();
    if (!m_graph && picture && wants(input.get(), mode))
        buildGraph(input.get(), mode);
    if (!m_graph) {
        m_ready.push_back(std::move(input));
        return;
    }
    // Output lags input, since bwdif needs neighbouring pictures; drain collects whatever is
    // ready. A picture whose push fails is released with input.
    if (m_graph->push(input.get()))
        drain();
}

ZTVideoFrame *ZTDeinterlacer::pull()
{
    if (m_ready.empty())
        return nullptr;
    // take hands the queue's reference to the caller before the emptied slot is removed.
    ZTVideoFrame *frame = m_ready.front().take();
    m_ready.pop_front();
    return frame;
}

void ZTDeinterlacer::reset()
{
    // Unlike closeGraph, the pictures the graph holds are dropped, not drained.
    m_graph.reset();
    m_ended = false;
    m_ready.clear();
}

ZTVideoFrame *ZTDeinterlacer::next(const std::function<ZTVideoFrame *()> &read, const std::function<bool()> &atEnd)
{
    for (;;) {
        if (ZTVideoFrame *out = pull())
            return out;
        ZTVideoFrame *in = read();
        if (!in) {
            // At the end of the input the graph is flushed once through push(nullptr), and the
            // loop goes on to hand out what it held. After that, or when the reader gives no frame
            // before the end, null comes back.
            if (m_ended || !atEnd())
                return nullptr;
            push(nullptr);
            continue;
        }
        push(in);
    }
}
