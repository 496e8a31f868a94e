#pragma once

#include "ZTAVPointers.h"

#include <cstdint>
#include <functional>

// Regroups audio blocks of any length into blocks of exactly the frame size
// an encoder takes. The output is contiguous: the first block takes the time
// stamp of the first samples queued and each next one follows on by a frame
// size, so incoming time stamps must count in the encoder's time base
// (1/sample rate). One staging frame is reused for the whole stream.
class ZTAudioStaging {
public:
    using Emit = std::function<void(AVFrame *block)>;

    ZTAudioStaging();
    ~ZTAudioStaging();

    // Appends frame's samples (in the encoder's sample format and layout);
    // every completed block goes to emit before push returns.
    void push(const AVCodecContext *encoder, const AVFrame *frame, const Emit &emit);
    // The samples still staged as one short block (null when there are
    // none); valid until the next push.
    AVFrame *takeRemainder();
    int stagedSamples() const { return m_staged; }

private:
    ZTAudioStaging(const ZTAudioStaging &) = delete;
    ZTAudioStaging &operator=(const ZTAudioStaging &) = delete;

    bool allocate(const AVCodecContext *encoder);
    bool append(const AVFrame *frame, int offset, int count);

    // Used on one thread at a time: the encoding one.
    ZTAVFramePtr m_frame;
    int m_blockSize;
    int m_staged;
    int64_t m_nextPts;
    bool m_hasNextPts;
};
