#pragma once

// Helpers of the media adapter tests: records over fixture clips, pulling
// every frame through either interface, comparing pictures.

#include "TestFixtures.h"
#include "VPMedia.h"
#include "VPMediaInfo.h"

#include "ZTAudioFrame.h"
#include "ZTRef.h"
#include "ZTVideoFrame.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace mediatest {

inline std::unique_ptr<VPMediaInfo> recordFor(const QString &fixture, const QStringList &subtitleFiles = {})
{
    auto info = std::make_unique<VPMediaInfo>(QUrl::fromLocalFile(fixturePath(fixture)));
    info->setSubtitleFiles(subtitleFiles);
    return info;
}

inline ZTRef<VPMedia> openMedia(VPMediaInfo *info)
{
    return ZTRef<VPMedia>::adopt(new VPMedia(info));
}

// More pulls than any fixture has frames: a source that never ends fails the
// test instead of hanging it.
const int PullLimit = 20000;

// One pull through the player's interface: whether the source ended.
template <typename Frame>
bool playerPull(ZTVideoPlayerDataSource *source, Frame **frame)
{
    if constexpr (std::is_same_v<Frame, ZTVideoFrame>)
        return source->nextVideoFrame(frame) == ZTPullResult::Ended;
    else
        return source->nextAudioFrame(frame) == ZTPullResult::Ended;
}

// One pull through the converter's interface: a null frame and the end of
// the stream.
template <typename Frame>
bool converterPull(ZTTranscodingSource *source, Frame **frame)
{
    if constexpr (std::is_same_v<Frame, ZTVideoFrame>)
        *frame = source->nextVideoFrame();
    else
        *frame = source->nextAudioFrame();
    return !*frame && source->isEndOfStream(std::is_same_v<Frame, ZTVideoFrame> ? 0 : 1);
}

// Pulls every frame of one kind until the source reports the end; visit sees
// each frame before it is released. The number of frames.
template <typename Frame, typename Source>
int pullAll(Source *source, bool (*pull)(Source *, Frame **), const std::function<void(Frame *)> &visit = {})
{
    int count = 0;
    for (int attempt = 0; attempt < PullLimit; ++attempt) {
        Frame *raw = nullptr;
        const bool ended = pull(source, &raw);
        auto frame = ZTRef<Frame>::adopt(raw);
        if (frame) {
            ++count;
            if (visit)
                visit(frame.get());
        }
        if (ended)
            return count;
    }
    ADD_FAILURE() << "the source did not end";
    return count;
}

template <typename Frame>
int pullAllForPlayer(ZTVideoPlayerDataSource *source, const std::function<void(Frame *)> &visit = {})
{
    return pullAll<Frame, ZTVideoPlayerDataSource>(source, &playerPull<Frame>, visit);
}

template <typename Frame>
int pullAllForConverter(ZTTranscodingSource *source, const std::function<void(Frame *)> &visit = {})
{
    return pullAll<Frame, ZTTranscodingSource>(source, &converterPull<Frame>, visit);
}

// The next picture through the player's interface, or null at the end.
inline ZTRef<ZTVideoFrame> nextPicture(ZTVideoPlayerDataSource *source)
{
    for (int pull = 0; pull < PullLimit; ++pull) {
        ZTVideoFrame *raw = nullptr;
        const int result = source->nextVideoFrame(&raw);
        if (result == ZTPullResult::Frame)
            return ZTRef<ZTVideoFrame>::adopt(raw);
        if (result == ZTPullResult::Ended)
            return {};
    }
    ADD_FAILURE() << "no picture and no end";
    return {};
}

inline int lumaAt(const AVFrame *frame, int x, int y)
{
    return frame->data[0][static_cast<ptrdiff_t>(y) * frame->linesize[0] + x];
}

// Luma samples of rows [top, bottom) that differ clearly between a and b;
// with mirrored, b is read right to left.
inline int changedLuma(const AVFrame *a, const AVFrame *b, int top, int bottom, bool mirrored = false)
{
    int changed = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < a->width; ++x)
            changed += std::abs(lumaAt(a, x, y) - lumaAt(b, mirrored ? b->width - 1 - x : x, y)) > 40;
    return changed;
}

} // namespace mediatest
