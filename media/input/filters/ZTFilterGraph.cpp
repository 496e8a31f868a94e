/*
 * Wraps one FFmpeg filter graph between a buffer source and a buffer sink. configure throws away
 * any earlier graph and creates both ends from the source parameter. It then joins the parameters'
 * texts into m_description, and FFmpeg parses and configures that text between the ends. push
 * feeds the source and pull wraps what the sink yields. The two context pointers live inside the
 * graph and are cleared with it, so isConfigured and push see an unbuilt graph after any failure.
 */
#include "ZTFilterGraph.h"

#include "ZTAudioFrame.h"
#include "ZTBufferSrcParameter.h"
#include "ZTFilterParameter.h"
#include "ZTVideoFrame.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/buffer.h>
#include <libavutil/log.h>
}

namespace {
// Binds an open end to pad 0 of filter under name. Returns false only when the name could not be
// copied.
bool fillEnd(AVFilterInOut *end, const char *name, AVFilterContext *filter)
{
    end->name = av_strdup(name);
    end->filter_ctx = filter;
    end->pad_idx = 0;
    end->next = nullptr;
    return end->name != nullptr;
}

void logFeedError()
{
    av_log(nullptr, AV_LOG_ERROR, "Error while feeding the audio filtergraph\n");
}
}

ZTFilterGraph::ZTFilterGraph(ZTBufferSrcParameter *source)
    : m_sink(nullptr), m_source(nullptr), m_sourceParameter(ZTRef<ZTBufferSrcParameter>::adopt(source)), m_description()
{
}

ZTFilterGraph::~ZTFilterGraph()
{
    reset();
}

void ZTFilterGraph::addParameter(ZTFilterParameter *parameter)
{
    if (!parameter)
        return;
    m_parameters.push_back(ZTRef<ZTFilterParameter>::share(parameter));
}

int ZTFilterGraph::parseChain(AVFilterGraph *graph, const char *description, ZTAVFilterInOutPtr inputs,
                              ZTAVFilterInOutPtr outputs)
{
    // The parser may consume or replace the open ends; whatever is left
    // comes back to be freed here.
    AVFilterInOut *openInputs = inputs.release();
    AVFilterInOut *openOutputs = outputs.release();
    const int parsed = avfilter_graph_parse_ptr(graph, description, &openInputs, &openOutputs, nullptr);
    inputs.reset(openInputs);
    outputs.reset(openOutputs);
    return parsed;
}

void ZTFilterGraph::reset()
{
    // The contexts belong to the graph, so their pointers are cleared before it goes; isConfigured
    // then reports false.
    m_source = nullptr;
    m_sink = nullptr;
    m_graph.reset();
}

bool ZTFilterGraph::buildChainText()
{
    std::string chain;
    bool complete = true;
    for (const auto &parameter : m_parameters) {
        const char *text = parameter->description();
        // An empty text is how render reports a filter that did not fit, so one such parameter
        // fails the whole chain.
        complete = complete && text[0] != '\0';
        // Texts are joined into one linear chain: texts A and B give A,B.
        if (!chain.empty())
            chain += ',';
        chain += text;
    }
    // A cut text could run a different filter chain than the one asked for.
    if (!complete || chain.size() >= static_cast<size_t>(ChainTextSize)) {
        m_description[0] = '\0';
        fprintf(stderr, "filter description does not fit: %s\n", chain.c_str());
        return false;
    }
    // The chain is shorter than ChainTextSize, which is below the buffer's size, so this copy is
    // always whole.
    snprintf(m_description, sizeof m_description, "%s", chain.c_str());
    return true;
}

bool ZTFilterGraph::createEnds()
{
    const bool audio = m_sourceParameter->isAudio();
    AVFilterGraph *graph = m_graph.get();
    // Audio and video need different buffer filters. The source's arguments describe the frames
    // that push will feed.
    if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name(audio ? "abuffer" : "buffer"), "in",
                                     m_sourceParameter->arguments(), nullptr, graph)
        < 0) {
        m_source = nullptr;
        av_log(nullptr, AV_LOG_ERROR, "Cannot create buffer source\n");
        return false;
    }
    // With a hardware device, the source context holds its own new reference to it.
    if (AVBufferRef *device = m_sourceParameter->hardwareDevice()) {
        m_source->hw_device_ctx = av_buffer_ref(device);
        if (!m_source->hw_device_ctx) {
            av_log(nullptr, AV_LOG_ERROR, "Cannot create buffer source\n");
            return false;
        }
    }
    if (avfilter_graph_create_filter(&m_sink, avfilter_get_by_name(audio ? "abuffersink" : "buffersink"), "out",
                                     nullptr, nullptr, graph)
        < 0) {
        m_sink = nullptr;
        av_log(nullptr, AV_LOG_ERROR, "Cannot create  buffer sink\n");
        return false;
    }
    return true;
}

bool ZTFilterGraph::configure()
{
    // Starting from nothing lets configure rebuild a graph. Clearing the text keeps description()
    // from showing an old chain after a failure.
    reset();
    m_description[0] = '\0';
    if (!m_sourceParameter)
        return false;
    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph)
        return false;
    // The ends are created first because the open ends handed to the parser point at them.
    if (!createEnds() || !buildChainText()) {
        reset();
        return false;
    }
    printf("m_filter_descr = %s\n", m_description);

    // The source's output becomes the open end labelled "in" and the sink's input the one labelled
    // "out"; the parsed chain attaches to both.
    ZTAVFilterInOutPtr outputs(avfilter_inout_alloc());
    ZTAVFilterInOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs || !fillEnd(outputs.get(), "in", m_source) || !fillEnd(inputs.get(), "out", m_sink)
        || parseChain(m_graph.get(), m_description, std::move(inputs), std::move(outputs)) < 0) {
        printf("avfilter_graph_parse_ptr err!\n");
        reset();
        return false;
    }
    if (avfilter_graph_config(m_graph.get(), nullptr) < 0) {
        printf("avfilter_graph_config err!\n");
        reset();
        return false;
    }
    return true;
}

bool ZTFilterGraph::fitsSource(const AVFrame *frame) const
{
    // The source only warns about a picture of another size or format, and
    // the filters behind it would then read past its planes.
    const AVFilterLink *link = m_source->outputs[0];
    // Audio frames pass without a check.
    if (link->type != AVMEDIA_TYPE_VIDEO)
        return true;
    return frame->width == link->w && frame->height == link->h && frame->format == link->format;
}

bool ZTFilterGraph::push(ZTFrame *frame)
{
    // A null frame gives a null AVFrame, which FFmpeg's buffer source takes as the end of the
    // stream.
    AVFrame *data = frame ? frame->avFrame() : nullptr;
    // A frame without an AVFrame, or a picture that does not match the source, is refused before
    // it reaches FFmpeg.
    if (!m_source || (frame && (!data || !fitsSource(data))) || av_buffersrc_add_frame(m_source, data) < 0) {
        logFeedError();
        return false;
    }
    return true;
}

ZTFrame *ZTFilterGraph::pull()
{
    if (!m_sink)
        return nullptr;
    ZTAVFramePtr data(av_frame_alloc());
    // Any negative result, for example when the sink needs more input or has ended, gives null.
    if (!data || av_buffersink_get_frame(m_sink, data.get()) < 0)
        return nullptr;
    // The sink's time base, not the source's: resampling changes it.
    const AVRational timeBase = av_buffersink_get_time_base(m_sink);
    ZTFrame *frame = nullptr;
    // The new frame takes over the AVFrame, so data no longer frees it.
    if (av_buffersink_get_type(m_sink) == AVMEDIA_TYPE_AUDIO)
        frame = new ZTAudioFrame(data.release(), nullptr);
    else
        frame = new ZTVideoFrame(data.release(), nullptr);
    frame->setTimeBase(timeBase.num, timeBase.den);
    return frame;
}
