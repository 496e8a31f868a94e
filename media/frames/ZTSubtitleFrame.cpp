/*
 * Owns the subtitle picture. The start time is the picture's pts; the end time holds the no-time
 * value until the decoder sets it.
 */
#include "ZTSubtitleFrame.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
}

ZTSubtitleFrame::ZTSubtitleFrame(AVFrame *picture) : m_picture(picture), m_endTime(AV_NOPTS_VALUE)
{
}

ZTSubtitleFrame::~ZTSubtitleFrame() = default;

int64_t ZTSubtitleFrame::startTime() const
{
    return m_picture ? m_picture->pts : AV_NOPTS_VALUE;
}
