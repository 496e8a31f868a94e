#pragma once

#include "ZTObject.h"

#include <cstdint>

struct AVPacket;
class ZTDVDPacket;
class ZTSubtitleFrame;

// Turns the packets of a DVD bitmap subtitle stream into RGBA pictures:
// reassembles one subtitle unit across packets, parses its control sequences,
// decodes the run-length coded interlaced bitmap, crops it to the visible
// area and converts it to RGBA. Runs on the thread that reads subtitles.
class ZTVOBSubDecoder : public ZTObject {
public:
    static constexpr int PaletteSize = 16;

    explicit ZTVOBSubDecoder(bool hasPalette);
    ~ZTVOBSubDecoder() override;

    // Entries 0x00YYCrCb.
    void setPalette(const uint32_t palette[PaletteSize]);
    // Time base of the subtitle stream (packet times and the pictures' start
    // and end times count in it); 1/90000 until set.
    void setTimeBase(int num, int den);

    // Always 0; afterwards completedFrame() is the frame this packet finished.
    int decodePacket(const AVPacket *packet);
    // The caller takes over the one reference; null when none was finished.
    ZTSubtitleFrame *completedFrame();

private:
    ZTVOBSubDecoder(const ZTVOBSubDecoder &) = delete;
    ZTVOBSubDecoder &operator=(const ZTVOBSubDecoder &) = delete;

    struct State;
    State *m_state;
};
