/*
 * Holds the wrapped AVFrame, a copy of the stream's time base when one is given, and the adopted
 * description. presentationTime uses the description's time base to turn pts into microseconds.
 */
#include "ZTFrame.h"

#include "ZTFrameDescription.h"
#include "ZTTime.h"

extern "C" {
#include <libavutil/frame.h>
}

ZTFrame::ZTFrame(AVFrame *frame, const AVRational *timeBase, ZTFrameDescription *description)
    : m_frame(frame),
      m_timeBase(timeBase ? *timeBase : AVRational{0, 1}),
      m_hasTimeBase(timeBase != nullptr),
      m_description(ZTRef<ZTFrameDescription>::adopt(description))
{
}

ZTFrame::~ZTFrame() = default;

int64_t ZTFrame::pts() const
{
    return m_frame ? m_frame->pts : 0;
}

void ZTFrame::setPts(int64_t pts)
{
    if (m_frame)
        m_frame->pts = pts;
}

int64_t ZTFrame::presentationTime() const
{
    if (!m_frame)
        return 0;
    // Uses the description's time base, not m_timeBase, so setTimeBase changes the result; a zero
    // part gives 0.
    return ZTTime::presentationTime(m_frame->pts, m_description->timeBaseNum(), m_description->timeBaseDen());
}

void ZTFrame::setTimeBase(int num, int den)
{
    m_description->setTimeBase(num, den);
}

void ZTFrame::replaceFrame(AVFrame *frame)
{
    // The old frame is freed here, so pointers from an earlier avFrame() stop being valid.
    m_frame.reset(frame);
}
